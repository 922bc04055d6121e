/*
 * Holds the launcher's state between update passes. FormCreate reads the game folder, the channel
 * and that channel's revisions. StartPass builds a request from these and from the stored options,
 * then runs it on a detached thread. That thread writes outcome_ and calls ended, after which
 * PassEnded, on the window's thread, records the causes and may restart into a new updater.
 * control_ is replaced for each pass and carries pause, cancel and the speed limit to it.
 */
#include "ui/behaviour/LauncherSession.h"

#include <memory>
#include <thread>
#include <utility>

#include "BuildSettings.h"
#include "engine/GetFilesThr.h"
#include "support/Misc.h"
#include "support/Utf8Path.h"
#include "support/platform/SelfReplace.h"
#include "support/platform/UserFolders.h"
#include "ui/behaviour/GameStarter.h"
#include "ui/behaviour/RevisionSettings.h"

namespace orv {

namespace {

// Copies the path's UTF-8 bytes unchanged, whatever the system's narrow encoding is.
std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::filesystem::path FailureLogPath(const std::string& productTitle) {
  return platform::UserStateFolder() / Utf8Path(productTitle) / "update.log";
}

// failureLog_ can read settings_.ProductTitle here only because settings_ is declared before it,
// so it is built first.
LauncherSession::LauncherSession(TLauncherSettings settings)
    : settings_(std::move(settings)), failureLog_(FailureLogPath(settings_.ProductTitle)) {}

// The channel is read first because revisions are stored per channel.
void LauncherSession::FormCreate() {
  gameFolder_ = std::filesystem::current_path();
  channel_ = ReadChannel(settings_.ProductTitle, gameFolder_);
  lastRevision_ = ReadRevision(settings_.ProductTitle, gameFolder_, channel_);
  verifiedRevision_ = ReadVerifiedRevision(settings_.ProductTitle, gameFolder_, channel_);
}

void LauncherSession::StartPass(PassFrontEnd& frontEnd, bool fullCheck, std::function<void()> ended) {
  // While a pass runs, its control_ and request are left as they are.
  if (passRunning_) return;
  failureDetails_.PassStarted();
  // Left empty unless ReportFailure logs during this pass; PassEnded then falls back to the
  // current time.
  lastFailureTime_.clear();
  // A fresh switch, so a cancel or pause from the last pass does not reach this one.
  control_ = std::make_unique<TTransferSwitch>();
  control_->SetSpeedLimit(ReadSpeedLimit(settings_.ProductTitle));
  // The options dialog may have switched the channel since the last pass.
  if (const std::string chosen = ReadChannel(settings_.ProductTitle, gameFolder_); chosen != channel_) {
    channel_ = chosen;
    lastRevision_ = ReadRevision(settings_.ProductTitle, gameFolder_, channel_);
    verifiedRevision_ = ReadVerifiedRevision(settings_.ProductTitle, gameFolder_, channel_);
  }
  TPassRequest asked;
  asked.Channel = channel_;
  // chosen is a copy taken now, so a later change of channel_ does not affect this pass. offered_
  // is written under the mutex because OfferedChannels may read it from another thread.
  asked.ChannelsOffered = [this, chosen = channel_](const TChannelOffer& offer) {
    {
      std::lock_guard lock(offerMutex_);
      offered_ = offer.channels;
    }
    ChannelToRun(offer, chosen);
  };
  asked.FullCheck = fullCheck;
  // Backups are on only when the stored switch is exactly 1.
  asked.Backup = ReadBackupSwitch(settings_.ProductTitle, settings_.BackupSwitch) == 1;
  asked.LastRevision = lastRevision_;
  asked.VerifiedRevision = verifiedRevision_;
  asked.AskForRights = true;  // the player sits at the window
  asked.Switch = control_.get();
  auto pass = std::make_unique<GFilesThread>(frontEnd, PassOptionsFor(settings_.PassBuild(), asked));
  // The thread is detached, not joined; the pass's end reaches the window only through ended.
  GFilesThread::Start(std::move(pass), [this, ended = std::move(ended)](const TPassOutcome& outcome) {
    outcome_ = outcome;
    ended();
  }).detach();
  // PassEnded runs on the window's thread, so it cannot clear this flag before it is set here.
  passRunning_ = true;
}

void LauncherSession::PassEnded() {
  passRunning_ = false;
  // Takes the outcome and leaves outcome_ empty for the next pass.
  const TPassOutcome outcome = std::exchange(outcome_, {});
  // Every cause is timed at the pass's last logged failure, or at now when none was logged.
  const std::string time = lastFailureTime_.empty() ? FailureTimeNow() : lastFailureTime_;
  for (const std::string& cause : outcome.Causes) failureDetails_.Failed(cause, time);
  // A cancelled pass, such as one stopped by a closing window, does not restart even after
  // installing a new version.
  if (outcome.End != TPassEnd::Restarting || control_->Cancelled()) return;
  platform::RestartInPlace(Utf8Path(outcome.Program), outcome.Arguments);
}

void LauncherSession::PausePass(bool paused) {
  if (!passRunning_) return;
  if (paused)
    control_->Pause();
  else
    control_->Resume();
}

// With no pass running, this only sets the idle switch; the next pass reads the stored limit
// anyway.
void LauncherSession::OptionsApplied() { control_->SetSpeedLimit(ReadSpeedLimit(settings_.ProductTitle)); }

void LauncherSession::UpdateRevision(std::int32_t revision) {
  // Kept before it is written, so if the write raises, the next pass still starts from it.
  lastRevision_ = revision;
  WriteRevision(settings_.ProductTitle, gameFolder_, revision, channel_);
}

void LauncherSession::UpdateVerifiedRevision(std::int32_t revision) {
  verifiedRevision_ = revision;
  WriteVerifiedRevision(settings_.ProductTitle, gameFolder_, revision, channel_);
}

std::vector<TChannel> LauncherSession::OfferedChannels() const {
  std::lock_guard lock(offerMutex_);
  return offered_;
}

void LauncherSession::ReportFailure(const std::string& cause) {
  // Kept for PassEnded, which times the pass's causes with it.
  lastFailureTime_ = FailureTimeNow();
  failureLog_.Append(lastFailureTime_, cause);
}

FailureContext LauncherSession::Context() const {
  return {settings_.ProductTitle, settings::UpdaterVersion, JoinText(settings_.PatchUrls, ", "), Text(failureLog_.Path())};
}

// Qualified so that it calls the free function rather than recursing into this member.
void LauncherSession::StartGame() const { orv::StartGame(settings_.GameExecutable); }

}  // namespace orv
