#pragma once
// The launcher's main window: the operator's news page, the status line,
// the file and total gauges with a line of download figures below them, START, Full Check, Cancel, the close cross and
// the options button.
// One second after it is created it loads the news page and runs the first
// update pass; it is the front end of every pass it starts.
#include <QtCore/QTimer>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/PassFrontEnd.h"
#include "support/TransferProgress.h"
#include "ui/behaviour/LauncherSession.h"
#include "ui/SkinForm.h"
#include "ui/behaviour/NewsAvailability.h"

class QLabel;

namespace orv {

class TBarGauge;
class TFailureDetailsBox;
class TImgBtn;
class TNewsView;

class TFMain : public TSkinForm, public PassFrontEnd {
 public:
  explicit TFMain(TLauncherSettings settings = TLauncherSettings::FromBuild());
  // Never destroy the window while a pass runs: the pass reports to it.
  ~TFMain() override;

  // Keeps the revision for the next pass, then stores it; raises when it
  // cannot be stored (the next pass still starts from it).
  void UpdateRevision(std::int32_t Revision);

  // The options dialog, shown by ImgBtn5Click.
  void AttachOptionsDialog(QWidget& dialog) { optionsDialog_ = &dialog; }
  // Disables this window and shows the options dialog without waiting.
  void ImgBtn5Click();

  bool PassRunning() const { return session_.PassRunning(); }

  // Window calls of a pass, run on this window's thread.
  void Synchronize(const std::function<void()>& call) override;
  // Status texts and gauges go without waiting: a verification of many
  // files would otherwise wait for a repaint per file.
  void Post(std::function<void()> call) override;
  void ShowStatus(const std::string& text) override;
  void SetGaugeMax(TGauge gauge, std::int32_t maximum) override;
  void SetFileProgress(std::int32_t position) override;
  void SetTotalProgress(std::int32_t position) override;
  void StoreRevision(std::int32_t revision) override { UpdateRevision(revision); }
  void StoreVerifiedRevision(std::int32_t revision) override { session_.UpdateVerifiedRevision(revision); }
  void HideButtons() override;
  void ShowButtons() override;
  // Logs the cause and offers it beside "Update Failed" once the pass has ended.
  void ReportFailure(const std::string& cause) override;
  // Once the pass has ended, the window's process runs the new version.
  void SetDownloadTotal(std::int64_t bytes) override;
  void SetDownloadedBytes(std::int64_t bytes) override;

 protected:
  // Closing while a pass runs stops the pass first, cleanly, and waits for it.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateGauges();
  void CreateLabels();
  void CreateButtons();
  void CreateNewsArea();
  TImgBtn* CreateButton(const char* name, const char* pictures, const QRect& place, void (TFMain::*handler)());
  QLabel* CreateLabel(const char* name, const QString& text, const QRect& place, const QColor& color);

  void FormCreate();
  void Timer1Timer();
  void ImgBtn1Click();
  void ImgBtn2Click();
  void ImgBtn3Click();
  void ImgBtn4Click();
  void WebBrowser1NavigateComplete2();
  void ShowNewsArea(NewsArea area);
  void ShowDetailsLink();
  void ShowFailureDetails();
  void StartPass(bool fullCheck);
  void PassEnded();
  void ShowDownload();

  LauncherSession session_;
  std::exception_ptr postedError_;  // of a posted pass call; raised by the next Synchronize
  QWidget* optionsDialog_ = nullptr;

  TBarGauge* Gauge1 = nullptr;
  TBarGauge* Gauge2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;  // the download figures
  QLabel* detailsLink_ = nullptr;  // beside "Update Failed"
  TFailureDetailsBox* detailsBox_ = nullptr;
  TImgBtn* ImgBtn1 = nullptr;
  TImgBtn* ImgBtn2 = nullptr;
  QWidget* Image2 = nullptr;
  QWidget* Image3 = nullptr;
  QWidget* Image4 = nullptr;
  QWidget* Panel1 = nullptr;
  QLabel* newsUnavailable_ = nullptr;  // the skin's notice in place of the news page
  TNewsView* WebBrowser1 = nullptr;
  QTimer Timer1;
  TTransferProgress download_;
  // Redraws the download figures while none come, so a stall shows.
  QTimer downloadTimer_;
};

}  // namespace orv
