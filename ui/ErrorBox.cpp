/*
 * Reports errors to the player: a message goes to the set receiver if there is one, otherwise to a
 * critical message box titled with the application's display name. RunShowingErrors sends any
 * std::exception thrown by its handler the same way.
 */
#include "ui/ErrorBox.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <exception>

namespace orv {

namespace {

std::function<void(const QString&)>& Receiver() {
  static std::function<void(const QString&)> receiver;
  return receiver;
}

}  // namespace

void ShowErrorBox(QWidget* parent, const QString& message) {
  if (Receiver()) {
    Receiver()(message);
    return;
  }
  QMessageBox::critical(parent, QApplication::applicationDisplayName(), message);
}

void RunShowingErrors(QWidget* parent, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowErrorBox(parent, QString::fromStdString(error.what()));
  }
}

void SetErrorBoxReceiver(std::function<void(const QString&)> receiver) { Receiver() = std::move(receiver); }

}  // namespace orv
