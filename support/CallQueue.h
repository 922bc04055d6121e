#pragma once
// Hands calls from a worker thread to an owner thread: one that serves them
// in Serve() (a command line, a test), or a window's thread, whose event
// loop is woken to run them. Calls run on the owner's thread in the order
// they were handed over. Synchronize waits for its call and throws again
// what it threw; Post returns at once with the call's values copied, unless
// the queue is full: then it waits for the owner, so no call is ever lost.
// An error of a posted call is thrown by the worker's next Post or
// Synchronize, and no call handed over after it runs until then.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

namespace orv {

class CallQueue {
 public:
  // Raised on the worker when the owner's event loop can no longer be woken.

  // For an owner served by Serve().
  CallQueue() = default;
  // For an owner with an event loop: wake is called on the worker when
  // calls wait and the loop has not been woken for them yet; it must make
  // the loop call RunWaiting() soon (a single message, however many calls
  // wait), and returns false when the loop is gone.
  explicit CallQueue(std::function<bool()> wake) : wake_(std::move(wake)) {}

  // Worker side.
  void Synchronize(const std::function<void()>& call);
  void Post(std::function<void()> call);
  // Lets Serve() return once every call handed over has run.
  void Finish();

  // Owner side: runs handed-over calls until Finish() has been called.
  // onIdle, when given, runs on the owner's thread each time no call has
  // come for idleInterval (a display that must move on by itself); it must
  // not throw.
  void Serve(const std::function<void()>& onIdle = {},
             std::chrono::milliseconds idleInterval = std::chrono::seconds(1));
  // Owner side, from the event loop after a wake: runs the calls waiting
  // now; calls that come meanwhile get a wake of their own, so the loop
  // goes on drawing between bursts.
  void RunWaiting();

 private:
  struct Item {
    std::function<void()> call;
    bool waitedFor;
  };
  // Posting stalls beyond this many waiting calls, so a slow owner cannot
  // make the queue grow without bound.
  static constexpr std::size_t kMaxWaiting = 4096;
  // Posted calls come in bursts (a status per checked file): the owner,
  // woken by one, lets more gather for a moment, so the worker pays one
  // wake-up per burst rather than one per call.
  static constexpr std::size_t kGatherCount = 256;
  static constexpr std::chrono::milliseconds kGatherTime{5};

  void Run(Item item, std::unique_lock<std::mutex>& lock);
  // urgent: the worker waits for the owner, or the queue is to end.
  void WakeOwner(bool urgent);
  // Wakes an owner's event loop once for the calls waiting; false when the
  // loop is gone.
  bool WakeLoop(std::unique_lock<std::mutex>& lock);
  // Hands item over to the owner; raises an Exception when it cannot be reached.
  void Hand(Item item, std::unique_lock<std::mutex>& lock);
  void Gather(std::unique_lock<std::mutex>& lock);
  template <typename Predicate>
  void WaitAsWorker(std::unique_lock<std::mutex>& lock, Predicate ready);

  const std::function<bool()> wake_;
  bool loopWoken_ = false;  // a wake is on its way to the event loop
  std::mutex mutex_;
  std::condition_variable ownerWake_;
  std::condition_variable workerWake_;
  bool ownerSleeping_ = false;
  bool ownerGathering_ = false;
  bool workerSleeping_ = false;
  std::deque<Item> items_;
  std::exception_ptr postedError_;
  std::exception_ptr waitedError_;
  bool waitedDone_ = false;
  bool finished_ = false;
};

}  // namespace orv
