/*
 * Carries calls from a worker to the window's thread as posted messages. A waiting call sends a
 * record on the worker's stack, holding the call, an event and a slot for its exception. A posted
 * call sends a heap copy, whose ownership passes to the message. Run executes either kind and
 * catches what it throws.
 */
#include "ui/win/ThreadCalls.h"

#include <memory>
#include <utility>

#include "support/Exception.h"

namespace orv::win {

namespace {

struct TWaitingCall {
  const std::function<void()>* call;
  std::exception_ptr error;
  HANDLE done;
};

constexpr const char* kWindowGone = "The launcher window no longer takes the update's reports";

}  // namespace

void TThreadCalls::Synchronize(const std::function<void()>& call) {
  // Manual-reset and unsignalled. The worker blocks until Run signals, so the window thread may
  // point at this stack record.
  TWaitingCall waiting{&call, nullptr, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  if (!waiting.done) throw Exception(kWindowGone);
  const bool posted = PostMessageW(window_, kWaitingCall, 0, reinterpret_cast<LPARAM>(&waiting)) != FALSE;
  // When posting fails there is nothing to wait for, so the event is closed and the call reported
  // as failed.
  if (posted) WaitForSingleObject(waiting.done, INFINITE);
  CloseHandle(waiting.done);
  if (!posted) throw Exception(kWindowGone);
  if (waiting.error) std::rethrow_exception(waiting.error);
  // Every call posted before this one has run by now.
  if (std::exception_ptr error = std::exchange(postedError_, nullptr)) std::rethrow_exception(error);
}

void TThreadCalls::Post(std::function<void()> call) {
  auto queued = std::make_unique<std::function<void()>>(std::move(call));
  // Released only once the message is queued; if posting fails, the call is dropped and freed
  // here.
  if (PostMessageW(window_, kPostedCall, 0, reinterpret_cast<LPARAM>(queued.get()))) queued.release();
}

bool TThreadCalls::Run(UINT message, LPARAM lParam) {
  if (message == kWaitingCall) {
    auto* waiting = reinterpret_cast<TWaitingCall*>(lParam);
    try {
      (*waiting->call)();
    } catch (...) {
      waiting->error = std::current_exception();
    }
    SetEvent(waiting->done);
    return true;
  }
  if (message == kPostedCall) {
    const std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lParam));
    try {
      (*call)();
    } catch (...) {
      // Only the first error is kept until a Synchronize collects it; later ones are not recorded.
      if (!postedError_) postedError_ = std::current_exception();
    }
    return true;
  }
  return false;
}

}  // namespace orv::win
