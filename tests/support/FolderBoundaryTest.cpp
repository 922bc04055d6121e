// Whether a list path stays inside the game folder once links are followed.
#include <gtest/gtest.h>

#include "fixtures/SymbolicLinks.h"
#include "fixtures/TempDir.h"
#include "support/FolderBoundary.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

TEST(FolderBoundaryTest, LinksCountByWhereTheyLead) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  TempDir game;
  TempDir outside;
  fs::create_directories(game / "data/deep");
  CreateDirectorySymlink(outside.path(), game / "data/out");
  CreateDirectorySymlink(game / "data/deep", game / "data/in");
  WriteFileBytes(outside / "secret", "secret");
  CreateSymlink(outside / "secret", game / "data/deep/out.dat");
  CreateSymlink(game / "data/a.dat", game / "data/deep/in.dat");
  TFolderBoundary boundary(game.path());
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"a.dat", true},
      {"data/deep/new/b.dat", true},  // folders not made yet
      {"data/in/b.dat", true},
      {"data/deep/in.dat", true},
      {"data/out/b.dat", false},
      {"data/out/deeper/b.dat", false},
      {"data/deep/out.dat", false},
      {"data/../a.dat", false},
      {"/a.dat", false},
      {"c:/a.dat", false},
      {"", false},
  };
  // Twice: the second round answers from remembered folder verdicts.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) EXPECT_EQ(boundary.Contains(c.path), c.inside) << c.path << " round " << round;
  }
}

}  // namespace
}  // namespace orv::test
