/*
 * Addresses go to the receiver function when one is set, and otherwise to the desktop's default
 * handler through QDesktopServices.
 */
#include "ui/qt/SystemBrowser.h"

#include <QtGui/QDesktopServices>

namespace orv {

namespace {

std::function<void(const QUrl&)>& Receiver() {
  static std::function<void(const QUrl&)> receiver;
  return receiver;
}

}  // namespace

void OpenInSystemBrowser(const QUrl& url) {
  if (Receiver()) {
    Receiver()(url);
    return;
  }
  QDesktopServices::openUrl(url);
}

void SetSystemBrowserReceiver(std::function<void(const QUrl&)> receiver) { Receiver() = std::move(receiver); }

}  // namespace orv
