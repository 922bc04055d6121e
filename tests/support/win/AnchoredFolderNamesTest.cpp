// The game folder under Windows' own name rules: a device's name, however
// Windows spells it, is never made a file (Wine would make it one).
#include <gtest/gtest.h>

#include <string>

#include "fixtures/TempDir.h"
#include "support/Exception.h"
#include "support/platform/AnchoredFolder.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

TEST(WindowsAnchoredFolderTest, DeviceNamesAreRefusedHoweverTheyAreSpelt) {
  TempDir game;
  fs::create_directory(game / "data");
  platform::TAnchoredFolder folder(game.path());
  for (const std::string name : {"CON .txt", "NUL .dat", "COM\xC2\xB9.txt", "LPT\xC2\xB2.log", "CONIN$", "CONOUT$",
                                 "COM0", "LPT0", "data/aux", "prn.tar.gz", "AUX. .txt"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(folder.CreateNew(name), EInOutError);
    EXPECT_THROW(folder.OpenRead(name), EInOutError);
  }
  EXPECT_TRUE(fs::is_empty(game / "data"));
  EXPECT_EQ(std::distance(fs::directory_iterator(game.path()), fs::directory_iterator()), 1);
  EXPECT_NO_THROW(folder.CreateNew("data/CONSOLE .txt"));
}

}  // namespace
}  // namespace orv::test
