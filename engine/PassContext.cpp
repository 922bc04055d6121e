/*
 * Holds one pass's options, front-end calls and game folder, and serves the pass: status and
 * failures are kept and passed on, pauses and cancels are checked, retries wait, and list paths
 * are mapped into the game folder. OpenGameFolder must run before LocalDigest, which reads through
 * folder_.
 */
#include "engine/PassContext.h"

#include <filesystem>

#include "engine/ListPath.h"
#include "engine/WorkFolder.h"
#include "i18n/Texts.h"
#include "support/Backoff.h"
#include "support/Exception.h"
#include "support/SafeText.h"

namespace orv {

TPassContext::TPassContext(PassFrontEnd& frontEnd, const TPassOptions& options)
    : options_(options), calls_(frontEnd) {}

TPassContext::~TPassContext() = default;

void TPassContext::OpenGameFolder() {
  gameFolder_ = std::filesystem::current_path().string() + "/";
  folder_ = std::make_unique<platform::TAnchoredFolder>(std::filesystem::current_path());
}

// The text is kept as endStatus_ before the front end sees it.
void TPassContext::ShowStatus(const std::string& text) {
  endStatus_ = text;
  calls_.ShowStatus(text);
}

void TPassContext::ReportFailure(const std::string& cause) {
  causes_.push_back(cause);
  calls_.ReportFailure(cause);
}

void TPassContext::ThrowIfCancelled() const {
  const std::atomic<bool>* cancelled = CancelFlag();
  if (cancelled && *cancelled) throw ECancelled();
}

// A pause blocks here until lifted; a cancel set before or during it then raises ECancelled.
void TPassContext::Checkpoint() {
  if (options_.Switch && options_.Switch->Paused()) {
    // The gauges hold where the pass stopped, not where they were last told.
    calls_.Flush();
    options_.Switch->WaitWhilePaused();
  }
  ThrowIfCancelled();
}

// The sleep ends early once the flag is set, so the Checkpoint after it raises without waiting the
// whole delay.
void TPassContext::WaitBeforeRetry(std::chrono::milliseconds wait) {
  // The transfers' own flag: with a switch it turns with a pause too.
  SleepUnless(wait, options_.Http.cancelled);
  Checkpoint();
}

// Without a switch the transfers' flag counts, and it may be null: ThrowIfCancelled then never
// raises.
const std::atomic<bool>* TPassContext::CancelFlag() const {
  return options_.Switch ? &options_.Switch->CancelFlag() : options_.Http.cancelled;
}

std::string TPassContext::LocalPath(const std::string& listPath) const {
  const std::optional<std::string> relative = orv::GameFolderPath(listPath);
  if (!relative)
    throw Exception(Tr("Refused the update list entry {entry}: its path leads out of the game folder or into the "
                       "updater's working folder",
                       {{"entry", QuotedForMessage(listPath)}}));
  return *relative;
}

// Nothing when the file cannot be opened for reading, such as when it is absent.
std::optional<TMD5Digest> TPassContext::LocalDigest(const std::string& relative) const {
  const std::unique_ptr<TFileStream> file = folder_->TryOpenRead(relative);
  if (!file) return std::nullopt;
  return FileDigest(*file);
}

}  // namespace orv
