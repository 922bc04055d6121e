#pragma once
// Small helpers shared by the ui tests.
#include <QtCore/QString>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/CurrentFolder.h"
#include "fixtures/TempDir.h"

namespace orv::test {

// Collects what would go into the standard error box while it lives.
class ErrorBoxCapture {
 public:
  ErrorBoxCapture();
  ~ErrorBoxCapture();
  ErrorBoxCapture(const ErrorBoxCapture&) = delete;
  ErrorBoxCapture& operator=(const ErrorBoxCapture&) = delete;

  std::vector<QString> messages;
};

// Root may change any file. A test about a file the player may not change
// calls this first: as root it runs the one test named by filter again as an
// unprivileged user, fails unless that run passed, and returns true, and the
// caller returns; as any other user it returns false and the caller goes on.
bool RanAsPlayer(const std::string& filter);

// The command line's and the window's settings file, under $XDG_CONFIG_HOME.
std::filesystem::path SettingsFile();
std::string ReadIfPresent(const std::filesystem::path& path);
// Waits (processing events), at most the time given, until the file holds a
// whole line, and returns what it holds then.
std::string WaitForLine(const std::filesystem::path& path, int milliseconds);

}  // namespace orv::test
