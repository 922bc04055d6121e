#pragma once
// Runs a call on the thread of a Qt object while the calling thread waits,
// as a worker reaches its window.
#include <functional>

class QObject;

namespace orv {

// Called on another thread than the receiver's, whose event loop must run.
// An exception thrown by call is thrown again here.
void CallOnObjectThread(QObject& receiver, const std::function<void()>& call);

}  // namespace orv
