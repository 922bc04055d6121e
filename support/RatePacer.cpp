/*
 * Turns a bytes-per-second limit into waits: the bytes received since start_ are due
 * received/limit seconds after it, and Received returns the time left until then, or zero when no
 * limit is set or the reads are already late.
 */
#include "support/RatePacer.h"

#include <algorithm>

namespace orv {

TRatePacer::TRatePacer(std::int64_t bytesPerSecond, Clock::time_point start)
    : bytesPerSecond_(bytesPerSecond), start_(start) {}

TRatePacer::Clock::duration TRatePacer::Received(std::size_t bytes, Clock::time_point now) {
  received_ += static_cast<std::int64_t>(bytes);
  if (bytesPerSecond_ <= 0) return Clock::duration::zero();
  // At 1000 B/s, 2500 bytes are due 2.5 s after start; 1 s in, the wait is 1.5 s.
  const auto due = start_ + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(static_cast<double>(received_) / bytesPerSecond_));
  return std::max(Clock::duration::zero(), due - now);
}

void TRatePacer::SetLimit(std::int64_t bytesPerSecond, Clock::time_point now) {
  if (bytesPerSecond == bytesPerSecond_) return;
  bytesPerSecond_ = bytesPerSecond;
  start_ = now;
  received_ = 0;
}

std::size_t TRatePacer::ReadSize(std::size_t largest) const {
  // At 2000 B/s a quarter second is 500 bytes, raised to 1024.
  if (bytesPerSecond_ <= 0) return largest;
  // A quarter of a second's worth, at least 1 KiB.
  return std::clamp<std::size_t>(static_cast<std::size_t>(bytesPerSecond_ / 4), 1024, largest);
}

}  // namespace orv
