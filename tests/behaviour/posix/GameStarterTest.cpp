// Starting the game from the game folder: natively, through Wine, or not at
// all with a reason the player can act on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "fixtures/CurrentFolder.h"
#include "fixtures/TempDir.h"
#include "support/Exception.h"
#include "ui/behaviour/GameStarter.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// Waits, at most the time given, until the file holds a whole line, and
// returns what it holds then.
std::string WaitForLine(const fs::path& path, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    std::string text;
    try {
      text = ReadFileBytes(path);
    } catch (const std::exception&) {
    }
    if (text.ends_with('\n') || std::chrono::steady_clock::now() >= deadline) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class GameStarterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(game / "system");
    savedPath_ = std::getenv("PATH");
    // The test's own tools alone: a Wine the machine may have is never found.
    setenv("PATH", tools.path().c_str(), 1);
  }
  void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

  // A script that writes its folder and arguments to the mark file.
  void Script(const fs::path& path) {
    WriteFileBytes(path, "#!/bin/sh\necho \"$(pwd) $*\" > '" + mark.string() + "'\n");
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  }

  // The error of a start, empty when it started; either way the launcher
  // must still be in the game folder.
  std::string StartError() {
    std::string error;
    try {
      StartGame("system\\orv.exe");
    } catch (const Exception& raised) {
      error = raised.what();
    }
    EXPECT_EQ(fs::current_path(), game.path()) << "after the start that said \"" << error << "\"";
    return error;
  }

  TempDir game;
  TempDir tools;
  TempDir marks;
  fs::path mark = marks / "started";
  CurrentFolder inGame{game.path()};

 private:
  std::string savedPath_;
};

TEST_F(GameStarterTest, StartsANativeGameFromItsOwnFolder) {
  Script(game / "system" / "orv.exe");
  EXPECT_EQ(StartError(), "");
  EXPECT_EQ(WaitForLine(mark, 10000), (game / "system").string() + " \n");
}

TEST_F(GameStarterTest, StartsAWindowsGameThroughWine) {
  WriteFileBytes(game / "system" / "orv.exe", "MZ\x90\x00 a Windows program");
  Script(tools / "wine");
  EXPECT_EQ(StartError(), "");
  const fs::path exe = game / "system" / "orv.exe";
  EXPECT_EQ(WaitForLine(mark, 10000), (game / "system").string() + " " + exe.string() + "\n");
}

TEST_F(GameStarterTest, RefusesWhatCannotStartAndSaysWhy) {
  EXPECT_NE(StartError().find("is missing: press Full Check"), std::string::npos);
  WriteFileBytes(game / "system" / "orv.exe", "MZ a Windows program");
  EXPECT_NE(StartError().find("install Wine"), std::string::npos);
  EXPECT_FALSE(fs::exists(mark));
}

// Not reported, as with any program that cannot be started, but the
// launcher's next pass must still work in the game folder.
TEST_F(GameStarterTest, AStartThatFailsInTheNewProcessLeavesTheLauncherWhereItWas) {
  WriteFileBytes(game / "system" / "orv.exe", "not a program");
  EXPECT_EQ(StartError(), "");
  WriteFileBytes(game / "system" / "orv.exe", "MZ a Windows program");
  WriteFileBytes(tools / "wine", "not a program either");
  fs::permissions(tools / "wine", fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(StartError(), "");
}

}  // namespace
}  // namespace orv::test
