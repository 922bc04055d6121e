/*
 * Shared helpers for the window tests: a time-bounded message pump, a capture that diverts error
 * box messages into a vector while it lives, and a guard that deletes the player's Backup and
 * SpeedLimit registry values both when it is made and when it is destroyed.
 */
#include "WinTestSupport.h"

#include "support/platform/win/WideText.h"
#include "ui/win/ErrorBox.h"
#include "ui/win/UnitMain.h"

namespace orv::test {

bool PumpUntil(const std::function<bool()>& done, int milliseconds, win::TFMain* window) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  // done() is checked before each wait of at most 20 ms, so the pump can run past its time by one
  // wait and one drain.
  while (!done()) {
    if (GetTickCount64() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // WM_QUIT is dropped so that the pump keeps going.
      if (message.message == WM_QUIT) continue;  // a closed window's; the test goes on
      // The given window's own loop step is used only while that window still exists; otherwise
      // the message is translated and dispatched as usual.
      if (window && IsWindow(window->Handle())) {
        window->ProcessMessage(message);
      } else {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
  }
  return true;
}

ErrorBoxCapture::ErrorBoxCapture() {
  win::SetErrorBoxReceiver([this](const std::string& message) { messages.push_back(message); });
}

ErrorBoxCapture::~ErrorBoxCapture() { win::SetErrorBoxReceiver({}); }

CleanPlayerChoices::CleanPlayerChoices(const std::string& productTitle)
    : key_(L"Software\\" + platform::Widen(productTitle) + L"\\Updater") {
  Remove();
}

CleanPlayerChoices::~CleanPlayerChoices() { Remove(); }

void CleanPlayerChoices::Remove() const {
  // Deleting a value that is missing just fails, and the result is ignored.
  for (const wchar_t* value : {L"Backup", L"SpeedLimit"}) RegDeleteKeyValueW(HKEY_CURRENT_USER, key_.c_str(), value);
}

}  // namespace orv::test
