// The waits between tries of a transfer: a busy server's own wait within a
// bound, else a doubling span drawn at random from its upper half, all of
// them within a budget; and both transports tell the engine when a server
// is busy and how long it asks to be left alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>

#include "fixtures/FaultServer.h"
#include "fixtures/TempDir.h"
#include "support/Backoff.h"
#include "support/platform/HttpClient.h"
#include "support/platform/HttpTransfers.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;
using Duration = TBackoff::Duration;

TEST(BackoffTest, SpansDoubleUpToTheLongestAndEachWaitIsInItsUpperHalf) {
  TBackoff backoff(100ms, 1000ms, 1h, 1);
  for (const Duration span : {100ms, 200ms, 400ms, 800ms, 1000ms, 1000ms}) {
    const std::optional<Duration> wait = backoff.Next();
    ASSERT_TRUE(wait);
    EXPECT_GE(*wait, span / 2);
    EXPECT_LE(*wait, span);
  }
}

TEST(BackoffTest, AServersOwnWaitIsTakenWithinTheLongest) {
  const struct {
    std::int64_t asked;
    Duration low, high;
  } cases[] = {{2, 2000ms, 2050ms}, {0, 0ms, 50ms}, {3600, 60s, 60s}, {INT64_MAX, 60s, 60s}};
  for (const auto& c : cases) {
    TBackoff backoff(100ms, 60s, 1h, 2);
    const std::optional<Duration> wait = backoff.Next(c.asked);
    ASSERT_TRUE(wait) << c.asked;
    EXPECT_GE(*wait, c.low) << c.asked;
    EXPECT_LE(*wait, c.high) << c.asked;
  }
}

TEST(BackoffTest, NoWaitIsHandedOutPastTheBudget) {
  TBackoff backoff(100ms, 1000ms, 1000ms, 3);
  int waits = 0;
  while (backoff.Next()) ++waits;
  EXPECT_GE(waits, 2);
  EXPECT_LE(waits, 5);
  EXPECT_LE(backoff.Waited(), 1000ms);
  EXPECT_FALSE(backoff.Next(1)) << "the budget is spent for a server's own wait too";
}

// Clients turned away together come back at different times.
TEST(BackoffTest, ClientsTurnedAwayTogetherDoNotComeBackInStep) {
  std::set<Duration::rep> firstWaits;
  for (std::uint32_t seed = 1; seed <= 20; ++seed) firstWaits.insert(TBackoff(1000ms, 60s, 1h, seed).Next()->count());
  EXPECT_GT(firstWaits.size(), 10u);
}

TEST(BackoffTest, BusyStatusesAndAWaitCutShort) {
  for (const long status : {503L, 429L}) EXPECT_TRUE(BusyStatus(status)) << status;
  for (const long status : {0L, 200L, 404L, 500L, 502L}) EXPECT_FALSE(BusyStatus(status)) << status;
  const std::atomic<bool> stopped{true};
  EXPECT_FALSE(SleepUnless(1h, &stopped));
  EXPECT_TRUE(SleepUnless(1ms, nullptr));
}

// Both transports: the status and the server's own wait reach the caller.
TEST(BackoffTest, TheTransportsReportABusyServersWait) {
  TempDir served;
  FaultServer server(served.path());
  server.SetFault("busy", Fault{Fault::Kind::Busy, 0, {"17"}});
  HttpClient http;
  ASSERT_EQ(http.Get(server.Url("busy"), [] {}, [](const char*, std::size_t) {}), HttpClient::Outcome::Complete);
  EXPECT_EQ(http.LastStatus(), 503);
  EXPECT_EQ(http.LastAnswer().retryAfterSeconds, 17);

  std::atomic<long> status{0};
  std::atomic<std::int64_t> retryAfter{0};
  std::atomic<bool> ended{false};
  {
    platform::HttpTransfers transfers(HttpClient::Options{}, 2);
    platform::HttpTransfers::Handlers handlers;
    handlers.onOpened = [&](const HttpClient::Answer& answer) {
      status = answer.status;
      retryAfter = answer.retryAfterSeconds;
    };
    handlers.onBody = [](const char*, std::size_t) {};
    handlers.onEnded = [&](const platform::HttpTransfers::Ending&) { ended = true; };
    HttpClient::Request request;
    request.url = server.Url("busy");
    transfers.Start(request, std::move(handlers));
    while (!ended) std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(status, 503);
  EXPECT_EQ(retryAfter, 17);
}

}  // namespace
}  // namespace orv::test
