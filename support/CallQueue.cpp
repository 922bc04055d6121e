/*
 * One mutex guards all the state. The worker waits on workerWake_ and the owner on ownerWake_, and
 * each side notifies the other only when its sleeping or gathering flag shows it waits. Items go
 * to the back of items_. The owner takes them from the front, either in Serve or in RunWaiting
 * after wake_ has made the event loop call it. Run executes each call outside the lock and stores
 * its error, which Synchronize and Post raise on the worker.
 */
#include "support/CallQueue.h"

#include <utility>

#include "i18n/Texts.h"
#include "support/Exception.h"

namespace orv {

void CallQueue::Synchronize(const std::function<void()>& call) {
  std::unique_lock lock(mutex_);
  // Reset first, or the flag of an earlier Synchronize would end this wait at once.
  waitedDone_ = false;
  Hand({call, true}, lock);
  WaitAsWorker(lock, [this] { return waitedDone_; });
  std::exception_ptr error = std::exchange(waitedError_, nullptr);
  // After an earlier posted call failed, Run skipped this call, so that error is the one raised.
  if (!error) error = std::exchange(postedError_, nullptr);
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

void CallQueue::Post(std::function<void()> call) {
  std::unique_lock lock(mutex_);
  WaitAsWorker(lock, [this] { return items_.size() < kMaxWaiting; });
  if (std::exception_ptr error = std::exchange(postedError_, nullptr)) {
    lock.unlock();
    std::rethrow_exception(error);
  }
  Hand({std::move(call), false}, lock);
}

void CallQueue::Hand(Item item, std::unique_lock<std::mutex>& lock) {
  const bool waitedFor = item.waitedFor;
  items_.push_back(std::move(item));
  if (!wake_) {
    WakeOwner(waitedFor || items_.size() >= kGatherCount);
  } else if (!loopWoken_ && !WakeLoop(lock)) {
    // Nothing will ever run it: the worker learns now rather than waiting.
    items_.pop_back();
    throw Exception(Tr("The window that shows this work has closed"));
  }
}

bool CallQueue::WakeLoop(std::unique_lock<std::mutex>& lock) {
  // Set before unlocking, so a Hand meanwhile sends no second wake.
  loopWoken_ = true;
  lock.unlock();
  const bool woken = wake_();
  lock.lock();
  if (!woken) loopWoken_ = false;
  return woken;
}

void CallQueue::RunWaiting() {
  std::unique_lock lock(mutex_);
  loopWoken_ = false;
  // Only the calls present now run. Later ones ask for a wake of their own.
  for (std::size_t count = items_.size(); count > 0 && !items_.empty(); --count) {
    Item item = std::move(items_.front());
    items_.pop_front();
    Run(std::move(item), lock);
  }
  if (!items_.empty() && !loopWoken_) WakeLoop(lock);
}

void CallQueue::Finish() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  WakeOwner(true);
}

// Each side is woken only while it sleeps: most calls are posted into a
// queue the owner is already working through, and need no system call.
void CallQueue::WakeOwner(bool urgent) {
  if (ownerSleeping_ || (ownerGathering_ && urgent)) ownerWake_.notify_one();
}

void CallQueue::Gather(std::unique_lock<std::mutex>& lock) {
  ownerGathering_ = true;
  ownerWake_.wait_for(lock, kGatherTime, [this] {
    // items_ is not empty here: Gather runs only after a call came, and only the owner removes
    // calls.
    return finished_ || items_.size() >= kGatherCount || items_.back().waitedFor;
  });
  ownerGathering_ = false;
}

template <typename Predicate>
void CallQueue::WaitAsWorker(std::unique_lock<std::mutex>& lock, Predicate ready) {
  while (!ready()) {
    workerSleeping_ = true;
    workerWake_.wait(lock);
    workerSleeping_ = false;
  }
}

void CallQueue::Serve(const std::function<void()>& onIdle, std::chrono::milliseconds idleInterval) {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (items_.empty() && !finished_) {
      ownerSleeping_ = true;
      // Without onIdle the wait has no timeout and never counts as idle.
      const bool idle = onIdle ? ownerWake_.wait_for(lock, idleInterval) == std::cv_status::timeout
                               : (ownerWake_.wait(lock), false);
      ownerSleeping_ = false;
      if (!items_.empty()) {
        Gather(lock);
      } else if (idle && !finished_) {
        lock.unlock();
        onIdle();
        lock.lock();
      }
    }
    // Calls handed over before Finish still run before Serve returns.
    if (items_.empty()) return;
    Item item = std::move(items_.front());
    items_.pop_front();
    Run(std::move(item), lock);
  }
}

void CallQueue::Run(Item item, std::unique_lock<std::mutex>& lock) {
  std::exception_ptr error;
  // After a failed call nothing more runs until the worker has learnt of it,
  // as if the worker had stopped right there.
  if (!postedError_) {
    lock.unlock();
    try {
      item.call();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
  }
  if (item.waitedFor) {
    waitedError_ = error;
    waitedDone_ = true;
  } else if (error && !postedError_) {
    postedError_ = error;
  }
  if (workerSleeping_) workerWake_.notify_one();
}

}  // namespace orv
