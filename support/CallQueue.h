#pragma once
// A blocking hand-off from a worker thread to an owner thread that has no
// event loop of its own (a command line, a test): the worker's call runs on
// the owner's thread while the worker waits, and an exception thrown by the
// call is rethrown in the worker.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

namespace orv {

class CallQueue {
 public:
  // Worker side: runs call on the owner's thread and waits for it.
  void Synchronize(const std::function<void()>& call);

  // Owner side: runs handed-off calls until Finish() has been called.
  void Serve();
  // Worker side: lets Serve() return once no call is pending.
  void Finish();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* pending_ = nullptr;
  std::exception_ptr error_;
  bool done_ = false;   // the pending call has run
  bool finished_ = false;
};

}  // namespace orv
