/*
 * Builds the failure log's path once, from the per-user state folder and the product title. Each
 * Append hands that path to FailureLogFile.
 */
#include "ui/FailureLog.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include "ui/behaviour/FailureLogFile.h"

namespace orv {

namespace {

QString StateFolder() {
#ifdef Q_OS_WIN
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
  const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
  // An empty XDG_STATE_HOME counts as unset.
  if (!xdg.isEmpty()) return xdg;
  return QDir::homePath() + "/.local/state";
#endif
}

}  // namespace

TFailureLog::TFailureLog(const std::string& productTitle)
    : path_(StateFolder() + "/" + QString::fromStdString(productTitle) + "/update.log") {}

void TFailureLog::Append(const std::string& time, const std::string& cause) const {
  FailureLogFile(std::filesystem::path(path_.toStdU16String())).Append(time, cause);
}

}  // namespace orv
