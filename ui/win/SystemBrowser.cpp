#include "ui/win/SystemBrowser.h"

#include <windows.h>
// After <windows.h>, which it builds on.
#include <shellapi.h>

#include <utility>

#include "support/platform/win/WideText.h"

namespace orv::win {

namespace {

std::function<void(const std::string&)>& Receiver() {
  static std::function<void(const std::string&)> receiver;
  return receiver;
}

}  // namespace

void OpenInSystemBrowser(const std::string& url) {
  if (Receiver()) {
    Receiver()(url);
    return;
  }
  // Only http and https come here (the news navigation rule): the shell
  // hands them to the player's default browser.
  ShellExecuteW(nullptr, L"open", platform::Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void SetSystemBrowserReceiver(std::function<void(const std::string&)> receiver) { Receiver() = std::move(receiver); }

}  // namespace orv::win
