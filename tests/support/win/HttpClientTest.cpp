// The WinInet transport's own rules: a body shorter than its announced
// length is a cut, a stalled transfer ends when cancelled within a fraction
// of a second, and the status is told.
#include "support/platform/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fixtures/FaultServer.h"
#include "fixtures/TempDir.h"

namespace orv::test {
namespace {

using Clock = std::chrono::steady_clock;

// opened is set by the first callback that Get passes, and body collects every chunk from the
// second.
struct Fetched {
  HttpClient::Outcome outcome;
  std::string body;
  bool opened = false;
};

Fetched Get(HttpClient& http, const std::string& url) {
  Fetched fetched{};
  fetched.outcome = http.Get(url, [&] { fetched.opened = true; },
                             [&](const char* data, std::size_t size) { fetched.body.append(data, size); });
  return fetched;
}

class WindowsHttpClientTest : public ::testing::Test {
 protected:
  // The constructor body runs after both members are built, so the 5000-byte file is written after
  // the server starts but before any request.
  WindowsHttpClientTest() { WriteFileBytes(served / "file", std::string(5000, 'x')); }
  TempDir served;
  // Declared after served so that it is built from the folder's path only after the folder exists.
  FaultServer faults{served.path()};
};

TEST_F(WindowsHttpClientTest, ABodyShorterThanItsLengthIsACut) {
  // The server announces 5000 bytes but closes after 20, so the response is opened and then cut.
  faults.SetFault("file", Fault{Fault::Kind::CutAfter, 20, {}});
  HttpClient http;
  const Fetched cut = Get(http, faults.Url("file"));
  EXPECT_EQ(cut.outcome, HttpClient::Outcome::Interrupted);
  EXPECT_TRUE(cut.opened);
  EXPECT_EQ(cut.body.size(), 20u);
  EXPECT_NE(http.LastError().find("closed after 20 of 5000 bytes"), std::string::npos) << http.LastError();
  // The status is still 200, since the cut comes after the headers.
  EXPECT_EQ(http.LastStatus(), 200);

  // An empty Fault clears the fault, and the same client is reused to show that an interruption
  // leaves it usable.
  faults.SetFault("file", Fault{});
  const Fetched whole = Get(http, faults.Url("file"));
  EXPECT_EQ(whole.outcome, HttpClient::Outcome::Complete);
  EXPECT_EQ(whole.body, std::string(5000, 'x'));
}

TEST_F(WindowsHttpClientTest, ErrorPagesAreBodiesWithTheirStatusAndOnlyHttpIsFetched) {
  HttpClient http;
  const Fetched missing = Get(http, faults.Url("none"));
  // A 404 is no transport failure: its page is the body and the status tells the error.
  EXPECT_EQ(missing.outcome, HttpClient::Outcome::Complete);
  EXPECT_NE(missing.body.find("404"), std::string::npos);
  EXPECT_EQ(http.LastStatus(), 404);
  EXPECT_EQ(Get(http, "file:///C:/windows/win.ini").outcome, HttpClient::Outcome::BadUrl);
  // FreePort gives a port with nothing listening, so the connection fails before any response.
  EXPECT_EQ(Get(http, "http://127.0.0.1:" + std::to_string(FreePort()) + "/").outcome,
            HttpClient::Outcome::NotOpened);
}

TEST_F(WindowsHttpClientTest, AStalledTransferEndsSoonOnceCancelled) {
  faults.SetFault("file", Fault{Fault::Kind::Stall, 0, {}});
  std::atomic<bool> cancelled{false};
  HttpClient::Options options;
  options.cancelled = &cancelled;
  HttpClient http(options);
  std::thread canceller([&] {
    // The flag is set after 300 ms, while the server stalls before sending anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancelled = true;
  });
  const auto start = Clock::now();
  const Fetched stalled = Get(http, faults.Url("file"));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  canceller.join();
  // NotOpened, because no response was opened before the cancellation.
  EXPECT_EQ(stalled.outcome, HttpClient::Outcome::NotOpened);
  // The 1.5 s bound shows that the cancellation is noticed within a fraction of a second of the
  // 300 ms.
  EXPECT_LT(seconds, 1.5);
  EXPECT_EQ(http.LastError(), "the transfer was cancelled");
  // The cancelled flag stays set, so each later fetch on this client ends before it opens.
  EXPECT_EQ(Get(http, faults.Url("file")).outcome, HttpClient::Outcome::NotOpened) << "and every later one";
}

}  // namespace
}  // namespace orv::test
