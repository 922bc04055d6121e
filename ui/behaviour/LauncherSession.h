#pragma once
// What the launcher window does, apart from how it draws and takes input:
// the game folder and its revision, which pass runs and with what, what
// becomes of a failure and of a new updater version, and what START starts.
// Every front end's window holds one and calls it on its window thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ChannelList.h"
#include "engine/PassFrontEnd.h"
#include "engine/PassOutcome.h"
#include "ui/behaviour/FailureDetails.h"
#include "ui/behaviour/FailureLogFile.h"
#include "support/TransferSwitch.h"
#include "ui/behaviour/LauncherSettings.h"

namespace orv {

// <state folder>/<product title>/update.log: why update passes failed.
std::filesystem::path FailureLogPath(const std::string& productTitle);

class LauncherSession {
 public:
  explicit LauncherSession(TLauncherSettings settings);

  const TLauncherSettings& Settings() const { return settings_; }

  // At the window's creation: the current directory is the game folder, and
  // its stored revision is the one the first pass starts from. Raises when
  // the stored revision cannot be read (the passes then start from 0).
  void FormCreate();

  // Starts a pass that reports to frontEnd, with the revision kept now;
  // nothing while one runs, as two passes would write the same files.
  // ended runs on the pass's thread once the pass has freed itself: it must
  // hand PassEnded to the window's thread.
  void StartPass(PassFrontEnd& frontEnd, bool fullCheck, std::function<void()> ended);
  // On the window's thread, after ended: takes the pass's outcome (the
  // failure details come from it). Runs the updater's new version in this
  // process when the pass installed one (and then does not return); raises
  // when the system refuses.
  void PassEnded();
  bool PassRunning() const { return passRunning_; }
  // The window is closing: the running pass stops soon, every file old or
  // new; its window calls must still be served until PassEnded.
  void CancelPass() { control_->Cancel(); }
  // Pause: the running pass closes its transfers at once and holds at its
  // next step; going on, it asks for the rest of each cut file.
  void PausePass(bool paused);
  bool PassPaused() const { return passRunning_ && control_->Paused(); }
  // The options were applied: the running pass takes the stored speed
  // limit from now on.
  void OptionsApplied();

  // Keeps the revision for the next pass, then stores it; raises when it
  // cannot be stored (the next pass still starts from it).
  void UpdateRevision(std::int32_t revision);
  std::int32_t LastRevision() const { return lastRevision_; }
  // The same for the highest revision whose list's signature verified.
  void UpdateVerifiedRevision(std::int32_t revision);

  // The release channels the servers offered to the last pass (empty
  // before one asked, or when they offer none); from any thread.
  std::vector<TChannel> OfferedChannels() const;

  // A cause of the running pass's failure, as it happens: logged.
  void ReportFailure(const std::string& cause);

  const FailureDetails& Failure() const { return failureDetails_; }
  // What a request for help needs besides the causes.
  FailureContext Context() const;

  // START: the game executable, from its own folder. Raises, saying what
  // the player can do, when it cannot be started.
  void StartGame() const;

 private:
  const TLauncherSettings settings_;
  const FailureLogFile failureLog_;
  FailureDetails failureDetails_;  // of the last pass
  std::filesystem::path gameFolder_;
  std::int32_t lastRevision_ = 0;
  std::int32_t verifiedRevision_ = -1;
  // The release channel of the running or last pass and the revisions above,
  // empty for the root's; the player's choice is read at each pass.
  std::string channel_;
  mutable std::mutex offerMutex_;
  std::vector<TChannel> offered_;
  bool passRunning_ = false;
  // The running pass's; a new one for every pass.
  std::unique_ptr<TTransferSwitch> control_ = std::make_unique<TTransferSwitch>();
  std::string lastFailureTime_;  // when the running pass's last failure was logged
  // Written by the pass's thread before it hands PassEnded over.
  TPassOutcome outcome_;
};

}  // namespace orv
