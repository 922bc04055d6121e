#pragma once
// Why update passes failed, kept for the player and the operator's support:
// the status line says only "Update Failed", the log says which file and why.
// One line per cause, with the time, the newest 1 MiB of them, in
// <state folder>/<product title>/update.log
// (the state folder is $XDG_STATE_HOME, ~/.local/state by default; the
// local application data folder on Windows).
#include <QtCore/QString>

#include <string>

namespace orv {

class TFailureLog {
 public:
  explicit TFailureLog(const std::string& productTitle);

  // Best effort: a log that cannot be written must not stop an update.
  void Append(const std::string& time, const std::string& cause) const;

  const QString& Path() const { return path_; }

 private:
  QString path_;
};

}  // namespace orv
