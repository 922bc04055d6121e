#include "cli/SuspendWatch.h"

#include <chrono>

#include "cli/ConsoleFrontEnd.h"

namespace orv {

namespace {

// A transfer closes within a fraction of a second of the pause; one that
// does not is not waited for longer than this before the stop.
constexpr auto kCloseWait = std::chrono::seconds(2);
constexpr auto kClosePoll = std::chrono::milliseconds(10);

}  // namespace

TSuspendWatch::TSuspendWatch(TTransferSwitch& control, ConsoleFrontEnd& frontEnd)
    : control_(control), frontEnd_(frontEnd), watcher_([this] { Watch(); }) {}

TSuspendWatch::~TSuspendWatch() {
  suspend_.Close();
  watcher_.join();
}

void TSuspendWatch::Watch() {
  for (;;) {
    switch (suspend_.Wait()) {
      case platform::TTerminalSuspend::TEvent::Suspend:
        Suspend();
        break;
      case platform::TTerminalSuspend::TEvent::Continue:
        frontEnd_.ShowPaused(false);
        control_.Resume();
        break;
      case platform::TTerminalSuspend::TEvent::Closed:
        return;
    }
  }
}

// A continue that comes while the transfers close takes the stop back: the
// process is not stopped, and its event, still to be waited for, resumes.
void TSuspendWatch::Suspend() {
  control_.Pause();
  const auto until = std::chrono::steady_clock::now() + kCloseWait;
  while (!control_.TransfersClosed() && !suspend_.ContinuePending() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(kClosePoll);
  frontEnd_.ShowPaused(true);
  suspend_.StopProcess();
}

}  // namespace orv
