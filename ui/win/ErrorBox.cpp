/*
 * Keeps the caption and an optional receiver as function-local statics, so they exist on first use
 * from any file. ShowErrorBox hands a message to the receiver when one is set and otherwise shows
 * a modal error box.
 */
#include "ui/win/ErrorBox.h"

#include <exception>
#include <utility>

#include "support/platform/win/WideText.h"

namespace orv::win {

namespace {

std::string& Title() {
  static std::string title = "Mendwright";
  return title;
}

std::function<void(const std::string&)>& Receiver() {
  static std::function<void(const std::string&)> receiver;
  return receiver;
}

}  // namespace

void SetApplicationTitle(const std::string& title) { Title() = title; }
const std::string& ApplicationTitle() { return Title(); }

void ShowErrorBox(HWND parent, const std::string& message) {
  if (Receiver()) {
    Receiver()(message);
    return;
  }
  MessageBoxW(parent, platform::Widen(message).c_str(), platform::Widen(Title()).c_str(), MB_OK | MB_ICONERROR);
}

void RunShowingErrors(HWND parent, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowErrorBox(parent, error.what());
  }
}

void SetErrorBoxReceiver(std::function<void(const std::string&)> receiver) { Receiver() = std::move(receiver); }

}  // namespace orv::win
