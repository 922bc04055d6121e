// The window's settings are Qt's own file of the product title: the very
// file the command line keeps the revisions in.
#include <gtest/gtest.h>

#include <QtCore/QSettings>

#include <filesystem>

#include "BuildSettings.h"
#include "UiTestSupport.h"
#include "support/RevisionStore.h"

namespace orv::test {
namespace {

TEST(RevisionSettingsFileTest, WindowUsesTheCommandLinesFile) {
  const std::string title = settings::ProductTitle;
  const QSettings store(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(title));
  TempDir game;
  EXPECT_EQ(std::filesystem::path(store.fileName().toStdString()), SettingsFile());
  EXPECT_EQ(RevisionStore(title, game.path()).Location(), SettingsFile());
}

}  // namespace
}  // namespace orv::test
