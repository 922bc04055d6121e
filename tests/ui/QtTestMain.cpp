// Runs the GoogleTest cases of a ui test executable inside a QApplication,
// with the per-user folders (settings, state, desktop) in a temporary home so
// that no test touches the real ones.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <cstdlib>

#include "fixtures/TempDir.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifdef ORV_TEST_PLATFORM
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", ORV_TEST_PLATFORM);
#endif
  const orv::test::TempDir home;
  const auto use = [&home](const char* variable, const char* folder) {
    const std::string path = (home / folder).string();
    setenv(variable, path.c_str(), 1);
  };
  use("HOME", "");
  use("XDG_CONFIG_HOME", ".config");
  use("XDG_STATE_HOME", ".local/state");
  use("XDG_DATA_HOME", ".local/share");
  use("XDG_CACHE_HOME", ".cache");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
