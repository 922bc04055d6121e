#include "support/platform/TerminalSuspend.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "i18n/Texts.h"

namespace orv::platform {

namespace {

constexpr char kSuspend = 'z';
constexpr char kContinue = 'c';
constexpr char kClosed = 'x';

// Where the handler writes; -1 while no object catches the signals.
std::atomic<int> eventPipe{-1};
// Every continue caught, counted before its event is written, so that one
// still on its way through the pipe is seen as well.
std::atomic<unsigned> continuesCaught{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "counted in a signal handler");

extern "C" void OnSuspendSignal(int signal) {
  const int saved = errno;
  if (signal == SIGCONT) ++continuesCaught;
  const char event = signal == SIGTSTP ? kSuspend : kContinue;
  const int fd = eventPipe.load();
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t written = write(fd, &event, 1);
  }
  errno = saved;
}

void Catch(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTSTP, SIGCONT}) sigaction(signal, &action, nullptr);
}

}  // namespace

TTerminalSuspend::TTerminalSuspend() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0)
    throw std::runtime_error(Tr("Cannot catch Ctrl-Z: {reason}", {{"reason", std::strerror(errno)}}));
  readEnd_ = ends[0];
  writeEnd_ = ends[1];
  eventPipe = writeEnd_;
  continuesCaught = 0;
  Catch(OnSuspendSignal);
}

TTerminalSuspend::~TTerminalSuspend() {
  Catch(SIG_DFL);
  eventPipe = -1;
  close(readEnd_);
  close(writeEnd_);
}

TTerminalSuspend::TEvent TTerminalSuspend::Wait() {
  for (;;) {
    char event = kClosed;
    const ssize_t count = read(readEnd_, &event, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count != 1 || event == kClosed) return TEvent::Closed;
    if (event == kSuspend) return TEvent::Suspend;
    ++continuesWaited_;
    return TEvent::Continue;
  }
}

void TTerminalSuspend::Close() {
  [[maybe_unused]] const ssize_t written = write(writeEnd_, &kClosed, 1);
}

bool TTerminalSuspend::ContinuePending() const { return continuesCaught != continuesWaited_; }

// SIGSTOP, not SIGTSTP again: the system drops a SIGTSTP to a process group
// that no shell waits for, and the caller has already paused for a stop.
// A continue that comes in the instant between the look and the stop finds
// the process running and cannot undo the stop; every one before it does.
void TTerminalSuspend::StopProcess() {
  if (!ContinuePending()) raise(SIGSTOP);
}

}  // namespace orv::platform
