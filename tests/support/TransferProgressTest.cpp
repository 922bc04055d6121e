// The download figures a player reads, on recorded byte counts with the
// clock handed in: speed, stall, and a time left that appears once the
// speed has settled and holds over a short stall.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ByteUnits.h"
#include "support/TransferProgress.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using Clock = TTransferProgress::Clock;

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;

class TransferProgressTest : public ::testing::Test {
 protected:
  // 100 KiB every 100 ms: 1000 KiB/s, for the given time from t.
  void Steady(Clock::duration length) {
    for (const Clock::time_point end = now + length; now < end;) {
      now += 100ms;
      done += 100 * kKiB;
      progress.Update(done, now);
    }
  }

  const Clock::time_point t0 = Clock::time_point() + 1000h;
  Clock::time_point now = t0;
  std::int64_t done = 0;
  TTransferProgress progress;
};

TEST_F(TransferProgressTest, SpeedAndTimeLeftOnASteadyLineWithAStall) {
  progress.Start(30 * 1000 * kKiB, now);
  EXPECT_EQ(progress.Line(now), "0 bytes of 29 MB");  // no speed yet, and no stall either

  Steady(1s);
  EXPECT_NEAR(progress.Speed(now), 1000.0 * kKiB, 1.0);
  // One second is no settled speed yet.
  EXPECT_FALSE(progress.TimeLeft(now).has_value());
  EXPECT_EQ(progress.Line(now), "1000 KB of 29 MB, 1000 KB/s");
  Steady(2s);
  ASSERT_TRUE(progress.TimeLeft(now).has_value());
  EXPECT_EQ(*progress.TimeLeft(now), 27s);
  EXPECT_EQ(progress.Line(now), "2.9 MB of 29 MB, 1000 KB/s, 27 s left");

  // A stall: the speed falls over the window, then shows as stalled, while
  // the time left stays as it was.
  EXPECT_NEAR(progress.Speed(now + 1s), 2.0 / 3 * 1000 * kKiB, 1.0);
  EXPECT_EQ(progress.Speed(now + 2s), 0);
  EXPECT_EQ(progress.TimeLeft(now + 2s), 27s);
  EXPECT_EQ(progress.Line(now + 10s), "2.9 MB of 29 MB, stalled, 27 s left");
  // A long one makes it unknown.
  EXPECT_FALSE(progress.TimeLeft(now + 15s).has_value());
  EXPECT_EQ(progress.Line(now + 15s), "2.9 MB of 29 MB, stalled");

  // Going again after a short stall: the time left never was unknown, and
  // follows the speed of the last window.
  now += 5s;
  Steady(500ms);
  ASSERT_TRUE(progress.TimeLeft(now).has_value());
  EXPECT_GT(*progress.TimeLeft(now), 27s);
  Steady(3s);
  EXPECT_NEAR(progress.Speed(now), 1000.0 * kKiB, 1.0);
  // 23,500 KiB left at 1000 KiB/s, rounded up.
  EXPECT_EQ(*progress.TimeLeft(now), 24s);
}

// Between the last bytes and the stall the speed falls; the time left moves
// with it but never becomes unknown.
TEST_F(TransferProgressTest, TheTimeLeftStaysKnownThroughAShortStall) {
  progress.Start(10 * 1000 * kKiB, now);
  Steady(3s);
  const std::optional<std::chrono::seconds> settled = progress.TimeLeft(now);
  ASSERT_TRUE(settled.has_value());
  for (Clock::duration pause = 0s; pause < TTransferProgress::kHoldTimeLeft; pause += 500ms)
    EXPECT_GE(progress.TimeLeft(now + pause).value_or(0s), *settled) << (pause / 1ms) << " ms into the stall";
}

TEST_F(TransferProgressTest, MoreThanAnnouncedAndTheSummary) {
  progress.Start(480 * kMiB, now);
  progress.Update(200 * kMiB, now + 30s);
  progress.Update(500 * kMiB, now + 62s);
  EXPECT_EQ(progress.BytesTotal(), 500 * kMiB);
  EXPECT_EQ(progress.TimeLeft(now + 62s), 0s);
  EXPECT_EQ(progress.Line(now + 62s).find("left"), std::string::npos);
  // From the start to the last byte, however long the pass goes on after it.
  EXPECT_EQ(progress.Summary(), "Downloaded 500 MB in 1 min 2 s");
  // A count that goes back is ignored.
  progress.Update(100, now + 63s);
  EXPECT_EQ(progress.BytesDone(), 500 * kMiB);
}

TEST(ByteUnitsTest, Texts) {
  const std::pair<std::int64_t, const char*> counts[] = {
      {0, "0 bytes"},         {1023, "1023 bytes"},    {1024, "1.0 KB"},        {2560, "2.5 KB"},
      {10 * kKiB, "10 KB"},   {kMiB - 1, "1.0 MB"},    {480 * kMiB, "480 MB"},  {5 * kMiB / 2 * kKiB, "2.5 GB"},
      {kMiB * kMiB * 3, "3.0 TB"}};
  for (const auto& [bytes, text] : counts) EXPECT_EQ(ByteCountText(bytes), text) << bytes;
  const std::pair<std::chrono::seconds, const char*> durations[] = {
      {0s, "0 s"}, {59s, "59 s"}, {62s, "1 min 2 s"}, {3599s, "59 min 59 s"}, {3600s + 5min + 9s, "1 h 5 min"}};
  for (const auto& [duration, text] : durations) EXPECT_EQ(DurationText(duration), text) << duration.count();
}

TEST(ByteUnitsTest, Rates) {
  const std::pair<const char*, std::optional<std::int64_t>> rates[] = {
      {"2M", 2 * kMiB}, {"2m", 2 * kMiB}, {"500K", 500 * kKiB}, {"500k", 500 * kKiB}, {"65536", 65536},
      {"1", 1},         {"0", {}},        {"0M", {}},           {"", {}},            {"M", {}},
      {"2MB", {}},      {"2 M", {}},      {"-1", {}},           {"1.5M", {}},        {"2G", {}},
      {"99999999999999999999", {}},       {"1048577M", {}}};
  for (const auto& [text, rate] : rates) EXPECT_EQ(ParseByteRate(text), rate) << text;
}

}  // namespace
}  // namespace orv
