#pragma once
// The launcher's main window on Windows: draws what its model shows (the
// news page, the status line, the gauges with a line of download figures
// below them, START, Full Check, Cancel, Pause while a pass runs, the close cross and the options
// button) and routes the player's input to it. One second after it is
// created it loads the news page and runs the first update pass.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/behaviour/MainWindowLayout.h"
#include "ui/behaviour/MainWindowModel.h"
#include "ui/behaviour/NewsAvailability.h"
#include "ui/win/Gauge.h"
#include "ui/win/ImgBtn.h"
#include "ui/win/Label.h"
#include "ui/win/NewsBrowser.h"
#include "ui/win/Picture.h"
#include "ui/win/PictureBox.h"
#include "ui/win/SkinWindow.h"

namespace orv::win {

class TFailureDetailsBox;
class TForm1;

class TFMain : public TSkinWindow, private MainWindowView {
 public:
  explicit TFMain(TLauncherSettings settings = TLauncherSettings::FromBuild(),
                  std::chrono::milliseconds newsTimeout = kNewsPageTimeout);
  ~TFMain() override;

  // The options dialog, shown by ImgBtn5Click.
  void AttachOptionsDialog(TForm1& dialog) { optionsDialog_ = &dialog; }
  void ImgBtn5Click();
  // The options dialog stored the player's choices.
  void OptionsApplied() { model_.OptionsApplied(); }

  // Keeps the revision for the next pass, then stores it; raises when it
  // cannot be stored (the next pass still starts from it).
  void UpdateRevision(std::int32_t Revision) { model_.Session().UpdateRevision(Revision); }
  bool PassRunning() const { return model_.PassRunning(); }
  // The front end of the window's passes.
  PassFrontEnd& FrontEnd() { return model_; }

  // One message of the thread's queue: the news view's and the boxes' own
  // keys first, then dispatched. The program's loop and the tests' use it.
  void ProcessMessage(MSG& message);

  // For the tests: the controls, as the player sees them.
  const TLabel& StatusLabel() const { return Label3; }
  const TLabel& DownloadLabel() const { return Label4; }
  const TLabel& DetailsLink() const { return detailsLink_; }
  const TBarGauge& FileGauge() const { return Gauge1; }
  const TBarGauge& TotalGauge() const { return Gauge2; }
  TImgBtn& Button(int number);
  HWND NewsPanel() const { return Panel1; }
  const TLabel& NewsNotice() const { return newsUnavailable_; }
  TNewsBrowser& News() { return WebBrowser1; }
  TFailureDetailsBox& DetailsBox() { return *detailsBox_; }

 protected:
  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr UINT kRunPassCalls = WM_APP + 1;
  static constexpr UINT kPassEnded = WM_APP + 3;
  static constexpr UINT_PTR kStartTimer = 1;
  static constexpr UINT_PTR kDownloadTimer = 2;

  // MainWindowView
  void SetStatusText(const std::string& text) override { Label3.SetText(text); }
  void SetDownloadText(const std::string& text) override { Label4.SetText(text); }
  void SetGaugeMax(TGauge gauge, std::int32_t maximum) override { Gauge(gauge).SetMaxValue(maximum); }
  void SetGaugeProgress(TGauge gauge, std::int32_t position) override { Gauge(gauge).SetProgress(position); }
  void ShowPassButtons(bool shown) override;
  void ShowDetailsLink(bool shown) override;
  void ShowPauseButton(TPauseButton shown) override;
  void StartDownloadTicks() override { SetTimer(Handle(), kDownloadTimer, 1000, nullptr); }
  void StopDownloadTicks() override { KillTimer(Handle(), kDownloadTimer); }
  bool WakeForCalls() override { return PostMessageW(Handle(), kRunPassCalls, 0, 0) != FALSE; }
  void QueuePassEnded() override { PostMessageW(Handle(), kPassEnded, 0, 0); }
  void ServeEventsWhile(const std::function<bool()>& running) override;

  TBarGauge& Gauge(TGauge gauge) { return gauge == TGauge::File ? Gauge1 : Gauge2; }
  void Bind(TImgBtn& button, void (TFMain::*handler)());
  void FormCreate();
  void Timer1Timer();
  void ImgBtn1Click();
  void ImgBtn2Click() { model_.StartPass(true); }
  void ImgBtn3Click() { Close(); }
  void ImgBtn4Click() { Close(); }
  void ImgBtn6Click() { model_.PauseClicked(); }
  void ShowNewsArea(NewsArea area);
  void ShowFailureDetails();
  void PassEnded();
  // Closing while a pass runs stops the pass first, cleanly, and waits for it.
  void Close();

  MainWindowModel model_;
  TButtonPictures startPictures_{mainlayout::kStartButton};
  TButtonPictures fullCheckPictures_{mainlayout::kFullCheckButton};
  TButtonPictures cancelPictures_{mainlayout::kCancelButton};
  TButtonPictures closePictures_{mainlayout::kCloseButton};
  TButtonPictures optionsPictures_{mainlayout::kOptionsButton};
  TButtonPictures pausePictures_{mainlayout::kPauseButton};
  TButtonPictures resumePictures_{mainlayout::kResumeButton};
  TPicture newsLeft_;
  TPicture newsTop_;
  TPicture newsRight_;

  TBarGauge Gauge1;
  TBarGauge Gauge2;
  TLabel Label1;
  TLabel Label2;
  TLabel Label3;
  TLabel Label4;  // the download figures
  TLabel detailsLink_;  // beside "Update Failed"
  TImgBtn ImgBtn1;
  TImgBtn ImgBtn2;
  TImgBtn ImgBtn3;
  TImgBtn ImgBtn4;
  TImgBtn ImgBtn5;
  TImgBtn ImgBtn6;  // pause
  TImgBtn ImgBtn7;  // resume, in the same place
  TPictureBox Image2;
  TPictureBox Image3;
  TPictureBox Image4;
  HWND Panel1;
  TLabel newsUnavailable_;  // the skin's notice in place of the news page
  TNewsBrowser WebBrowser1;
  std::unique_ptr<TFailureDetailsBox> detailsBox_;
  TForm1* optionsDialog_ = nullptr;
};

}  // namespace orv::win
