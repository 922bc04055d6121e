#include "support/Backoff.h"

#include <algorithm>
#include <thread>

namespace orv {

namespace {

// How often a wait looks whether it is to be cut short.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

// Seeds that lie close together start far apart: the generator's first
// draws for them would be alike.
std::minstd_rand Generator(std::uint32_t seed) {
  std::seed_seq sequence{seed};
  return std::minstd_rand(sequence);
}

}  // namespace

bool BusyStatus(long status) { return status == 503 || status == 429; }

TBackoff::TBackoff(Duration first, Duration longest, Duration budget, std::uint32_t seed)
    : first_(std::max(first, Duration(1))),
      longest_(longest),
      budget_(budget),
      span_(first_),
      random_(Generator(seed)) {}

std::optional<TBackoff::Duration> TBackoff::Next(std::int64_t askedSeconds) {
  const auto draw = [&](Duration low, Duration high) {
    return Duration(std::uniform_int_distribution<Duration::rep>(low.count(), std::max(low, high).count())(random_));
  };
  Duration wait;
  if (askedSeconds >= 0) {
    // Bounded before it is counted: a server may ask for years.
    const Duration asked = std::chrono::seconds(std::min<std::int64_t>(askedSeconds, longest_.count() / 1000 + 1));
    wait = std::min(longest_, asked + draw(Duration(0), first_ / 2));
  } else {
    const Duration span = std::min(span_, longest_);
    wait = draw(span / 2, span);
    span_ = std::min(span_ * 2, longest_);
  }
  if (waited_ + wait > budget_) return std::nullopt;
  waited_ += wait;
  return wait;
}

bool SleepUnless(TBackoff::Duration wait, const std::atomic<bool>* stop) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
    if (stop && *stop) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kStopPoll));
  }
  return !(stop && *stop);
}

}  // namespace orv
