#include "support/CallQueue.h"

#include <utility>

namespace orv {

void CallQueue::Synchronize(const std::function<void()>& call) {
  std::unique_lock lock(mutex_);
  items_.push_back({call, true});
  waitedDone_ = false;
  changed_.notify_all();
  changed_.wait(lock, [this] { return waitedDone_; });
  std::exception_ptr error = std::exchange(waitedError_, nullptr);
  if (!error) error = std::exchange(postedError_, nullptr);
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

void CallQueue::Post(std::function<void()> call) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return items_.size() < kMaxWaiting; });
  if (std::exception_ptr error = std::exchange(postedError_, nullptr)) {
    lock.unlock();
    std::rethrow_exception(error);
  }
  items_.push_back({std::move(call), false});
  changed_.notify_all();
}

void CallQueue::Finish() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

void CallQueue::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !items_.empty() || finished_; });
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
  changed_.notify_all();
}

}  // namespace orv
