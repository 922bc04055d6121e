#include "UiTestSupport.h"

#include <QtTest/QTest>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "BuildSettings.h"
#include "ui/ErrorBox.h"

namespace orv::test {

namespace fs = std::filesystem;

CurrentFolder::CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }

CurrentFolder::~CurrentFolder() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

ErrorBoxCapture::ErrorBoxCapture() {
  SetErrorBoxReceiver([this](const QString& message) { messages.push_back(message); });
}

ErrorBoxCapture::~ErrorBoxCapture() { SetErrorBoxReceiver({}); }

fs::path SettingsFile() {
  return fs::path(std::getenv("XDG_CONFIG_HOME")) / (std::string(settings::ProductTitle) + ".conf");
}

std::string ReadIfPresent(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string WaitForLine(const fs::path& path, int milliseconds) {
  static_cast<void>(QTest::qWaitFor([&path] { return ReadIfPresent(path).ends_with('\n'); }, milliseconds));
  return ReadIfPresent(path);
}

}  // namespace orv::test
