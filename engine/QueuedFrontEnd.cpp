/*
 * Starts the pass on a worker thread and serves its window calls here until its end callback
 * stores the outcome and finishes the queue.
 */
#include "engine/QueuedFrontEnd.h"

#include <thread>

#include "engine/GetFilesThr.h"

namespace orv {

TPassOutcome TQueuedFrontEnd::RunPass(std::unique_ptr<GFilesThread> pass) {
  TPassOutcome outcome;
  std::thread worker = GFilesThread::Start(std::move(pass), [this, &outcome](const TPassOutcome& ended) {
    outcome = ended;
    queue_.Finish();
  });
  queue_.Serve([this] { Idle(); });
  worker.join();
  return outcome;
}

}  // namespace orv
