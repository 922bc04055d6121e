// Several transfers at once: each body whole and its own, a handler's
// failure ending its transfer alone, and a cancel ending every transfer
// under way, and every one still waiting, at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/FaultServer.h"
#include "fixtures/RandomBytes.h"
#include "fixtures/TempDir.h"
#include "support/platform/HttpTransfers.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::HttpTransfers;

// What the handlers saw, per request, guarded for the facility's threads.
struct Seen {
  // One mutex guards every map below, because the handlers of different requests can run on the
  // facility's threads at the same time.
  std::mutex mutex;
  std::condition_variable ended;
  std::map<int, std::string> bodies;
  std::map<int, long> statuses;
  // Keyed by request, so a second onEnded for the same key overwrites its entry and does not add
  // one. WaitForAll counts the entries of this map.
  std::map<int, HttpTransfers::Ending> endings;

  // The handlers are bound to one key. With failInBody set, onBody throws before it appends, so
  // that request's body never holds any bytes.
  HttpTransfers::Handlers For(int key, bool failInBody = false) {
    HttpTransfers::Handlers handlers;
    handlers.onOpened = [this, key](const HttpClient::Answer& answer) {
      const std::lock_guard lock(mutex);
      statuses[key] = answer.status;
    };
    handlers.onBody = [this, key, failInBody](const char* data, std::size_t size) {
      // The throw comes before the lock is taken, so the mutex is never held while the exception
      // leaves the handler.
      if (failInBody) throw std::runtime_error("refused by its handler");
      const std::lock_guard lock(mutex);
      bodies[key].append(data, size);
    };
    handlers.onEnded = [this, key](const HttpTransfers::Ending& ending) {
      const std::lock_guard lock(mutex);
      endings[key] = ending;
      // The ending is recorded under the lock before the notify, so a waiter that wakes sees the
      // new count.
      ended.notify_all();
    };
    return handlers;
  }
  // Returns false if the count is not reached within the time given. The predicate needs the exact
  // count of distinct keys.
  bool WaitForAll(std::size_t count, std::chrono::milliseconds within) {
    std::unique_lock lock(mutex);
    return ended.wait_for(lock, within, [&] { return endings.size() == count; });
  }
};

// Twenty files of different sizes are fetched four at a time. The handler of file 7 throws, and a
// 21st request asks for a path that does not exist.
TEST(HttpTransfersTest, ManyAtOnceEachWholeAndAFailingHandlerEndsOnlyItsOwn) {
  TempDir served;
  std::vector<std::string> files;
  for (int i = 0; i < 20; ++i) {
    // Each file has its own size, from 30000 to 49000 bytes, and its own seed, so a body cut short
    // or mixed with another file's bytes fails the comparison.
    files.push_back(Incompressible(30000 + 1000 * i, static_cast<std::uint32_t>(i + 1)));
    WriteFileBytes(served / ("f" + std::to_string(i)), files.back());
  }
  FaultServer server(served.path());
  Seen seen;
  {
    // The second argument, 4, is below the 21 requests, so most requests wait before they start.
    HttpTransfers transfers(HttpClient::Options{}, 4);
    for (int i = 0; i < 20; ++i) {
      HttpClient::Request request;
      request.url = server.Url("f" + std::to_string(i));
      transfers.Start(request, seen.For(i, i == 7));
    }
    HttpClient::Request missing;
    missing.url = server.Url("nothing-here");
    transfers.Start(missing, seen.For(20));
    ASSERT_TRUE(seen.WaitForAll(21, 30s));
  }
  for (int i = 0; i < 20; ++i) {
    if (i == 7) continue;
    EXPECT_EQ(seen.endings[i].outcome, HttpClient::Outcome::Complete) << i;
    EXPECT_EQ(seen.statuses[i], 200) << i;
    EXPECT_TRUE(seen.bodies[i] == files[i]) << "body " << i << " is not its file";
  }
  EXPECT_EQ(seen.endings[7].outcome, HttpClient::Outcome::Interrupted);
  EXPECT_EQ(seen.endings[7].error, "refused by its handler");
  EXPECT_EQ(seen.endings[20].outcome, HttpClient::Outcome::Complete) << "an error page is a body like any other";
  EXPECT_EQ(seen.statuses[20], 404);
}

// Six files, each stalling after 1000 bytes, are fetched three at a time. A single cancel must end
// all six within 200 ms.
TEST(HttpTransfersTest, ACancelEndsEveryTransferAndEveryWaitingRequestAtOnce) {
  TempDir served;
  for (int i = 0; i < 6; ++i) WriteFileBytes(served / ("f" + std::to_string(i)), Incompressible(50000));
  FaultServer server(served.path());
  std::atomic<bool> cancelled{false};
  HttpClient::Options options;
  options.cancelled = &cancelled;
  Seen seen;
  HttpTransfers transfers(options, 3);
  for (int i = 0; i < 6; ++i) {
    const std::string path = "f" + std::to_string(i);
    Fault stall;
    stall.kind = Fault::Kind::StallAfter;
    stall.bytes = 1000;
    server.SetFault(path, stall);
    HttpClient::Request request;
    request.url = server.Url(path);
    transfers.Start(request, seen.For(i));
  }
  // Three under way, each holding its first bytes; three waiting.
  for (const auto until = Clock::now() + 10s; Clock::now() < until; std::this_thread::sleep_for(5ms)) {
    const std::lock_guard lock(seen.mutex);
    if (seen.bodies.size() == 3) break;
  }
  const auto pressed = Clock::now();
  cancelled = true;
  ASSERT_TRUE(seen.WaitForAll(6, 5s));
  EXPECT_LT(Clock::now() - pressed, 200ms);
  int interrupted = 0;
  for (int i = 0; i < 6; ++i) {
    EXPECT_NE(seen.endings[i].outcome, HttpClient::Outcome::Complete) << i;
    if (seen.endings[i].outcome == HttpClient::Outcome::Interrupted) ++interrupted;
    EXPECT_LE(seen.bodies[i].size(), 1000u) << i;
  }
  // Only the three transfers that had started end as Interrupted. The three that were waiting end
  // with some other outcome that is not Complete.
  EXPECT_EQ(interrupted, 3);
}

}  // namespace
}  // namespace orv::test
