#include "support/CallQueue.h"

namespace orv {

void CallQueue::Synchronize(const std::function<void()>& call) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pending_ == nullptr; });
  pending_ = &call;
  done_ = false;
  error_ = nullptr;
  changed_.notify_all();
  changed_.wait(lock, [this] { return done_; });
  pending_ = nullptr;
  std::exception_ptr error = std::exchange(error_, nullptr);
  changed_.notify_all();
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

void CallQueue::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return (pending_ && !done_) || finished_; });
    if (pending_ && !done_) {
      const std::function<void()>& call = *pending_;
      lock.unlock();
      std::exception_ptr error;
      try {
        call();
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      error_ = error;
      done_ = true;
      changed_.notify_all();
    } else if (finished_) {
      return;
    }
  }
}

void CallQueue::Finish() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

}  // namespace orv
