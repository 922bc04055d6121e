#include <gtest/gtest.h>

#include <atomic>

#include "engine/PassOptions.h"
#include "support/Utf8Path.h"
#include "support/platform/UserFolders.h"

namespace orv::test {
namespace {

TPassBuild Build(std::int32_t backupSwitch) {
  return {"Title of the build", {"http://build/one/", "http://build/two/"}, backupSwitch, 300, "ab12"};
}

TEST(PassOptionsTest, WhatTheFrontEndWasNotAskedComesFromTheBuild) {
  for (const std::int32_t backupSwitch : {0, 1, 2}) {
    const TPassOptions options = PassOptionsFor(Build(backupSwitch), {});
    EXPECT_EQ(options.PatchUrls, Build(0).PatchUrls);
    EXPECT_EQ(options.Backup, backupSwitch == 1) << backupSwitch;
    EXPECT_EQ(options.MaxListSize, 300);
    EXPECT_EQ(options.ListPublicKey, "ab12");
    EXPECT_EQ(Utf8Path(options.ListCacheFolder), platform::UserCacheFolder() / "Title of the build");
    EXPECT_FALSE(options.FullCheck);
    EXPECT_TRUE(options.UseDeltas);
    EXPECT_EQ(options.Http.maxBytesPerSecond, 0);
    EXPECT_EQ(options.Http.cancelled, nullptr);
  }
}

TEST(PassOptionsTest, WhatTheFrontEndWasAskedOverridesTheBuild) {
  const std::atomic<bool> cancelled{false};
  TPassRequest asked;
  asked.PatchUrls = {"http://asked/"};
  asked.FullCheck = true;
  asked.Backup = false;
  asked.LastRevision = 41;
  asked.VerifiedRevision = 43;
  asked.HostsPath = "/tmp/hosts";
  asked.UseDeltas = false;
  asked.MaxBytesPerSecond = 2048;
  asked.Cancelled = &cancelled;
  asked.RestartArguments = {"--full-check"};
  const TPassOptions options = PassOptionsFor(Build(1), asked);
  EXPECT_EQ(options.PatchUrls, asked.PatchUrls);
  EXPECT_TRUE(options.FullCheck);
  EXPECT_FALSE(options.Backup);
  EXPECT_EQ(options.LastRevision, 41);
  EXPECT_EQ(options.VerifiedRevision, 43);
  EXPECT_EQ(options.HostsPath, "/tmp/hosts");
  EXPECT_FALSE(options.UseDeltas);
  EXPECT_EQ(options.Http.maxBytesPerSecond, 2048);
  EXPECT_EQ(options.Http.cancelled, &cancelled);
  EXPECT_EQ(options.RestartArguments, asked.RestartArguments);
  // The build's bounds and key are not the front end's to change.
  EXPECT_EQ(options.MaxListSize, 300);
  EXPECT_EQ(options.ListPublicKey, "ab12");

  // A switch takes the place of both: its halt ends the transfers, and the
  // pass paces them to its limit of the moment.
  TTransferSwitch control;
  asked.Switch = &control;
  const TPassOptions switched = PassOptionsFor(Build(1), asked);
  EXPECT_EQ(switched.Switch, &control);
  EXPECT_EQ(switched.Http.cancelled, &control.Halted());
  EXPECT_EQ(switched.Http.maxBytesPerSecond, 0);
}

// A transfer held to a speed limit near the stall floor is not taken for a
// stalled one: the floor drops to half the limit, the switch's included.
TEST(PassOptionsTest, StallFloorStaysBelowTheSpeedLimit) {
  const std::int64_t floor = HttpClient::Options().stallFloorBytesPerSecond;
  ASSERT_GT(floor, 1);
  const struct {
    std::int64_t limit;
    std::int64_t floor;
  } cases[] = {{0, floor}, {10 << 20, floor}, {2 * floor, floor}, {floor, floor / 2}, {600, 300}, {1, 1}};
  for (const auto& c : cases) {
    TPassRequest asked;
    asked.MaxBytesPerSecond = c.limit;
    EXPECT_EQ(PassOptionsFor(Build(0), asked).Http.stallFloorBytesPerSecond, c.floor) << c.limit;
    TTransferSwitch control;
    control.SetSpeedLimit(c.limit);
    TPassRequest switched;
    switched.Switch = &control;
    EXPECT_EQ(PassOptionsFor(Build(0), switched).Http.stallFloorBytesPerSecond, c.floor) << c.limit;
  }
}

// zstd copies are taken only when both the build and the front end allow them.
TEST(PassOptionsTest, ZstdCopiesNeedTheBuildAndTheRequest) {
  for (const bool built : {true, false}) {
    for (const bool asked : {true, false}) {
      TPassBuild build = Build(0);
      build.UseZstd = built;
      TPassRequest request;
      request.UseZstd = asked;
      EXPECT_EQ(PassOptionsFor(build, request).UseZstd, built && asked) << built << asked;
    }
  }
}

}  // namespace
}  // namespace orv::test
