// The speed limit of our own transfer loop, on recorded reads.
#include <gtest/gtest.h>

#include <chrono>

#include "support/RatePacer.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using Clock = TRatePacer::Clock;

TEST(RatePacerTest, WaitsUntilTheBytesSoFarFitTheLimit) {
  const Clock::time_point start = Clock::time_point() + 1h;
  TRatePacer pacer(1000, start);
  // 500 bytes at once are due half a second after the start.
  EXPECT_EQ(pacer.Received(500, start + 100ms), 400ms);
  // Reads slower than the limit wait for nothing; later ones may catch up
  // with the limit's schedule, no further.
  EXPECT_EQ(pacer.Received(100, start + 2s), 0ms);
  EXPECT_EQ(pacer.Received(1400, start + 2s), 0ms);
  EXPECT_EQ(pacer.Received(1000, start + 2s), 1s);
  EXPECT_EQ(pacer.ReadSize(65536), 1024u);
  EXPECT_EQ(TRatePacer(1 << 20, start).ReadSize(65536), 65536u);
  EXPECT_EQ(TRatePacer(1 << 17, start).ReadSize(65536), 32768u);
}

// A new limit paces what comes after it only: what came before neither
// earns nor owes time under it.
TEST(RatePacerTest, ANewLimitCountsFromWhenItIsSet) {
  const Clock::time_point start = Clock::time_point() + 1h;
  TRatePacer pacer(1000, start);
  EXPECT_EQ(pacer.Received(1000, start), 1s);
  pacer.SetLimit(100, start + 10ms);
  EXPECT_EQ(pacer.Received(50, start + 10ms), 500ms);
  pacer.SetLimit(100, start + 1s);
  EXPECT_EQ(pacer.Received(50, start + 1s), 10ms) << "the same limit keeps its schedule";
  pacer.SetLimit(0, start + 1s);
  EXPECT_EQ(pacer.Received(1 << 30, start + 1s), 0ms);
}

TEST(RatePacerTest, NoLimit) {
  TRatePacer pacer(0, Clock::time_point());
  EXPECT_EQ(pacer.Received(1 << 30, Clock::time_point()), 0ms);
  EXPECT_EQ(pacer.ReadSize(65536), 65536u);
}

}  // namespace
}  // namespace orv
