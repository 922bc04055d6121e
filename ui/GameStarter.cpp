#include "ui/GameStarter.h"

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

#include <filesystem>

#include "support/Exception.h"
#include "support/Misc.h"
#include "support/platform/Process.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

fs::path LocalFile(const std::string& gameExecutable) {
  return fs::current_path() / ReplaceText(gameExecutable, "\\", "/");
}

#ifndef Q_OS_WIN
// Windows programs begin with the "MZ" of their DOS header.
bool IsWindowsProgram(const fs::path& file) {
  QFile program(QString::fromStdString(file.string()));
  return program.open(QIODevice::ReadOnly) && program.read(2) == "MZ";
}

void StartThroughWine(const fs::path& file) {
  const QString wine = QStandardPaths::findExecutable("wine");
  if (wine.isEmpty())
    throw Exception("The game " + file.string() +
                    " is a Windows program: install Wine (the package \"wine\") to start it from the launcher");
  fs::current_path(file.parent_path());
  platform::SpawnDetached(wine.toStdString(), {"wine", file.string()});
}
#endif

}  // namespace

void StartGame(const std::string& gameExecutable) {
  const fs::path file = LocalFile(gameExecutable);
  // Checked here because a program that cannot be started is not reported
  // later, and the launcher would close with nothing started.
  if (!fs::is_regular_file(file))
    throw Exception("The game " + file.string() + " is missing: press Full Check to restore the game files");
#ifndef Q_OS_WIN
  if (IsWindowsProgram(file)) {
    StartThroughWine(file);
    return;
  }
#endif
  StartProgram(gameExecutable);
}

}  // namespace orv
