/*
 * Implements the test front end and pass runner. Each window call the pass makes becomes a text
 * appended to a PassRecord, with statuses, failures, stored revisions and byte counts also kept in
 * their own fields. RunPass copies the test's PassSettings into the engine's options and runs a
 * files thread through the front end's own RunPass, with the game folder as the current directory.
 * It stores the outcome in the same record, so a test reads every result from one PassRecord after
 * the run.
 */
#include "PassHarness.h"

#include <stdexcept>

namespace orv::test {

void RecordingFrontEnd::Record(const std::string& call) {
  record.calls.push_back(call);
  // The call is recorded before it throws, so calls still shows it; the match is on a prefix, so
  // throwOn "ShowStatus" throws on every status.
  if (!throwOn.empty() && call.rfind(throwOn, 0) == 0) throw std::runtime_error("window call failed: " + call);
}

void RecordingFrontEnd::ShowStatus(const std::string& text) {
  // Kept in statuses before Record can throw; onStatus runs only when Record did not throw.
  record.statuses.push_back(text);
  Record("ShowStatus " + text);
  if (onStatus) onStatus(text);
}

void RecordingFrontEnd::SetGaugeMax(TGauge gauge, std::int32_t maximum) {
  Record("SetGaugeMax " + std::to_string(static_cast<int>(gauge)) + " " + std::to_string(maximum));
}

void RecordingFrontEnd::SetFileProgress(std::int32_t position) {
  Record("SetFileProgress " + std::to_string(position));
}

void RecordingFrontEnd::SetTotalProgress(std::int32_t position) {
  Record("SetTotalProgress " + std::to_string(position));
}

void RecordingFrontEnd::StoreRevision(std::int32_t revision) {
  record.storedRevision = revision;
  Record("StoreRevision " + std::to_string(revision));
}

void RecordingFrontEnd::StoreVerifiedRevision(std::int32_t revision) {
  record.storedVerifiedRevision = revision;
  Record("StoreVerifiedRevision " + std::to_string(revision));
}

void RecordingFrontEnd::ReportFailure(const std::string& cause) {
  record.failures.push_back(cause);
  Record("ReportFailure " + cause);
}

void RecordingFrontEnd::SetDownloadedBytes(std::int64_t bytes) {
  // Each report must exceed the last: from the starting -1, a first 0 passes, but a repeated value
  // fails the test without stopping the pass.
  if (bytes <= record.downloadedBytes) ADD_FAILURE() << "the downloaded bytes went from " << record.downloadedBytes << " to " << bytes;
  record.downloadedBytes = bytes;
}

void RunPass(RecordingFrontEnd& frontEnd, const std::filesystem::path& gameFolder, const PassSettings& settings) {
  const std::filesystem::path previous = std::filesystem::current_path();
  // Relative paths inside the pass resolve under the game folder; the previous directory is
  // restored once the pass returns.
  std::filesystem::current_path(gameFolder);
  TPassOptions options;
  options.ProductTitle = settings.productTitle;
  options.Http.connectTimeoutSeconds = 5;
  options.Http.stallTimeoutSeconds = settings.stallTimeoutSeconds;
  options.PatchUrls = settings.patchUrls;
  options.Channel = settings.channel;
  options.FullCheck = settings.fullCheck;
  // Only 1 turns backup on; 0 and 2 leave it off.
  options.Backup = settings.backupSwitch == 1;
  options.LastRevision = settings.lastRevision;
  options.VerifiedRevision = settings.verifiedRevision;
  options.HostsPath = settings.hostsPath;
  options.AskForRights = settings.askForRights;
  options.MaxUnpackedSize = settings.maxUnpackedSize;
  options.MaxListSize = settings.maxListSize;
  options.ListPublicKey = settings.listPublicKey;
  options.ListCacheFolder = settings.listCacheFolder;
  options.UseDeltas = settings.useDeltas;
  options.UseZstd = settings.useZstd;
  options.MaxDeltaMemory = settings.maxDeltaMemory;
  // An unset freeSpace leaves the options' own default.
  if (settings.freeSpace) options.FreeSpace = settings.freeSpace;
  options.RetryPause = settings.retryPause;
  options.BusyBound = settings.busyBound;
  options.Http.cancelled = settings.cancelled;
  if (settings.control) {
    options.Switch = settings.control;
    // The switch's halt flag replaces any cancelled flag the settings gave, so a pause or cancel
    // through it ends the transfers.
    options.Http.cancelled = &settings.control->Halted();
  }
  frontEnd.record.outcome = frontEnd.RunPass(std::make_unique<GFilesThread>(frontEnd, std::move(options)));
  std::filesystem::current_path(previous);
}

std::string FinalStatus(const PassRecord& record) {
  return record.statuses.empty() ? "<none>" : record.statuses.back();
}

}  // namespace orv::test
