#pragma once
// The time rules of one HTTP transfer: a connection must be made within the
// connect time-out, and from then on fewer than the floor's bytes a second
// over the stall time-out count as a stall. Says until when to wait for the next
// step, and why the transfer was given up once that time has passed.
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

namespace orv::platform {

class TTransferDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts under the connect rule, now.
  TTransferDeadline(std::chrono::seconds connectTimeout, std::chrono::seconds stallTimeout,
                    std::int64_t floorBytesPerSecond);

  // A (new) connection is being made: the connect rule runs from now.
  void Connecting();
  // Connected, or the answer has come: the stall rule runs from now, with
  // no byte received yet.
  void Waiting();
  // Body bytes have arrived.
  void Received(std::size_t bytes);

  // When the transfer is to be given up unless it moves on.
  Clock::time_point Deadline() const;
  // Why it was given up, once Deadline() has passed.
  std::string Reason() const;

 private:
  struct TArrival {
    Clock::time_point time;
    std::uint64_t total;
  };

  const std::chrono::seconds connectTimeout_;
  const std::chrono::seconds stallTimeout_;
  const std::int64_t floor_;
  // The bytes that must come within the stall time-out.
  const std::uint64_t window_;
  bool connecting_ = true;
  Clock::time_point connectStart_;
  // The reads that brought the last window_ bytes, oldest first, headed by
  // the one before them.
  std::deque<TArrival> arrivals_;
  std::uint64_t total_ = 0;
};

}  // namespace orv::platform
