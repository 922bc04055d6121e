#pragma once
// The main window apart from how it draws: it is the front end of every
// pass the window starts (the status and download lines, the gauges, the
// buttons a pass hides, the summary once it has ended), hands the pass's
// calls over to the window's thread, and closes the window only once its
// pass has stopped. The toolkit's window holds one, draws for it through
// MainWindowView, and routes the player's input to it.
#include <cstdint>
#include <string>

#include "engine/PassFrontEnd.h"
#include "i18n/Texts.h"
#include "support/CallQueue.h"
#include "support/TransferProgress.h"
#include "ui/behaviour/LauncherSession.h"
#include "ui/behaviour/MainWindowView.h"

namespace orv {

// The status line while a pass is paused.
inline constexpr TText kPausedStatus{"Update paused"};

class MainWindowModel : public PassFrontEnd {
 public:
  MainWindowModel(MainWindowView& view, TLauncherSettings settings);

  LauncherSession& Session() { return session_; }
  const LauncherSession& Session() const { return session_; }
  bool PassRunning() const { return session_.PassRunning(); }

  // The first tick and Full Check: a pass, unless one runs.
  void StartPass(bool fullCheck);
  // The window is closing: a running pass stops first, cleanly, and the
  // window's loop serves its calls until it has ended.
  void Closing();

  // The pause button: pauses the running pass, or lets it go on. While
  // paused, the status line says so and the gauges and figures hold; the
  // pass's own status shows again when it goes on.
  void PauseClicked();
  // The options dialog stored the player's choices: the running pass takes
  // its speed limit from them.
  void OptionsApplied() { session_.OptionsApplied(); }

  // From the window's event loop, on the view's requests.
  void RunPassCalls() { calls_.RunWaiting(); }
  // Runs the updater's new version when the pass installed one (and then
  // does not return); raises when the system refuses.
  void PassEnded();
  void DownloadTick();

  // PassFrontEnd: the pass's calls, handed to the window's thread.
  void Synchronize(const std::function<void()>& call) override { calls_.Synchronize(call); }
  // Status texts and gauges go without waiting: a verification of many
  // files would otherwise wait for a repaint per file.
  void Post(std::function<void()> call) override { calls_.Post(std::move(call)); }
  void ShowStatus(const std::string& text) override;
  void SetGaugeMax(TGauge gauge, std::int32_t maximum) override { view_.SetGaugeMax(gauge, maximum); }
  void SetFileProgress(std::int32_t position) override { view_.SetGaugeProgress(TGauge::File, position); }
  void SetTotalProgress(std::int32_t position) override { view_.SetGaugeProgress(TGauge::Total, position); }
  // Keeps the revision for the next pass, then stores it; raises when it
  // cannot be stored (the next pass still starts from it).
  void StoreRevision(std::int32_t revision) override { session_.UpdateRevision(revision); }
  void StoreVerifiedRevision(std::int32_t revision) override { session_.UpdateVerifiedRevision(revision); }
  void HideButtons() override;
  void ShowButtons() override;
  // Logs the cause and offers it beside "Update Failed" once the pass has ended.
  void ReportFailure(const std::string& cause) override { session_.ReportFailure(cause); }
  void SetDownloadTotal(std::int64_t bytes) override;
  void SetDownloadedBytes(std::int64_t bytes) override;

 private:
  void ShowDownload();

  MainWindowView& view_;
  LauncherSession session_;
  CallQueue calls_;
  TTransferProgress download_;
  std::string status_;  // the pass's last status, shown again when a pause ends
  bool paused_ = false;
};

}  // namespace orv
