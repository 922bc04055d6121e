// A mirror that stalls or trickles costs a pass one stall, not one per
// file: once a server has stalled a transfer, the rest of the pass takes
// deltas, zstd copies and packed files from the next server first, and a
// body that comes slower than the floor counts as a stall.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "PassHarness.h"
#include "engine/SideList.h"
#include "fixtures/FaultServer.h"
#include "fixtures/RandomBytes.h"
#include "tools/TreeBuilder.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAllUpdated = "All the files have been updated";

// A data file in its n-th version: the same random bytes with a few places
// changed from one version to the next, so a delta is far smaller.
std::string Version(int file, int n) {
  std::mt19937 random(static_cast<std::uint32_t>(file));
  std::string bytes(100000, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  for (int place = 0; place < 4; ++place)
    bytes.replace(static_cast<std::size_t>(place) * 20000 + 100, 32, 32, static_cast<char>('a' + n));
  return bytes;
}

// The first mirror serves the tree's lists, then stalls every delta and
// zstd copy; the second serves everything.
TEST(StallingMirrorTest, AfterOneStallDeltasAndCopiesComeFromTheNextServer) {
  TempDir release, served, game;
  const fs::path out = served / "upd/patch";
  const auto build = [&] {
    tools::TBuildOptions options;
    options.release = release.path();
    options.out = out;
    tools::BuildTree(options);
  };
  for (int file = 0; file < 3; ++file)
    WriteFileBytes(release / ("changed" + std::to_string(file) + ".dat"), Version(file, 1));
  build();
  for (const auto& entry : fs::directory_iterator(release.path()))
    fs::copy(entry.path(), game.path() / entry.path().filename());
  std::vector<std::string> stalling;
  for (int file = 0; file < 3; ++file) {
    WriteFileBytes(release / ("changed" + std::to_string(file) + ".dat"), Version(file, 2));
    WriteFileBytes(release / ("added" + std::to_string(file) + ".dat"), Version(10 + file, 1));
    stalling.push_back(DeltaName(Md5Of(Version(file, 1)), Md5Of(Version(file, 2))));
    stalling.push_back(ZstdName(Md5Of(Version(file, 2))));
    stalling.push_back(ZstdName(Md5Of(Version(10 + file, 1))));
  }
  build();
  FaultServer first(served.path());
  for (const std::string& name : stalling) {
    ASSERT_TRUE(fs::exists(out / name)) << name;
    first.SetFault("upd/patch/" + name, Fault{Fault::Kind::StallAfter, 10, {}, 0});
  }
  const NginxServer second(served.path());
  // Any speed limit keeps transfers from being asked ahead, so each one's
  // server is the one in turn when the pass comes to it.
  TTransferSwitch control;
  control.SetSpeedLimit(std::int64_t{1} << 30);
  PassSettings settings;
  settings.patchUrls = {first.Url("upd/patch/"), second.Url("upd/patch/")};
  settings.lastRevision = 1;
  settings.stallTimeoutSeconds = 1;
  settings.retryPause = std::chrono::milliseconds(20);
  settings.control = &control;
  RecordingFrontEnd frontEnd;
  RunPass(frontEnd, game.path(), settings);

  EXPECT_EQ(FinalStatus(frontEnd.record), kAllUpdated);
  EXPECT_TRUE(frontEnd.record.failures.empty()) << frontEnd.record.failures.front();
  for (int file = 0; file < 3; ++file) {
    EXPECT_EQ(ReadFileBytes(game / ("changed" + std::to_string(file) + ".dat")), Version(file, 2)) << file;
    EXPECT_EQ(ReadFileBytes(game / ("added" + std::to_string(file) + ".dat")), Version(10 + file, 1)) << file;
  }
  EXPECT_EQ(first.Requests("upd/patch/files.lst.bz2"), 1) << "the list came from the first server";
  int stalledThere = 0;
  int servedByTheSecond = 0;
  for (const std::string& name : stalling) {
    stalledThere += first.Requests("upd/patch/" + name);
    servedByTheSecond += second.Requests("upd/patch/" + name);
  }
  EXPECT_EQ(stalledThere, 1) << "one stall, then the next server first";
  EXPECT_GE(servedByTheSecond, 5);
}

// The first mirror sends its packed files at two bytes a second, far below
// the floor: each is left as stalled, and the second mirror serves them.
TEST(StallingMirrorTest, TricklingMirrorIsLeftForTheNextOne) {
  TempDir served, game;
  PatchTree tree(served.path());
  tree.SetSetting("Rev", "5");
  tree.SetSetting("ModHosts", "0");
  const std::vector<std::string> names = {"a.dat", "b.dat", "c.dat"};
  for (const std::string& name : names) tree.AddFile("files_critical", name, "new " + name);
  tree.Publish();
  FaultServer trickling(served.path());
  for (const std::string& name : names)
    trickling.SetFault("upd/patch/" + name + ".bz2", Fault{Fault::Kind::Trickle, 2, {}, 0});
  const NginxServer second(served.path());
  PassSettings settings;
  settings.patchUrls = {trickling.Url("upd/patch/"), second.Url("upd/patch/")};
  settings.stallTimeoutSeconds = 2;
  settings.retryPause = std::chrono::milliseconds(20);
  RecordingFrontEnd frontEnd;
  RunPass(frontEnd, game.path(), settings);

  EXPECT_EQ(FinalStatus(frontEnd.record), kAllUpdated);
  EXPECT_TRUE(frontEnd.record.failures.empty()) << frontEnd.record.failures.front();
  for (const std::string& name : names) {
    EXPECT_EQ(ReadFileBytes(game / name), "new " + name);
    EXPECT_EQ(second.Requests("upd/patch/" + name + ".bz2"), 1) << name;
  }
}

}  // namespace
}  // namespace orv::test
