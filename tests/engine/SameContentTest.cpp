// Files of the same content under several names, as every game has them
// (empty files, a library shipped twice, one texture in two folders): the
// content is fetched once, each name gets its bytes checked against the
// list's sum, in every mode of the updater, with transfers ahead, deltas
// and a pause; an earlier entry that fails leaves the later ones to fetch
// their own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "PassHarness.h"
#include "engine/PartialDownload.h"
#include "engine/SideList.h"
#include "fixtures/FaultServer.h"
#include "fixtures/RandomBytes.h"
#include "fixtures/TempDir.h"
#include "support/ListSignature.h"
#include "tools/TreeBuilder.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kAllUpdated = "All the files have been updated";

// A copy streamed while it comes: past the size from which that is done.
const std::string& LargeContent() {
  static const std::string content = Incompressible(std::size_t{3} << 19, 21);
  return content;
}

class SameContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The large group's first name is listed first (critical), so the pass
    // fetches it itself; the others come among unique files asked ahead.
    groups = {{"empty", {"empty.txt", "data/empty.txt", "data/deep/empty.cfg"}, ""},
              {"small", {"bin/lib.dll", "tools/lib.dll"}, "a library shipped twice"},
              {"large", {"critical/tex.dds", "tex/copy.dds"}, LargeContent()}};
    for (const Group& group : groups)
      for (const std::string& path : group.paths) WriteFileBytes(release / path, group.content);
    for (int i = 0; i < 6; ++i) WriteFileBytes(release / ("unique/f" + std::to_string(i) + ".dat"), Incompressible(30000, 40 + i));
  }

  void Build(bool zstd, bool keyed) {
    tools::TBuildOptions options;
    options.release = release.path();
    options.out = Out();
    options.criticalPatterns = {"critical/*"};
    options.zstd = zstd;
    if (keyed) {
      WriteFileBytes(served / "key", keys.secretKeyHex);
      options.secretKeyFile = served / "key";
    }
    tools::BuildTree(options);
  }
  fs::path Out() const { return served / "upd/patch"; }

  PassRecord Pass(PassSettings settings) {
    settings.patchUrls = {faults.Url("upd/patch/")};
    settings.retryPause = 20ms;
    RecordingFrontEnd frontEnd;
    RunPass(frontEnd, game.path(), settings);
    return frontEnd.record;
  }

  // Every request for a group's content: its zstd copy and each name's .bz2 file.
  int AskedFor(const std::string& content) const {
    int asked = faults.Requests("upd/patch/" + ZstdName(Md5Of(content)));
    for (const Group& group : groups)
      if (group.content == content)
        for (const std::string& path : group.paths) asked += faults.Requests("upd/patch/" + path + ".bz2");
    return asked;
  }

  void ExpectEveryNameInstalled() {
    for (const Group& group : groups)
      for (const std::string& path : group.paths) EXPECT_TRUE(ReadFileBytes(game / path) == group.content) << path;
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(ReadFileBytes(game / ("unique/f" + std::to_string(i) + ".dat")), Incompressible(30000, 40 + i));
    EXPECT_FALSE(fs::exists(game / ".updater-work"));
  }

  struct Group {
    std::string name;
    std::vector<std::string> paths;
    std::string content;
  };
  std::vector<Group> groups;
  TempDir release;
  TempDir served;
  TempDir game;
  FaultServer faults{served.path()};
  const TListKeyPair keys = GenerateListKeyPair();
};

// A fresh install in each mode: every name in place, each content asked
// for once, the revision stored.
TEST_F(SameContentTest, FreshInstallFetchesEachContentOnceForEveryName) {
  struct Case {
    const char* name;
    bool zstd;
    bool keyed;
  };
  for (const Case c : {Case{"zstd, no key", true, false}, Case{"zstd, key", true, true},
                       Case{"bz2 only, no key", false, false}, Case{"bz2 only, key", false, true}}) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(game.path())) fs::remove_all(entry.path());
    fs::remove_all(served.path() / "upd");
    Build(c.zstd, c.keyed);
    std::map<std::string, int> before;
    for (const Group& group : groups) before[group.name] = AskedFor(group.content);
    PassSettings settings;
    settings.useZstd = c.zstd;
    if (c.keyed) settings.listPublicKey = keys.publicKeyHex;

    const PassRecord pass = Pass(settings);

    EXPECT_EQ(FinalStatus(pass), kAllUpdated);
    EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
    EXPECT_EQ(pass.storedRevision, 1);
    ExpectEveryNameInstalled();
    for (const Group& group : groups) EXPECT_EQ(AskedFor(group.content) - before[group.name], 1) << group.name;
    EXPECT_EQ(pass.downloadedBytes, pass.downloadTotal);
  }
}

