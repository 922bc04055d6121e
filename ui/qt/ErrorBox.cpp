#include "ui/qt/ErrorBox.h"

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
  // The message may name a server or a file: its text is never read as markup.
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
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
