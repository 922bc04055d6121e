#pragma once
// Pause, go on and stop for work that holds transfers open, asked from any
// thread or from a signal handler: every call that asks only stores to
// lock-free atomics. Transfers watch Halted() as their cancel flag, so a
// pause closes them as a cancel would; the work itself tells a pause from a
// cancel, waits out the pause and asks again for what was cut.
#include <atomic>
#include <cstdint>

namespace orv {

class TTransferSwitch {
 public:
  // True while paused or cancelled: what transfers watch to end at once.
  const std::atomic<bool>& Halted() const { return halted_; }
  // True once cancelled: what work that is no transfer watches to stop.
  const std::atomic<bool>& CancelFlag() const { return cancelled_; }

  void Pause();
  void Resume();
  void Cancel();
  bool Paused() const { return paused_; }
  // How many pauses there have been: a transfer that ended while one came
  // and went was cut by it.
  unsigned Pauses() const { return pauses_; }
  bool Cancelled() const { return cancelled_; }

  // Returns once the pause is over or the work is cancelled. Polls, so a
  // signal handler may end the pause.
  void WaitWhilePaused() const;

  // The work counts the transfers it holds open, so that whoever paused it
  // can tell when they have closed.
  void TransferOpened() { ++openTransfers_; }
  void TransferClosed() { --openTransfers_; }
  bool TransfersClosed() const { return openTransfers_ == 0; }

  // The download speed limit in bytes per second, 0 for none, read by
  // transfers while they run.
  void SetSpeedLimit(std::int64_t bytesPerSecond) { speedLimit_ = bytesPerSecond; }
  const std::atomic<std::int64_t>& SpeedLimit() const { return speedLimit_; }

 private:
  std::atomic<bool> halted_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<unsigned> pauses_{0};
  std::atomic<int> openTransfers_{0};
  std::atomic<std::int64_t> speedLimit_{0};

  static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
                "a signal handler may set the switch");
};

}  // namespace orv
