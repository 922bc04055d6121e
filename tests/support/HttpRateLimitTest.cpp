// The download speed limit over a real transfer from a loopback nginx.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fixtures/NginxServer.h"
#include "fixtures/TempDir.h"
#include "support/platform/HttpClient.h"

namespace orv::test {
namespace {

// A 4 MiB body at a limit of 1 MiB per second should take about four seconds, and the rate is
// measured over the whole Get, connection setup included, so it must stay between 0.9 and 1.1 MiB
// per second.
TEST(HttpRateLimitTest, HoldsTheLimitWithinATenthOverAFewMegabytes) {
  constexpr std::int64_t kLimit = 1 << 20;
  constexpr std::size_t kSize = 4 << 20;
  TempDir root;
  WriteFileBytes(root / "big.bin", std::string(kSize, 'x'));
  NginxServer server(root.path());

  HttpClient::Options options;
  options.maxBytesPerSecond = kLimit;
  HttpClient client(options);
  std::size_t received = 0;
  const auto start = std::chrono::steady_clock::now();
  const HttpClient::Outcome outcome =
      client.Get(server.Url("big.bin"), [] {}, [&](const char*, std::size_t size) { received += size; });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  ASSERT_EQ(outcome, HttpClient::Outcome::Complete) << client.LastError();
  ASSERT_EQ(received, kSize);
  // Bytes over wall-clock seconds: for example, 4194304 bytes in 4.1 s gives about 1023000 bytes
  // per second, inside the tolerance of 104857.6 either side of 1048576.
  const double rate = static_cast<double>(received) / seconds;
  EXPECT_NEAR(rate, static_cast<double>(kLimit), 0.1 * kLimit) << received << " bytes in " << seconds << " s";
}

}  // namespace
}  // namespace orv::test
