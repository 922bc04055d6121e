#pragma once
// The way a pass's worker reaches the window's thread: a message posted to
// the window, and, for a waiting call, an event the worker waits on until
// the window has run it (as TThread.Synchronize does). Calls run in the
// order they were handed over.
#include <windows.h>

#include <exception>
#include <functional>

namespace orv::win {

class TThreadCalls {
 public:
  static constexpr UINT kWaitingCall = WM_APP + 1;
  static constexpr UINT kPostedCall = WM_APP + 2;

  explicit TThreadCalls(HWND window) : window_(window) {}

  // On the worker: runs call on the window's thread and returns when it has
  // finished; what it throws is thrown here, and so is what a posted call
  // threw before it.
  void Synchronize(const std::function<void()>& call);
  // On the worker: queues call for the window's thread and returns at once.
  void Post(std::function<void()> call);

  // On the window's thread, from its window procedure: runs the call a
  // message of ours carries; false for any other message.
  bool Run(UINT message, LPARAM lParam);

 private:
  HWND window_;
  std::exception_ptr postedError_;  // written on the window's thread, read while the worker waits
};

}  // namespace orv::win
