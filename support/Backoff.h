#pragma once
// The waits between the tries of one transfer. Many clients turned away at
// once must not all come back at once: each wait is drawn at random, from
// the upper half of a span that doubles with every try, or, when a busy
// server said how long to stay away (Retry-After), that long and a little
// more. Every wait is bounded, and so are all of them together: a server
// that stays busy past that is given up on.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>

namespace orv {

// A server that answers this is busy, not broken: it is asked again later.
bool BusyStatus(long status);

// The longest one wait for a busy server, also when it asks for longer,
// and how long all the waits of one transfer may take by default.
inline constexpr std::chrono::milliseconds kLongestBusyWait = std::chrono::minutes(1);
inline constexpr std::chrono::milliseconds kDefaultBusyBound = std::chrono::minutes(5);
inline constexpr std::chrono::milliseconds kFirstRetryWait = std::chrono::seconds(1);

class TBackoff {
 public:
  using Duration = std::chrono::milliseconds;

  // first: the span of the first wait; longest: the bound of any one wait;
  // budget: the bound of all the waits together.
  TBackoff(Duration first, Duration longest, Duration budget, std::uint32_t seed = std::random_device{}());

  // The wait before the next try; nothing when it would take the waits past
  // the budget. askedSeconds: what the server asked for, < 0 for nothing.
  std::optional<Duration> Next(std::int64_t askedSeconds = -1);
  // The waits handed out so far.
  Duration Waited() const { return waited_; }

 private:
  const Duration first_;
  const Duration longest_;
  const Duration budget_;
  Duration span_;
  Duration waited_{0};
  std::minstd_rand random_;
};

// Sleeps for wait, or less when *stop turns true first (a null stop never
// does); false when it was cut short.
bool SleepUnless(TBackoff::Duration wait, const std::atomic<bool>* stop);

}  // namespace orv
