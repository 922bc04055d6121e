#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include "BuildSettings.h"
#include "engine/GetFilesThr.h"
#include "engine/PassFrontEnd.h"
#include "engine/PassOutcome.h"
#include "fixtures/NginxServer.h"
#include "fixtures/PatchTree.h"
#include "fixtures/TempDir.h"
#include "engine/QueuedFrontEnd.h"
#include "support/TransferSwitch.h"

namespace orv::test {

// What a front end saw of one pass.
struct PassRecord {
  std::vector<std::string> calls;
  std::vector<std::string> statuses;  // every ShowStatus text, in order
  std::vector<std::string> failures;
  std::int32_t storedRevision = -100;  // -100: StoreRevision never came
  std::int32_t storedVerifiedRevision = -100;
  // The download figures, kept apart from calls: -1 while none came.
  std::int64_t downloadTotal = -1;
  std::int64_t downloadedBytes = -1;
  TPassOutcome outcome;
};

// A front end that records every window call, in order, as text such as
// "ShowStatus Checking files" or "SetGaugeMax 1 4"; the calls run on the
// test's thread, handed there as the window's would be.
class RecordingFrontEnd : public TQueuedFrontEnd {
 public:
  void ShowStatus(const std::string& text) override;
  void SetGaugeMax(TGauge gauge, std::int32_t maximum) override;
  void SetFileProgress(std::int32_t position) override;
  void SetTotalProgress(std::int32_t position) override;
  void StoreRevision(std::int32_t revision) override;
  void StoreVerifiedRevision(std::int32_t revision) override;
  void HideButtons() override { Record("HideButtons"); }
  void ShowButtons() override { Record("ShowButtons"); }
  void ReportFailure(const std::string& cause) override;
  void SetDownloadTotal(std::int64_t bytes) override { record.downloadTotal = bytes; }
  void SetDownloadedBytes(std::int64_t bytes) override;

  PassRecord record;
  // When set, runs with every status text as it reaches the front end,
  // while the pass goes on.
  std::function<void(const std::string& status)> onStatus;
  // When set, the call whose record starts with this text throws.
  std::string throwOn;

 private:
  void Record(const std::string& call);
};

struct PassSettings {
  // Names the settings the pass keeps values in; the build's, as the real
  // updater's step reads them.
  std::string productTitle = settings::ProductTitle;
  std::vector<std::string> patchUrls;  // none: the test's nginx
  std::string channel;                 // the release channel whose tree patchUrls name
  bool fullCheck = false;
  std::int32_t backupSwitch = 0;
  std::int32_t lastRevision = -1;
  std::int32_t verifiedRevision = -1;
  long stallTimeoutSeconds = 60;
  std::string hostsPath;
  bool askForRights = false;
  std::string listPublicKey;
  std::int64_t maxUnpackedSize = kDefaultMaxUnpackedSize;
  std::int64_t maxListSize = kDefaultMaxListSize;
  std::string listCacheFolder;
  bool useDeltas = true;
  bool useZstd = true;
  std::int64_t maxDeltaMemory = kDefaultMaxDeltaMemory;
  // Unset: the file system's own free space.
  std::function<std::optional<std::uintmax_t>(const std::filesystem::path&)> freeSpace;
  std::chrono::milliseconds retryPause{1000};
  std::chrono::milliseconds busyBound = kDefaultBusyBound;
  const std::atomic<bool>* cancelled = nullptr;
  // In place of cancelled: pauses, cancels and sets the speed limit.
  TTransferSwitch* control = nullptr;
};

// Runs one whole pass with the game folder as the current directory, on a
// worker thread, and serves its window calls until it ends.
void RunPass(RecordingFrontEnd& frontEnd, const std::filesystem::path& gameFolder, const PassSettings& settings);

// The final status: the last ShowStatus text.
std::string FinalStatus(const PassRecord& record);

// A game folder, a patch tree and the nginx that serves it.
class PassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.SetSetting("Rev", "5");
    tree.SetSetting("ModHosts", "0");
  }

  // Starts the server lazily so a test can add misbehaving locations first.
  NginxServer& Server(const std::string& extra = "") {
    if (!server) server = std::make_unique<NginxServer>(served.path(), extra);
    return *server;
  }
  std::string PatchUrl() { return Server().Url("upd/patch/"); }

  PassRecord Run(PassSettings settings = {}, std::function<void(const std::string&)> onStatus = {}) {
    tree.Publish();
    if (settings.patchUrls.empty()) settings.patchUrls = {PatchUrl()};
    RecordingFrontEnd frontEnd;
    frontEnd.onStatus = std::move(onStatus);
    RunPass(frontEnd, game.path(), settings);
    return frontEnd.record;
  }
  std::string Game(const std::string& path) { return ReadFileBytes(game / path); }
  static bool Shown(const PassRecord& pass, const std::string& status) {
    return std::find(pass.statuses.begin(), pass.statuses.end(), status) != pass.statuses.end();
  }
  static bool Fetched(const PassRecord& pass, const std::string& path) { return Shown(pass, "Downloading " + path); }

  TempDir served;
  TempDir game;
  PatchTree tree{served.path()};
  std::unique_ptr<NginxServer> server;
};

}  // namespace orv::test
