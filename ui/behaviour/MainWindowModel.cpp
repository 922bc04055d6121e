#include "ui/behaviour/MainWindowModel.h"

#include <utility>

namespace orv {

MainWindowModel::MainWindowModel(MainWindowView& view, TLauncherSettings settings)
    : view_(view), session_(std::move(settings)), calls_([&view] { return view.WakeForCalls(); }) {}

void MainWindowModel::StartPass(bool fullCheck) {
  if (session_.PassRunning()) return;
  view_.SetStatusText("");
  view_.SetDownloadText("");
  status_.clear();
  download_ = TTransferProgress();
  // The pass's last touch of the window: what is queued after it has freed itself.
  session_.StartPass(*this, fullCheck, [&view = view_] { view.QueuePassEnded(); });
  view_.ShowDetailsLink(session_.Failure().Offered());
}

void MainWindowModel::Closing() {
  if (!session_.PassRunning()) return;
  session_.CancelPass();
  view_.ServeEventsWhile([this] { return session_.PassRunning(); });
}

void MainWindowModel::PassEnded() {
  // Calls whose wake comes after the ending still belong to the pass.
  calls_.RunWaiting();
  // The details come with the pass's outcome, also when the new version
  // it installed cannot be started.
  try {
    session_.PassEnded();
  } catch (...) {
    view_.ShowDetailsLink(session_.Failure().Offered());
    throw;
  }
  view_.ShowDetailsLink(session_.Failure().Offered());
}

void MainWindowModel::PauseClicked() {
  if (!session_.PassRunning()) return;
  paused_ = !paused_;
  session_.PausePass(paused_);
  view_.ShowPauseButton(paused_ ? TPauseButton::Resume : TPauseButton::Pause);
  view_.SetStatusText(paused_ ? kPausedStatus.Shown() : status_);
  if (!download_.Started()) return;
  // The figures hold while paused; going on, they move again.
  if (paused_)
    view_.StopDownloadTicks();
  else
    view_.StartDownloadTicks();
}

void MainWindowModel::ShowStatus(const std::string& text) {
  status_ = text;
  if (!paused_) view_.SetStatusText(text);
}

void MainWindowModel::HideButtons() {
  view_.ShowPassButtons(false);
  view_.ShowPauseButton(TPauseButton::Pause);
}

void MainWindowModel::ShowButtons() {
  // A pass that ends while paused (the window closing) shows how it ended.
  if (std::exchange(paused_, false)) view_.SetStatusText(status_);
  view_.ShowPauseButton(TPauseButton::Hidden);
  view_.ShowPassButtons(true);
  view_.StopDownloadTicks();
  if (download_.BytesDone() > 0) view_.SetDownloadText(download_.Summary());
}

void MainWindowModel::SetDownloadTotal(std::int64_t bytes) {
  download_.Start(bytes, TTransferProgress::Clock::now());
  // Redraws the download figures while none come, so a stall shows.
  if (!paused_) view_.StartDownloadTicks();
  ShowDownload();
}

void MainWindowModel::SetDownloadedBytes(std::int64_t bytes) {
  download_.Update(bytes, TTransferProgress::Clock::now());
  if (!paused_) ShowDownload();
}

void MainWindowModel::DownloadTick() {
  if (!paused_) ShowDownload();
}

void MainWindowModel::ShowDownload() { view_.SetDownloadText(download_.Line(TTransferProgress::Clock::now())); }

}  // namespace orv
