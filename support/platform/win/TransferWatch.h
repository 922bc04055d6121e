#pragma once
// Time rules for one HTTP transfer whose calls block: a connection must be
// made within the connect time-out, and from then on fewer than one byte a
// second over the stall time-out counts as a stall. When a rule is broken,
// the watch calls its cancel function from a thread of its own, which
// unblocks the transfer.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace orv::platform {

class TTransferWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts watching at once, under the connect rule.
  TTransferWatch(std::chrono::seconds connectTimeout, std::chrono::seconds stallTimeout,
                 std::function<void()> cancel);
  // Stops watching; the cancel function is not called afterwards.
  ~TTransferWatch();
  TTransferWatch(const TTransferWatch&) = delete;
  TTransferWatch& operator=(const TTransferWatch&) = delete;

  // A (new) connection is being made: the connect rule runs from now.
  void Connecting();
  // Connected, or the answer has come: the stall rule runs from now, with
  // no byte received yet.
  void Waiting();
  // Body bytes have arrived.
  void Received(std::size_t bytes);
  // Stops watching now; afterwards Reason() is final.
  void Stop();
  // Why the transfer was cancelled; empty when it was not.
  std::string Reason() const;

 private:
  struct TArrival {
    Clock::time_point time;
    std::uint64_t total;
  };
  void Watch();
  Clock::time_point Deadline() const;

  const std::chrono::seconds connectTimeout_;
  const std::chrono::seconds stallTimeout_;
  const std::function<void()> cancel_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool connecting_ = true;
  Clock::time_point connectStart_;
  // The reads that brought the last stallTimeout-seconds' worth of bytes,
  // oldest first, headed by the one before them.
  std::deque<TArrival> arrivals_;
  std::uint64_t total_ = 0;
  bool stopped_ = false;
  std::string reason_;
  std::thread thread_;
};

}  // namespace orv::platform
