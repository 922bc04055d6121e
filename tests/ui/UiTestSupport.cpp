/*
 * Helpers shared by the ui tests: a scoped collector of error-box messages, a rerun of one test
 * under another user and group id when running as root, the settings file path built from
 * $XDG_CONFIG_HOME, and reading a file with a bounded wait for a whole line.
 */
#include "UiTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QtTest/QTest>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "BuildSettings.h"
#include "ui/qt/ErrorBox.h"

namespace orv::test {

namespace fs = std::filesystem;

// The receiver captures this, so the destructor clears it before the object goes away; copying is
// deleted so that no second object depends on the same receiver.
ErrorBoxCapture::ErrorBoxCapture() {
  SetErrorBoxReceiver([this](const QString& message) { messages.push_back(message); });
}

ErrorBoxCapture::~ErrorBoxCapture() { SetErrorBoxReceiver({}); }

bool RanAsPlayer(const std::string& filter) {
  if (::geteuid() != 0) return false;
  const ShellResult run = RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                                     fs::read_symlink("/proc/self/exe").string() + "' --gtest_filter='" + filter +
                                     "' 2>&1");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
  return true;
}

fs::path SettingsFile() {
  return fs::path(std::getenv("XDG_CONFIG_HOME")) / (std::string(settings::ProductTitle) + ".conf");
}

// When the file cannot be opened, nothing is streamed and the result is empty, so a missing file
// reads the same as an empty one.
std::string ReadIfPresent(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string WaitForLine(const fs::path& path, int milliseconds) {
  // The wait's own result is discarded: after a timeout the caller still gets whatever the file
  // holds then, a partial line or nothing.
  static_cast<void>(QTest::qWaitFor([&path] { return ReadIfPresent(path).ends_with('\n'); }, milliseconds));
  return ReadIfPresent(path);
}

}  // namespace orv::test
