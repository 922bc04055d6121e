#pragma once
// Runs a call on the thread of a Qt object, as a worker reaches its window:
// waiting for it, or queued without waiting.
#include <exception>
#include <functional>

class QObject;

namespace orv {

// Called on another thread than the receiver's, whose event loop must run.
// An exception thrown by call is thrown again here.
void CallOnObjectThread(QObject& receiver, const std::function<void()>& call);

// Queues call for the receiver's thread, after every call handed over
// before it, and returns at once. What it throws is kept in error (written
// on the receiver's thread) for the caller's next waiting call to raise.
// Calls still queued when the receiver goes away are dropped.
void PostToObjectThread(QObject& receiver, std::function<void()> call, std::exception_ptr& error);

}  // namespace orv
