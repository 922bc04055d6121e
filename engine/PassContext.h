#pragma once
// What the stages of one update pass share: its options, the game folder
// held for the pass and its working folder, the window calls, the status
// the pass will end with and the failures it reported.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/PassOptions.h"
#include "engine/WindowCalls.h"
#include "i18n/Texts.h"
#include "support/md5.h"
#include "support/platform/AnchoredFolder.h"

namespace orv {

class TWorkFolder;

// The status a failed pass ends on; the window offers its details beside it.
inline std::string UpdateFailedText() { return Tr("Update Failed"); }

class TPassContext {
 public:
  TPassContext(PassFrontEnd& frontEnd, const TPassOptions& options);
  ~TPassContext();
  TPassContext(const TPassContext&) = delete;
  TPassContext& operator=(const TPassContext&) = delete;

  const TPassOptions& Options() const { return options_; }
  TWindowCalls& Calls() { return calls_; }

  // Holds the current directory as the game folder for the pass.
  void OpenGameFolder();
  // "/"-terminated.
  const std::string& GameFolder() const { return gameFolder_; }
  platform::TAnchoredFolder& Folder() const { return *folder_; }
  // The updater's working folder in the game folder, while it exists.
  TWorkFolder& Work() const { return *work_; }
  std::unique_ptr<TWorkFolder>& WorkSlot() { return work_; }

  // Shows a status, which the pass ends with unless a later one replaces it.
  void ShowStatus(const std::string& text);
  // Sets the status the pass ends with, to be shown then.
  void SetEndStatus(const std::string& text) { endStatus_ = text; }
  const std::string& EndStatus() const { return endStatus_; }

  void ReportFailure(const std::string& cause);
  const std::vector<std::string>& Causes() const { return causes_; }
  // A listed file that could not be checked or installed: the next pass
  // must check it again, so no revision is stored.
  void MarkEntryFailed() { entryFailed_ = true; }
  bool EntryFailed() const { return entryFailed_; }

  void ThrowIfCancelled() const;
  // A step's boundary: waits while the pass is paused, then raises
  // ECancelled if it was cancelled.
  void Checkpoint();
  // Waits between two tries of a transfer: a pause ends the wait and holds
  // the pass until it goes on, a cancel raises ECancelled.
  void WaitBeforeRetry(std::chrono::milliseconds wait);
  // What work beside the transfers (an unpacking) watches to stop early:
  // a pause lets it finish.
  const std::atomic<bool>* CancelFlag() const;

  // The game-folder path ("/"-separated) of a path of the list; refuses one
  // that leads out of the game folder by its text, or into the working
  // folder.
  std::string LocalPath(const std::string& listPath) const;
  // Nothing when no regular file stands there; a link raises ELinkRefused,
  // a file that cannot be read EInOutError.
  std::optional<TMD5Digest> LocalDigest(const std::string& relative) const;

 private:
  const TPassOptions& options_;
  TWindowCalls calls_;
  std::string gameFolder_;
  std::unique_ptr<platform::TAnchoredFolder> folder_;
  std::unique_ptr<TWorkFolder> work_;
  std::string endStatus_;
  std::vector<std::string> causes_;
  bool entryFailed_ = false;
};

}  // namespace orv
