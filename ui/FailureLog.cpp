#include "ui/FailureLog.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace orv {

namespace {

QString StateFolder() {
#ifdef Q_OS_WIN
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
  const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
  if (!xdg.isEmpty()) return xdg;
  return QDir::homePath() + "/.local/state";
#endif
}

}  // namespace

TFailureLog::TFailureLog(const std::string& productTitle)
    : path_(StateFolder() + "/" + QString::fromStdString(productTitle) + "/update.log") {}

void TFailureLog::Append(const std::string& cause) const {
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QFile log(path_);
  if (!log.open(QIODevice::Append | QIODevice::Text)) return;
  const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + "  " + QString::fromStdString(cause) + "\n";
  log.write(line.toUtf8());
}

}  // namespace orv
