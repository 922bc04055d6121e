// Which list paths name a place of the game folder by their text alone.
#include "engine/ListPath.h"

#include <gtest/gtest.h>

namespace orv::test {
namespace {

// GameFolderPath turns backslashes into slashes. It refuses parent and "." parts, roots, drive
// letters and other colons, doubled or trailing separators, empty text and an embedded NUL. It
// also refuses ".updater-work" and anything inside it whatever the case, while a longer name
// beginning with the same text passes.
TEST(ListPathTest, RefusesPathsLeadingOutOrIntoTheWorkingFolder) {
  const struct {
    std::string listPath;
    std::optional<std::string> relative;
  } cases[] = {
      {"a.dat", "a.dat"},
      {"system\\orv.exe", "system/orv.exe"},
      {"data\\deep\\new\\b.dat", "data/deep/new/b.dat"},
      {".updater-workshop\\a.dat", ".updater-workshop/a.dat"},
      {"p.dat.bz2", "p.dat.bz2"},
      {"..\\a.dat", std::nullopt},
      {"data\\..\\a.dat", std::nullopt},
      {"\\a.dat", std::nullopt},
      {"/a.dat", std::nullopt},
      {"c:\\a.dat", std::nullopt},
      {"a.dat:stream", std::nullopt},
      {"data\\\\a.dat", std::nullopt},
      {".\\a.dat", std::nullopt},
      {"data\\", std::nullopt},
      {"", std::nullopt},
      {std::string("a.dat\0..\\x", 10), std::nullopt},
      {".updater-work\\1.bz2", std::nullopt},
      {".UPDATER-WORK\\1.part", std::nullopt},
      {".updater-work", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(GameFolderPath(c.listPath), c.relative) << c.listPath;
}

}  // namespace
}  // namespace orv::test
