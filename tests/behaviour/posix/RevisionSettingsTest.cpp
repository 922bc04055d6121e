// The stored revision: the window and the command line share one file, and
// each game folder has its own value in it.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/TempDir.h"
#include "fixtures/posix/TempUserFolders.h"
#include "support/Exception.h"
#include "support/RevisionStore.h"
#include "ui/behaviour/RevisionSettings.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

const std::string kTitle = "Mendwright revision settings test";

class RevisionSettingsTest : public ::testing::Test {
 protected:
  fs::path SettingsFile() const { return user.home / "XDG_CONFIG_HOME" / (kTitle + ".conf"); }

  TempUserFolders user;
  TempDir game;
};

TEST_F(RevisionSettingsTest, WindowUsesTheCommandLinesFile) {
  EXPECT_EQ(RevisionStore(kTitle, game.path()).Location(), SettingsFile());
}

TEST_F(RevisionSettingsTest, WhatOneWritesTheOtherReads) {
  RevisionStore commandLine(kTitle, game.path());
  commandLine.Write(57);
  EXPECT_EQ(ReadRevision(kTitle, game.path()), 57);

  WriteRevision(kTitle, game.path(), 58);
  EXPECT_EQ(commandLine.Read(), 58);
  EXPECT_NE(ReadFileBytes(SettingsFile()).find("[Updater]\n" + RevisionKey(game.path()) + "=58\n"),
            std::string::npos)
      << ReadFileBytes(SettingsFile());

  // Of another length than the last value: a reader that caches the file
  // takes a same-size rewrite within its clock tick for no change, which two
  // processes never see.
  commandLine.Write(-30);
  EXPECT_EQ(ReadRevision(kTitle, game.path()), -30);
}

// The highest verified revision has a key of its own beside the applied
// one, which keeps its name and meaning.
TEST_F(RevisionSettingsTest, VerifiedRevisionIsKeptBesideTheAppliedOne) {
  RevisionStore commandLine(kTitle, game.path());
  commandLine.Write(4);
  EXPECT_EQ(ReadVerifiedRevision(kTitle, game.path()), -1);
  commandLine.WriteVerified(7);
  EXPECT_EQ(ReadVerifiedRevision(kTitle, game.path()), 7);
  WriteVerifiedRevision(kTitle, game.path(), 12);
  EXPECT_EQ(commandLine.ReadVerified(), 12);
  EXPECT_EQ(ReadRevision(kTitle, game.path()), 4);
  const std::string file = ReadFileBytes(SettingsFile());
  EXPECT_NE(file.find(RevisionKey(game.path()) + "=4\n"), std::string::npos) << file;
  EXPECT_NE(file.find(VerifiedRevisionKey(game.path()) + "=12\n"), std::string::npos) << file;
  EXPECT_TRUE(VerifiedRevisionKey(game.path()).starts_with("VerifiedRevision._"));
}

// A live and a test client of one player, in folders whose names hold what
// a settings file could take for a group, an escape, a key's end or a line's.
TEST_F(RevisionSettingsTest, TwoFoldersOfOneUserKeepTheirOwnRevisions) {
  const fs::path live = game / "Live Server";
  const fs::path test = game / "test=1;[Updater]\\%41 #x\xC3\xA9";
  fs::create_directories(live);
  fs::create_directories(test);
  fs::create_symlink(live, game / "link to live");

  RevisionStore(kTitle, live).Write(57);
  EXPECT_EQ(RevisionStore(kTitle, test).Read(), -1) << "an empty second client starts from nothing";
  EXPECT_EQ(ReadRevision(kTitle, test), -1);
  WriteRevision(kTitle, test, 3);

  EXPECT_EQ(RevisionStore(kTitle, live).Read(), 57);
  EXPECT_EQ(ReadRevision(kTitle, live), 57);
  EXPECT_EQ(RevisionStore(kTitle, test).Read(), 3);
  EXPECT_EQ(RevisionStore(kTitle, game / "link to live" / ".." / "Live Server").Read(), 57);
  RevisionStore(kTitle, test).Write(40);  // another length: see WhatOneWritesTheOtherReads
  EXPECT_EQ(ReadRevision(kTitle, test), 40);
  EXPECT_EQ(ReadRevision(kTitle, live), 57);
}

// Before revisions were kept per folder there was one for every folder: the
// window's folder takes it over, and no other folder inherits it.
TEST_F(RevisionSettingsTest, TheOneSharedRevisionOfBeforeBecomesTheWindowsFolders) {
  const fs::path other = game / "other client";
  fs::create_directories(other);
  WriteFileBytes(SettingsFile(), "[Updater]\nBackup=1\nRevision=12\n");

  EXPECT_EQ(RevisionStore(kTitle, other).Read(), -1) << "the command line elsewhere starts from nothing";
  EXPECT_EQ(ReadRevision(kTitle, game.path()), 12);
  EXPECT_EQ(RevisionStore(kTitle, game.path()).Read(), 12);
  EXPECT_EQ(ReadRevision(kTitle, other), -1);
  EXPECT_EQ(ReadRevision(kTitle, game.path()), 12);
  EXPECT_EQ(ReadBackupSwitch(kTitle, 0), 1);
}

struct Stored {
  const char* name;
  const char* value;  // the folder's value; nullptr: no file at all
  std::int32_t revision;
};

class StoredRevisionTest : public RevisionSettingsTest, public ::testing::WithParamInterface<Stored> {};

TEST_P(StoredRevisionTest, ReadsTheNumberOrMinusOne) {
  if (GetParam().value)
    WriteFileBytes(SettingsFile(), "[Updater]\nOther=4\n" + RevisionKey(game.path()) + "=" + GetParam().value + "\n");
  EXPECT_EQ(ReadRevision(kTitle, game.path()), GetParam().revision);
  EXPECT_EQ(RevisionStore(kTitle, game.path()).Read(), GetParam().revision);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredRevisionTest,
                         ::testing::Values(Stored{"NoFile", nullptr, -1}, Stored{"NotANumber", "abc", -1},
                                           Stored{"Negative", "-7", -7},
                                           Stored{"Largest", "2147483647", 2147483647}),
                         [](const ::testing::TestParamInfo<Stored>& info) { return std::string(info.param.name); });

TEST_F(RevisionSettingsTest, AValueOfAnotherKindIsAnError) {
  WriteFileBytes(SettingsFile(), "[Updater]\n" + RevisionKey(game.path()) + "=@ByteArray(12)\n");
  EXPECT_THROW(ReadRevision(kTitle, game.path()), Exception);
  WriteFileBytes(SettingsFile(), "[Updater]\nRevision=@ByteArray(12)\n");
  EXPECT_THROW(ReadRevision(kTitle, game.path()), Exception);
}

TEST_F(RevisionSettingsTest, AFailedWriteRaisesNamingTheFileAndTheNextOneGoesThrough) {
  fs::create_directories(SettingsFile());  // a folder where the file belongs
  try {
    WriteRevision(kTitle, game.path(), 9);
    ADD_FAILURE() << "the write did not fail";
  } catch (const EInOutError& error) {
    EXPECT_NE(std::string(error.what()).find(SettingsFile().string()), std::string::npos) << error.what();
  }
  fs::remove_all(SettingsFile());
  WriteRevision(kTitle, game.path(), 10);
  EXPECT_EQ(RevisionStore(kTitle, game.path()).Read(), 10);
}

}  // namespace
}  // namespace orv::test
