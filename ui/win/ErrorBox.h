#pragma once
// The standard error box: an error that escapes a window's handler is shown
// to the player, with the application's title as caption, and the program
// goes on.
#include <windows.h>

#include <functional>
#include <string>

namespace orv::win {

void SetApplicationTitle(const std::string& title);
const std::string& ApplicationTitle();

void ShowErrorBox(HWND parent, const std::string& message);

// Runs a handler and shows whatever error escapes it.
void RunShowingErrors(HWND parent, const std::function<void()>& handler);

// Tests take the messages here instead of a modal box that nobody answers;
// an empty function brings the box back.
void SetErrorBoxReceiver(std::function<void(const std::string&)> receiver);

}  // namespace orv::win
