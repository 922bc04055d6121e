// A pass paused and taken up again: its transfers close at once and write
// nothing more, going on asks only for the rest of the cut file, and a
// speed limit changed while the pass runs holds within a second.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "PassHarness.h"
#include "engine/PartialDownload.h"
#include "fixtures/RandomBytes.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kPacked = "upd/patch/big.dat.bz2";

class PauseTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    content = Incompressible(1 << 20, 11);
    tree.AddFile("files_critical", "big.dat", content);
    packedSize = static_cast<std::int64_t>(fs::file_size(tree.PackedFile("big.dat")));
    partial = game / ".updater-work" / (TPartialDownload::KeyFor(Md5Of(content), packedSize) + ".partial");
    settings.control = &control;
  }

  std::int64_t Held() const {
    std::error_code missing;
    const std::uintmax_t size = fs::file_size(partial, missing);
    return missing ? 0 : static_cast<std::int64_t>(size);
  }
  // False when they do not come within 20 s: the pass is then cancelled.
  bool WaitForHeld(std::int64_t bytes) {
    for (const auto until = Clock::now() + 20s; Clock::now() < until; std::this_thread::sleep_for(5ms))
      if (Held() >= bytes) return true;
    control.Cancel();
    return false;
  }
  // The bytes that reach the partial download in the given time; they
  // reach it in blocks of 256 KiB.
  std::int64_t ArrivingIn(std::chrono::seconds time) {
    const std::int64_t before = Held();
    std::this_thread::sleep_for(time);
    return Held() - before;
  }

  std::string content;
  std::int64_t packedSize = 0;
  fs::path partial;
  TTransferSwitch control;
  PassSettings settings;
};

TEST_F(PauseTest, APauseClosesTheTransferAtOnceAndGoingOnAsksForTheRest) {
  if (!NginxServer::OwnServers()) GTEST_SKIP() << "needs an nginx of its own, slowed down";
  Server("location = /" + std::string(kPacked) + " { limit_rate 256k; }");
  std::chrono::milliseconds closedIn{-1};
  std::int64_t heldAtPause = -1;
  std::int64_t heldLater = -1;
  int loggedWhilePaused = -1;
  std::thread player([&] {
    if (!WaitForHeld(100000)) return;
    const auto pressed = Clock::now();
    control.Pause();
    while (!control.TransfersClosed() && Clock::now() - pressed < 5s) std::this_thread::sleep_for(1ms);
    closedIn = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
    heldAtPause = Held();
    std::this_thread::sleep_for(700ms);
    heldLater = Held();
    loggedWhilePaused = server->Requests(kPacked);
    control.Resume();
  });
  const PassRecord pass = Run(settings);
  player.join();
  EXPECT_GE(closedIn.count(), 0);
  EXPECT_LT(closedIn.count(), 200);
  EXPECT_EQ(heldLater, heldAtPause) << "bytes written after the pause";
  EXPECT_EQ(loggedWhilePaused, 1) << "the server must have seen the connection end";
  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_EQ(Game("big.dat"), content);
  const std::vector<NginxServer::LoggedAnswer> answers = server->Answers(kPacked);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].status, 206);
  EXPECT_EQ(answers[1].bodyBytes, packedSize - heldAtPause) << "only the rest is asked for";
  EXPECT_EQ(pass.downloadedBytes, packedSize) << "no byte counted twice";
}

TEST_F(PauseTest, ASpeedLimitChangedDuringADownloadHoldsWithinASecond) {
  control.SetSpeedLimit(400 * 1024);
  std::int64_t atFirstLimit = -1;
  std::int64_t afterLowering = -1;
  Clock::time_point lifted;
  std::thread player([&] {
    if (!WaitForHeld(50000)) return;
    atFirstLimit = ArrivingIn(1s);
    control.SetSpeedLimit(64 * 1024);
    afterLowering = ArrivingIn(2s);
    lifted = Clock::now();
    control.SetSpeedLimit(0);
  });
  const PassRecord pass = Run(settings);
  const auto ended = Clock::now();
  player.join();
  EXPECT_EQ(Game("big.dat"), content);
  // One read of the transfer may come beyond the limit.
  EXPECT_GT(atFirstLimit, 200 * 1024);
  EXPECT_LT(atFirstLimit, 520 * 1024);
  // 128 KiB in two seconds reach the file as one block at most; the first
  // limit would have brought three.
  EXPECT_LE(afterLowering, 256 * 1024);
  // Still under the lowered limit, the half megabyte left would take some
  // eight seconds; the bound leaves room for the pass's own end on a busy machine.
  EXPECT_LT(ended - lifted, 3s) << "the rest comes at once without the limit";
}

}  // namespace
}  // namespace orv::test
