// The stored revision: the window and the command line share one file.
#include <gtest/gtest.h>

#include <QtCore/QSettings>

#include <filesystem>

#include "BuildSettings.h"
#include "UiTestSupport.h"
#include "support/Exception.h"
#include "support/RevisionStore.h"
#include "ui/RevisionSettings.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

const std::string kTitle = settings::ProductTitle;

class RevisionSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::remove_all(SettingsFile()); }
  void TearDown() override { fs::remove_all(SettingsFile()); }
};

TEST_F(RevisionSettingsTest, WindowUsesTheCommandLinesFile) {
  const QSettings store(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(kTitle));
  EXPECT_EQ(fs::path(store.fileName().toStdString()), SettingsFile());
  EXPECT_EQ(RevisionStore(kTitle).Location(), SettingsFile());
}

TEST_F(RevisionSettingsTest, WhatOneWritesTheOtherReads) {
  RevisionStore commandLine(kTitle);
  commandLine.Write(57);
  EXPECT_EQ(ReadRevision(kTitle), 57);

  WriteRevision(kTitle, 58);
  EXPECT_EQ(commandLine.Read(), 58);
  EXPECT_NE(ReadIfPresent(SettingsFile()).find("[Updater]\nRevision=58\n"), std::string::npos);

  // Of another length than the last value: this process's QSettings cache
  // takes a same-size rewrite within its clock tick for no change, which two
  // processes never see.
  commandLine.Write(-30);
  EXPECT_EQ(ReadRevision(kTitle), -30);
}

struct Stored {
  const char* name;
  const char* fileText;  // nullptr: no file at all
  std::int32_t revision;
};

class StoredRevisionTest : public RevisionSettingsTest, public ::testing::WithParamInterface<Stored> {};

TEST_P(StoredRevisionTest, ReadsTheNumberOrMinusOne) {
  if (GetParam().fileText) WriteFileBytes(SettingsFile(), GetParam().fileText);
  EXPECT_EQ(ReadRevision(kTitle), GetParam().revision);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredRevisionTest,
    ::testing::Values(Stored{"NoFile", nullptr, -1}, Stored{"NoValue", "[Updater]\nOther=4\n", -1},
                      Stored{"OtherGroup", "[Elsewhere]\nRevision=4\n", -1},
                      Stored{"NotANumber", "[Updater]\nRevision=abc\n", -1},
                      Stored{"Negative", "[Updater]\nRevision=-7\n", -7},
                      Stored{"Largest", "[Updater]\nRevision=2147483647\n", 2147483647}),
    [](const ::testing::TestParamInfo<Stored>& info) { return std::string(info.param.name); });

TEST_F(RevisionSettingsTest, AValueOfAnotherKindIsAnError) {
  WriteFileBytes(SettingsFile(), "[Updater]\nRevision=@ByteArray(12)\n");
  EXPECT_THROW(ReadRevision(kTitle), Exception);
}

TEST_F(RevisionSettingsTest, AFailedWriteRaisesNamingTheFileAndTheNextOneGoesThrough) {
  fs::create_directories(SettingsFile());  // a folder where the file belongs
  try {
    WriteRevision(kTitle, 9);
    ADD_FAILURE() << "the write did not fail";
  } catch (const EInOutError& error) {
    EXPECT_NE(std::string(error.what()).find(SettingsFile().string()), std::string::npos) << error.what();
  }
  fs::remove_all(SettingsFile());
  WriteRevision(kTitle, 10);
  EXPECT_EQ(RevisionStore(kTitle).Read(), 10);
}

}  // namespace
}  // namespace orv::test
