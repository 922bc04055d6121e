#pragma once
// What the Windows window tests share: COM on the test's thread, the
// thread's messages served while a test waits, the error box's messages,
// and a clean per-user registry key.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <objbase.h>

#include <functional>
#include <string>
#include <vector>

namespace orv::win {
class TFMain;
}

namespace orv::test {

class ComApartment {
 public:
  ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() { CoUninitialize(); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

// Serves the thread's messages (through the window's own loop step when
// one is given) until done() holds or the time is up; returns done().
bool PumpUntil(const std::function<bool()>& done, int milliseconds, win::TFMain* window = nullptr);

// Collects what would go into the standard error box while it lives.
class ErrorBoxCapture {
 public:
  ErrorBoxCapture();
  ~ErrorBoxCapture();
  ErrorBoxCapture(const ErrorBoxCapture&) = delete;
  ErrorBoxCapture& operator=(const ErrorBoxCapture&) = delete;

  std::vector<std::string> messages;
};

// The player's choices that every game folder shares (Backup and
// SpeedLimit under HKEY_CURRENT_USER\Software\<product title>\Updater),
// removed when made and when it goes away. The revisions are each test's
// own, as each has its own game folder, and the command line's tests that
// run meanwhile keep theirs.
class CleanPlayerChoices {
 public:
  explicit CleanPlayerChoices(const std::string& productTitle);
  ~CleanPlayerChoices();
  CleanPlayerChoices(const CleanPlayerChoices&) = delete;
  CleanPlayerChoices& operator=(const CleanPlayerChoices&) = delete;

 private:
  void Remove() const;

  std::wstring key_;
};

}  // namespace orv::test
