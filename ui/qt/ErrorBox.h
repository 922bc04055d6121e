#pragma once
// The standard error box: an error that escapes a window's handler is shown
// to the player, with the application's title as caption, and the program
// goes on.
#include <QtCore/QString>

#include <functional>

class QWidget;

namespace orv {

void ShowErrorBox(QWidget* parent, const QString& message);

// Runs a handler and shows whatever error escapes it.
void RunShowingErrors(QWidget* parent, const std::function<void()>& handler);

// Tests take the messages here instead of a modal box that nobody answers;
// an empty function brings the box back.
void SetErrorBoxReceiver(std::function<void(const QString&)> receiver);

}  // namespace orv