// Paused while the large content's first name downloads: going on asks for
// the rest, and the second name takes the same bytes.
TEST_F(SameContentTest, PauseWhileASharedContentDownloadsGoesOn) {
  Build(true, false);
  const std::string copyUrl = "upd/patch/" + ZstdName(Md5Of(LargeContent()));
  faults.SetFault(copyUrl, Fault{Fault::Kind::StallAfter, 400000, {}, 1});
  const fs::path partial =
      game / ".updater-work" /
      (TPartialDownload::KeyFor(Md5Of(LargeContent()), static_cast<std::int64_t>(fs::file_size(Out() / "critical/tex.dds.bz2")),
                                TPackedFormat::Zstd) +
       ".partial");
  TTransferSwitch control;
  bool paused = false;
  std::thread player([&] {
    for (const auto until = std::chrono::steady_clock::now() + 30s; !fs::exists(partial); std::this_thread::sleep_for(5ms))
      if (std::chrono::steady_clock::now() > until) return control.Cancel();
    control.Pause();
    while (!control.TransfersClosed()) std::this_thread::sleep_for(1ms);
    paused = true;
    control.Resume();
  });
  PassSettings settings;
  settings.control = &control;
  const PassRecord pass = Pass(settings);
  player.join();

  EXPECT_TRUE(paused);
  EXPECT_EQ(FinalStatus(pass), kAllUpdated);
  EXPECT_TRUE(pass.failures.empty());
  ExpectEveryNameInstalled();
  ASSERT_EQ(faults.Requests(copyUrl), 2);
  EXPECT_NE(faults.RequestHeads(copyUrl).back().find("Range: bytes="), std::string::npos);
  EXPECT_EQ(faults.Requests("upd/patch/tex/copy.dds.bz2"), 0);
  EXPECT_EQ(pass.downloadedBytes, pass.downloadTotal) << "no byte came twice";
}

// The first name's files fail on the server: the next name of the content
// fetches its own, the one after copies that, and only the first fails.
TEST_F(SameContentTest, LaterNamesFetchTheirOwnWhenTheFirstFails) {
  Build(false, false);
  // First in the list's order: its paths sorted.
  for (const char* first : {"bin/lib.dll", "data/deep/empty.cfg"})
    faults.SetFault("upd/patch/" + std::string(first) + ".bz2", Fault{Fault::Kind::ServerError, 0, {}, 0});
  PassSettings settings;
  settings.useZstd = false;

  const PassRecord pass = Pass(settings);

  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  EXPECT_EQ(pass.failures.size(), 2u);
  EXPECT_FALSE(fs::exists(game / "bin/lib.dll"));
  EXPECT_FALSE(fs::exists(game / "data/deep/empty.cfg"));
  EXPECT_EQ(ReadFileBytes(game / "tools/lib.dll"), "a library shipped twice");
  EXPECT_EQ(ReadFileBytes(game / "data/empty.txt"), "");
  EXPECT_EQ(ReadFileBytes(game / "empty.txt"), "");
  EXPECT_EQ(faults.Requests("upd/patch/tools/lib.dll.bz2"), 1);
  EXPECT_EQ(faults.Requests("upd/patch/data/empty.txt.bz2"), 1);
  EXPECT_EQ(faults.Requests("upd/patch/empty.txt.bz2"), 0);
  EXPECT_EQ(pass.storedRevision, -100);
}

// Two names with the same old content both change to the same new one:
// one delta serves both.
TEST_F(SameContentTest, OneDeltaServesTwoNamesOfTheSameVersions) {
  const std::string oldVersion = Incompressible(300000, 60);
  std::string newVersion = oldVersion;
  newVersion.replace(1000, 64, 64, 'n');
  for (const char* path : {"maps/a.map", "maps/b.map"}) WriteFileBytes(release / path, oldVersion);
  Build(false, false);
  for (const auto& entry : fs::directory_iterator(release.path()))
    fs::copy(entry.path(), game.path() / entry.path().filename(), fs::copy_options::recursive);
  for (const char* path : {"maps/a.map", "maps/b.map"}) WriteFileBytes(release / path, newVersion);
  Build(false, false);
  PassSettings settings;
  settings.useZstd = false;
  settings.lastRevision = 1;

  const PassRecord pass = Pass(settings);

  EXPECT_EQ(FinalStatus(pass), kAllUpdated);
  EXPECT_TRUE(pass.failures.empty());
  EXPECT_TRUE(ReadFileBytes(game / "maps/a.map") == newVersion);
  EXPECT_TRUE(ReadFileBytes(game / "maps/b.map") == newVersion);
  EXPECT_EQ(faults.Requests("upd/patch/" + DeltaName(Md5Of(oldVersion), Md5Of(newVersion))), 1);
  EXPECT_EQ(faults.Requests("upd/patch/maps/a.map.bz2") + faults.Requests("upd/patch/maps/b.map.bz2"), 0);
  EXPECT_EQ(pass.downloadedBytes, pass.downloadTotal);
}

}  // namespace
}  // namespace orv::test
