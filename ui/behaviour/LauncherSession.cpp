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

std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::filesystem::path FailureLogPath(const std::string& productTitle) {
  return platform::UserStateFolder() / Utf8Path(productTitle) / "update.log";
}

LauncherSession::LauncherSession(TLauncherSettings settings)
    : settings_(std::move(settings)), failureLog_(FailureLogPath(settings_.ProductTitle)) {}

void LauncherSession::FormCreate() {
  gameFolder_ = std::filesystem::current_path();
  lastRevision_ = ReadRevision(settings_.ProductTitle, gameFolder_);
  verifiedRevision_ = ReadVerifiedRevision(settings_.ProductTitle, gameFolder_);
}

void LauncherSession::StartPass(PassFrontEnd& frontEnd, bool fullCheck, std::function<void()> ended) {
  if (passRunning_) return;
  failureDetails_.PassStarted();
  cancelPass_ = false;
  HttpClient::Options http;
  http.cancelled = &cancelPass_;
  http.maxBytesPerSecond = ReadSpeedLimit(settings_.ProductTitle);
  auto pass = std::make_unique<GFilesThread>(frontEnd, http);
  pass->PatchUrls = settings_.PatchUrls;
  pass->FullCheck = fullCheck;
  pass->BackupSwitch = ReadBackupSwitch(settings_.ProductTitle, settings_.BackupSwitch);
  pass->LastRevision = lastRevision_;
  pass->VerifiedRevision = verifiedRevision_;
  pass->ListPublicKey = settings_.ListPublicKey;
  pass->ListCacheFolder = Text(platform::UserCacheFolder() / Utf8Path(settings_.ProductTitle));
  GFilesThread::Start(std::move(pass), std::move(ended)).detach();
  passRunning_ = true;
}

void LauncherSession::PassEnded() {
  passRunning_ = false;
  if (restart_.empty() || cancelPass_) return;
  const std::vector<std::string> restart = std::exchange(restart_, {});
  platform::RestartInPlace(Utf8Path(restart.front()), restart);
}

void LauncherSession::UpdateRevision(std::int32_t revision) {
  lastRevision_ = revision;
  WriteRevision(settings_.ProductTitle, gameFolder_, revision);
}

void LauncherSession::UpdateVerifiedRevision(std::int32_t revision) {
  verifiedRevision_ = revision;
  WriteVerifiedRevision(settings_.ProductTitle, gameFolder_, revision);
}

void LauncherSession::ReportFailure(const std::string& cause) {
  const std::string time = FailureTimeNow();
  failureLog_.Append(time, cause);
  failureDetails_.Failed(cause, time);
}

FailureContext LauncherSession::Context() const {
  return {settings_.ProductTitle, settings::UpdaterVersion, JoinText(settings_.PatchUrls, ", "), Text(failureLog_.Path())};
}

void LauncherSession::StartGame() const { orv::StartGame(settings_.GameExecutable); }

}  // namespace orv
