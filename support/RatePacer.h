#pragma once
// A download speed limit for a transfer loop of our own: after each read,
// how long to wait so that the bytes so far take at least as long as the
// limit allows. The clock is handed in.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace orv {

class TRatePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // bytesPerSecond 0: no limit.
  TRatePacer(std::int64_t bytesPerSecond, Clock::time_point start);

  // bytes more have arrived by now: how long to wait before reading on.
  Clock::duration Received(std::size_t bytes, Clock::time_point now);
  // A new limit from now on: the bytes before it are paced no more.
  void SetLimit(std::int64_t bytesPerSecond, Clock::time_point now);
  std::int64_t Limit() const { return bytesPerSecond_; }
  // The largest read to ask for: small enough under a low limit that one
  // read's wait stays well within a second.
  std::size_t ReadSize(std::size_t largest) const;

 private:
  std::int64_t bytesPerSecond_;
  Clock::time_point start_;
  std::int64_t received_ = 0;
};

}  // namespace orv
