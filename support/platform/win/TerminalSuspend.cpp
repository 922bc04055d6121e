#include "support/platform/TerminalSuspend.h"

#include <atomic>

namespace orv::platform {

namespace {

// The one object's: Windows has no Ctrl-Z for a program, so only Close ends the wait.
std::atomic<bool> closed{false};

}  // namespace

TTerminalSuspend::TTerminalSuspend() { closed = false; }

TTerminalSuspend::~TTerminalSuspend() = default;

TTerminalSuspend::TEvent TTerminalSuspend::Wait() {
  closed.wait(false);
  return TEvent::Closed;
}

void TTerminalSuspend::Close() {
  closed = true;
  closed.notify_all();
}

bool TTerminalSuspend::ContinuePending() const { return false; }

void TTerminalSuspend::StopProcess() {}

}  // namespace orv::platform
