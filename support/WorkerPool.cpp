/*
 * Each thread runs Serve and takes jobs one at a time off a shared queue under mutex_; the
 * destructor sets ending_ and wakes every thread.
 */
#include "support/WorkerPool.h"

#include <algorithm>

namespace orv {

TWorkerPool::TWorkerPool(std::size_t workers) {
  // hardware_concurrency may return 0, so at least one thread is started.
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Serve(); });
}

TWorkerPool::~TWorkerPool() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

TWorkerPool& TWorkerPool::Shared() {
  static TWorkerPool pool;
  return pool;
}

void TWorkerPool::Submit(std::function<void()> work) {
  {
    const std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  queued_.notify_one();
}

void TWorkerPool::Serve() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return ending_ || !work_.empty(); });
      // Returns only when the queue is empty, so when ending, every job still queued runs first.
      if (work_.empty()) return;
      work = std::move(work_.front());
      work_.pop_front();
    }
    // Runs outside the lock, so the other threads keep taking jobs meanwhile.
    work();
  }
}

}  // namespace orv
