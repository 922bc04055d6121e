#pragma once
// The launcher's main window on Windows: the operator's news page, the
// status line, the file and total gauges with a line of download figures
// below them, START, Full Check, Cancel, the close cross and the options
// button. One second after it is created it loads the news page and runs
// the first update pass; it is the front end of every pass it starts.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/PassFrontEnd.h"
#include "support/TransferProgress.h"
#include "ui/behaviour/LauncherSession.h"
#include "ui/behaviour/NewsAvailability.h"
#include "ui/win/Gauge.h"
#include "ui/win/ImgBtn.h"
#include "ui/win/Label.h"
#include "ui/win/NewsBrowser.h"
#include "ui/win/Picture.h"
#include "ui/win/PictureBox.h"
#include "ui/win/SkinWindow.h"
#include "ui/win/ThreadCalls.h"

namespace orv::win {

class TFailureDetailsBox;
class TForm1;

class TFMain : public TSkinWindow, public PassFrontEnd {
 public:
  explicit TFMain(TLauncherSettings settings = TLauncherSettings::FromBuild(),
                  std::chrono::milliseconds newsTimeout = kNewsPageTimeout);
  ~TFMain() override;

  // The options dialog, shown by ImgBtn5Click.
  void AttachOptionsDialog(TForm1& dialog) { optionsDialog_ = &dialog; }
  void ImgBtn5Click();

  // Keeps the revision for the next pass, then stores it; raises when it
  // cannot be stored (the next pass still starts from it).
  void UpdateRevision(std::int32_t Revision) { session_.UpdateRevision(Revision); }
  bool PassRunning() const { return session_.PassRunning(); }

  // One message of the thread's queue: the news view's and the boxes' own
  // keys first, then dispatched. The program's loop and the tests' use it.
  void ProcessMessage(MSG& message);

  // Window calls of a pass, run on this window's thread.
  void Synchronize(const std::function<void()>& call) override { calls_.Synchronize(call); }
  // Status texts and gauges go without waiting: a verification of many
  // files would otherwise wait for a repaint per file.
  void Post(std::function<void()> call) override { calls_.Post(std::move(call)); }
  void ShowStatus(const std::string& text) override;
  void SetGaugeMax(TGauge gauge, std::int32_t maximum) override;
  void SetFileProgress(std::int32_t position) override { Gauge1.SetProgress(position); }
  void SetTotalProgress(std::int32_t position) override { Gauge2.SetProgress(position); }
  void StoreRevision(std::int32_t revision) override { UpdateRevision(revision); }
  void StoreVerifiedRevision(std::int32_t revision) override { session_.UpdateVerifiedRevision(revision); }
  void HideButtons() override;
  void ShowButtons() override;
  void ReportFailure(const std::string& cause) override { session_.ReportFailure(cause); }
  void SetDownloadTotal(std::int64_t bytes) override;
  void SetDownloadedBytes(std::int64_t bytes) override;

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
  static constexpr UINT kPassEnded = WM_APP + 3;
  static constexpr UINT_PTR kStartTimer = 1;
  static constexpr UINT_PTR kDownloadTimer = 2;

  void Bind(TImgBtn& button, void (TFMain::*handler)());
  void FormCreate();
  void Timer1Timer();
  void ImgBtn1Click();
  void ImgBtn2Click() { StartPass(true); }
  void ImgBtn3Click() { Close(); }
  void ImgBtn4Click() { Close(); }
  void ShowNewsArea(NewsArea area);
  void ShowDetailsLink();
  void ShowFailureDetails();
  void StartPass(bool fullCheck);
  void PassEnded();
  void ShowDownload();
  // Closing while a pass runs stops the pass first, cleanly, and waits for it.
  void Close();

  LauncherSession session_;
  TThreadCalls calls_;
  TButtonPictures startPictures_{L"START"};
  TButtonPictures fullCheckPictures_{L"FULLCHECK"};
  TButtonPictures cancelPictures_{L"CANCEL"};
  TButtonPictures closePictures_{L"CLOSE"};
  TButtonPictures optionsPictures_{L"OPTIONS"};
  TPicture newsLeft_{L"NEWS_LEFT"};
  TPicture newsTop_{L"NEWS_TOP"};
  TPicture newsRight_{L"NEWS_RIGHT"};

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
  TPictureBox Image2;
  TPictureBox Image3;
  TPictureBox Image4;
  HWND Panel1;
  TLabel newsUnavailable_;  // the skin's notice in place of the news page
  TNewsBrowser WebBrowser1;
  std::unique_ptr<TFailureDetailsBox> detailsBox_;
  TForm1* optionsDialog_ = nullptr;
  TTransferProgress download_;
};

}  // namespace orv::win
