#pragma once
// A front end without an event loop of its own (the command line, a test):
// the pass runs on a worker thread while the calling thread serves its
// window calls until the pass has ended.
#include <functional>
#include <memory>

#include "engine/PassFrontEnd.h"
#include "engine/PassOutcome.h"
#include "support/CallQueue.h"

namespace orv {

class GFilesThread;

class TQueuedFrontEnd : public PassFrontEnd {
 public:
  void Synchronize(const std::function<void()>& call) override { queue_.Synchronize(call); }
  void Post(std::function<void()> call) override { queue_.Post(std::move(call)); }

  // Runs the pass on its own thread and returns its outcome once it has
  // ended, every window call of it having run on this thread.
  TPassOutcome RunPass(std::unique_ptr<GFilesThread> pass);

 protected:
  // Runs on this thread when no window call has come for a second.
  virtual void Idle() {}

 private:
  CallQueue queue_;
};

}  // namespace orv
