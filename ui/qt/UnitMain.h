#pragma once
// The launcher's main window on Linux: draws what its model shows (the news
// page, the status line, the gauges with a line of download figures below
// them, START, Full Check, Cancel, Pause while a pass runs, the close cross and the options button)
// and routes the player's input to it. One second after it is created it
// loads the news page and runs the first update pass.
#include <QtCore/QTimer>

#include <cstdint>

#include "ui/behaviour/MainWindowModel.h"
#include "ui/behaviour/NewsAvailability.h"
#include "ui/qt/SkinForm.h"

class QLabel;

namespace orv {

class TBarGauge;
class TForm1;
class TFailureDetailsBox;
class TImgBtn;
class TNewsView;

class TFMain : public TSkinForm, private MainWindowView {
 public:
  explicit TFMain(TLauncherSettings settings = TLauncherSettings::FromBuild());
  // Never destroy the window while a pass runs: the pass reports to it.
  ~TFMain() override;

  // Keeps the revision for the next pass, then stores it; raises when it
  // cannot be stored (the next pass still starts from it).
  void UpdateRevision(std::int32_t Revision) { model_.Session().UpdateRevision(Revision); }

  // The options dialog, shown by ImgBtn5Click.
  void AttachOptionsDialog(TForm1& dialog) { optionsDialog_ = &dialog; }
  // Disables this window and shows the options dialog without waiting.
  void ImgBtn5Click();
  // The options dialog stored the player's choices.
  void OptionsApplied() { model_.OptionsApplied(); }

  bool PassRunning() const { return model_.PassRunning(); }
  // The front end of the window's passes.
  PassFrontEnd& FrontEnd() { return model_; }

 protected:
  // Closing while a pass runs stops the pass first, cleanly, and waits for it.
  void closeEvent(QCloseEvent* event) override;

 private:
  // MainWindowView
  void SetStatusText(const std::string& text) override;
  void SetDownloadText(const std::string& text) override;
  void SetGaugeMax(TGauge gauge, std::int32_t maximum) override;
  void SetGaugeProgress(TGauge gauge, std::int32_t position) override;
  void ShowPassButtons(bool shown) override;
  void ShowDetailsLink(bool shown) override;
  void ShowPauseButton(TPauseButton shown) override;
  void StartDownloadTicks() override { downloadTimer_.start(); }
  void StopDownloadTicks() override { downloadTimer_.stop(); }
  bool WakeForCalls() override;
  void QueuePassEnded() override;
  void ServeEventsWhile(const std::function<bool()>& running) override;

  void CreateControls();
  void CreateNewsArea();
  void Bind(TImgBtn& button, void (TFMain::*handler)());
  TBarGauge* Gauge(TGauge gauge) const;

  void FormCreate();
  void Timer1Timer();
  void ImgBtn1Click();
  void ImgBtn2Click() { model_.StartPass(true); }
  void ImgBtn3Click() { close(); }
  void ImgBtn4Click() { close(); }
  void ImgBtn6Click() { model_.PauseClicked(); }
  void ShowNewsArea(NewsArea area);
  void ShowFailureDetails();
  void PassEnded();

  MainWindowModel model_;
  TForm1* optionsDialog_ = nullptr;

  TBarGauge* Gauge1 = nullptr;
  TBarGauge* Gauge2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;  // the download figures
  QLabel* detailsLink_ = nullptr;  // beside "Update Failed"
  TFailureDetailsBox* detailsBox_ = nullptr;
  TImgBtn* ImgBtn1 = nullptr;
  TImgBtn* ImgBtn2 = nullptr;
  TImgBtn* ImgBtn6 = nullptr;  // pause
  TImgBtn* ImgBtn7 = nullptr;  // resume, in the same place
  QWidget* newsFrame_[3] = {};
  QWidget* Panel1 = nullptr;
  QLabel* newsUnavailable_ = nullptr;  // the skin's notice in place of the news page
  TNewsView* WebBrowser1 = nullptr;
  QTimer Timer1;
  QTimer downloadTimer_;
};

}  // namespace orv
