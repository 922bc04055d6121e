#include "PassHarness.h"

#include <stdexcept>

namespace orv::test {

void RecordingFrontEnd::Record(const std::string& call) {
  record.calls.push_back(call);
  if (!throwOn.empty() && call.rfind(throwOn, 0) == 0) throw std::runtime_error("window call failed: " + call);
}

void RecordingFrontEnd::ShowStatus(const std::string& text) {
  record.statuses.push_back(text);
  Record("ShowStatus " + text);
  if (onStatus) onStatus(text);
}

void RecordingFrontEnd::SetGaugeMax(int selector, std::int32_t maximum) {
  Record("SetGaugeMax " + std::to_string(selector) + " " + std::to_string(maximum));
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

void RecordingFrontEnd::RestartUpdater(const std::string& program, const std::vector<std::string>&) {
  Record("RestartUpdater " + program);
}

void RecordingFrontEnd::SetDownloadedBytes(std::int64_t bytes) {
  if (bytes <= record.downloadedBytes) ADD_FAILURE() << "the downloaded bytes went from " << record.downloadedBytes << " to " << bytes;
  record.downloadedBytes = bytes;
}

void RunPass(RecordingFrontEnd& frontEnd, const std::filesystem::path& gameFolder, const PassSettings& settings) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(gameFolder);
  HttpClient::Options http;
  http.connectTimeoutSeconds = 5;
  http.stallTimeoutSeconds = settings.stallTimeoutSeconds;
  auto pass = std::make_unique<GFilesThread>(frontEnd, http);
  pass->PatchUrls = settings.patchUrls;
  pass->FullCheck = settings.fullCheck;
  pass->BackupSwitch = settings.backupSwitch;
  pass->LastRevision = settings.lastRevision;
  pass->VerifiedRevision = settings.verifiedRevision;
  pass->HostsPath = settings.hostsPath;
  pass->MaxUnpackedSize = settings.maxUnpackedSize;
  pass->MaxListSize = settings.maxListSize;
  pass->ListPublicKey = settings.listPublicKey;
  pass->ListCacheFolder = settings.listCacheFolder;
  pass->UseDeltas = settings.useDeltas;
  pass->MaxDeltaMemory = settings.maxDeltaMemory;
  if (settings.freeSpace) pass->FreeSpace = settings.freeSpace;
  pass->RetryPause = settings.retryPause;
  frontEnd.RunPass(std::move(pass));
  std::filesystem::current_path(previous);
}

std::string FinalStatus(const PassRecord& record) {
  return record.statuses.empty() ? "<none>" : record.statuses.back();
}

}  // namespace orv::test
