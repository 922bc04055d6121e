// The real command-line updater on two client folders of one player (a live
// and a test server's): each folder keeps the revision applied to it.
#include <gtest/gtest.h>

#include <filesystem>

#include "PassHarness.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

class CommandLineRevisionTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    tree.AddFile("files_critical", "system\\core.dll", "core");
    tree.AddFile("files_normal", "textures\\sky.tex", "sky");
    tree.Publish();
  }
  ShellResult Update(const fs::path& folder) {
#ifdef _WIN32  // the revisions in the registry, the list cache in the profile, both the test run's own
    return RunCommand(ShellQuote(UPDATE_CLIENT) + " --game-folder " + ShellQuote(folder.string()) + " --patch-url " +
                      PatchUrl() + " 2>&1");
#endif
    return RunCommand("XDG_CONFIG_HOME='" + config.path().string() + "' XDG_CACHE_HOME='" +
                      config.path().string() + "' " + UPDATE_CLIENT + " --game-folder '" + folder.string() +
                      "' --patch-url " + PatchUrl() + " 2>&1");
  }
  TempDir config;
  TempDir secondGame;
};

TEST_F(CommandLineRevisionTest, AnEmptySecondFolderGetsEveryFileAndTheFirstKeepsItsRevision) {
  ASSERT_EQ(Update(game.path()).exitCode, 0);
  ASSERT_EQ(Game("textures/sky.tex"), "sky");

  const ShellResult second = Update(secondGame.path());
  EXPECT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(ReadFileBytes(secondGame / "system/core.dll"), "core");
  EXPECT_EQ(ReadFileBytes(secondGame / "textures/sky.tex"), "sky") << second.output;

  // Revision 5 is the first folder's now: its normal files are not checked again.
  WriteFileBytes(game / "textures/sky.tex", "edited by the player");
  EXPECT_EQ(Update(game.path()).exitCode, 0);
  EXPECT_EQ(Game("textures/sky.tex"), "edited by the player");
}

// A file that failed is checked again by the next plain pass: the failed
// pass stored no revision.
TEST_F(CommandLineRevisionTest, AFileThatFailedIsFetchedByTheNextPlainPass) {
  const std::string packed = ReadFileBytes(tree.PackedFile("textures\\sky.tex"));
  WriteFileBytes(tree.PackedFile("textures\\sky.tex"), "<html>busy</html>");
  const ShellResult failed = Update(game.path());
  EXPECT_EQ(failed.exitCode, 1) << failed.output;
  EXPECT_FALSE(fs::exists(game / "textures/sky.tex"));

  WriteFileBytes(tree.PackedFile("textures\\sky.tex"), packed);
  const ShellResult next = Update(game.path());
  EXPECT_EQ(next.exitCode, 0) << next.output;
  EXPECT_EQ(Game("textures/sky.tex"), "sky") << next.output;
}

}  // namespace
}  // namespace orv::test
