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

std::string Wine(const fs::path& game) {
  const QString wine = QStandardPaths::findExecutable("wine");
  if (wine.isEmpty())
    throw Exception("The game " + game.string() +
                    " is a Windows program: install Wine (the package \"wine\") to start it from the launcher");
  return wine.toStdString();
}
#endif

}  // namespace

void StartGame(const std::string& gameExecutable) {
  const fs::path file = LocalFile(gameExecutable);
  // Checked here because a program that cannot be started is not reported
  // later, and the launcher would close with nothing started.
  if (!fs::is_regular_file(file))
    throw Exception("The game " + file.string() + " is missing: press Full Check to restore the game files");
  // The game runs in its own folder; the launcher stays in the game folder,
  // where its next pass works.
  const std::string folder = file.parent_path().string();
#ifndef Q_OS_WIN
  if (IsWindowsProgram(file)) {
    platform::SpawnDetached(Wine(file), {"wine", file.string()}, folder);
    return;
  }
#endif
  platform::SpawnDetached(file.string(), {file.string()}, folder);
}

}  // namespace orv
