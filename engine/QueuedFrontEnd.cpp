#include "engine/QueuedFrontEnd.h"

#include <thread>

#include "engine/GetFilesThr.h"

namespace orv {

void TQueuedFrontEnd::RunPass(std::unique_ptr<GFilesThread> pass) {
  std::thread worker = GFilesThread::Start(std::move(pass), [this] { queue_.Finish(); });
  queue_.Serve([this] { Idle(); });
  worker.join();
}

}  // namespace orv
