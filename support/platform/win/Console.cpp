#include "support/platform/Console.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace orv::platform {

namespace {

std::atomic<void (*)(int)> stopHandler{nullptr};
std::atomic<bool> stopRequested{false};

// Ctrl-C, Ctrl-Break or the console window closing, on a thread of the
// system's; a second one ends the process at once.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (stopRequested) return FALSE;
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      signal = SIGINT;
      break;
    case CTRL_CLOSE_EVENT:
      signal = SIGTERM;
      break;
    default:
      return FALSE;
  }
  stopRequested = true;
  stopHandler.load()(signal);
  return TRUE;
}

}  // namespace

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
    return info.srWindow.Right - info.srWindow.Left + 1;
  return 80;
}

void CatchStopRequests(void (*onStop)(int signal)) {
  stopHandler = onStop;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// Windows raises neither.
void IgnoreWriteSignals() {}

}  // namespace orv::platform
