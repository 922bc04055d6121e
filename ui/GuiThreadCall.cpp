/*
 * Moves calls onto a Qt object's thread with invokeMethod, catching what they throw there and
 * carrying it back as an exception_ptr. CallOnObjectThread blocks and rethrows. PostToObjectThread
 * only queues the call and keeps the first failure for later.
 */
#include "ui/GuiThreadCall.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>

#include <exception>

#include "support/Exception.h"

namespace orv {

void CallOnObjectThread(QObject& receiver, const std::function<void()>& call) {
  // Written on the receiver's thread and read here only after the blocking call has returned.
  std::exception_ptr error;
  const bool delivered = QMetaObject::invokeMethod(
      &receiver,
      [&call, &error] {
        try {
          call();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  // invokeMethod returns false when the call could not be delivered.
  if (!delivered) throw Exception("The launcher window no longer takes the update's reports");
  if (error) std::rethrow_exception(error);
}

void PostToObjectThread(QObject& receiver, std::function<void()> call, std::exception_ptr& error) {
  QMetaObject::invokeMethod(
      &receiver,
      [call = std::move(call), &error] {
        try {
          call();
        } catch (...) {
          // Only the first failure is kept; later ones are dropped until the caller clears error.
          if (!error) error = std::current_exception();
        }
      },
      Qt::QueuedConnection);
}

}  // namespace orv
