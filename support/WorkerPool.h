#pragma once
// A few long-lived threads that run queued work in the order it came.
// Starting a thread costs more than unpacking a small file, so many short
// jobs share these instead of each taking a thread of its own.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orv {

class TWorkerPool {
 public:
  // workers 0: one per processor.
  explicit TWorkerPool(std::size_t workers = 0);
  // Runs what is queued still, then ends the threads.
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // The pool the whole program shares, started on first use.
  static TWorkerPool& Shared();

  std::size_t Workers() const { return threads_.size(); }
  // work must not throw; it runs on one of the pool's threads.
  void Submit(std::function<void()> work);

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> work_;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace orv
