// Whole-file replacement: the old file stays whole until the new one is
// complete, and the temporary file is always one of our own.
#include "support/platform/ReplaceFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/TempDir.h"
#include "support/Exception.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFileTest, TwoReplacementsAtOnceEachWriteTheirOwnTemporary) {
  TempDir folder;
  const fs::path file = folder / "settings.conf";
  WriteFileBytes(file, "old\n");
  platform::TFileReplacement first(file);
  platform::TFileReplacement second(file);
  first.Write("first\n");
  second.Write("second, longer\n");
  EXPECT_EQ(ReadFileBytes(file), "old\n");
  EXPECT_EQ(Names(folder.path()).size(), 3u) << "the file and two temporaries";
  first.Commit();
  EXPECT_EQ(ReadFileBytes(file), "first\n");
  second.Commit();
  EXPECT_EQ(ReadFileBytes(file), "second, longer\n");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"settings.conf"});
}

// Whoever may write the folder can place links at names they expect us to
// use; none of them is opened, and what they lead to stays as it was.
TEST(ReplaceFileTest, LinksPlacedAtLikelyTemporaryNamesAreNeverWrittenThrough) {
  TempDir folder;
  TempDir elsewhere;
  const fs::path victim = elsewhere / "victim";
  WriteFileBytes(victim, "victim's own\n");
  const fs::path file = folder / "hosts";
  WriteFileBytes(file, "old\n");
  for (const char* name : {"hosts.new", "hosts.tmp", ".hosts.new", "hosts~"})
    fs::create_symlink(victim, folder / name);
  {
    platform::TFileReplacement replacement(file);
    replacement.Write("new\n");
    replacement.Commit();
  }
  EXPECT_EQ(ReadFileBytes(file), "new\n");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(ReadFileBytes(victim), "victim's own\n");
  EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{".hosts.new", "hosts", "hosts.new", "hosts.tmp", "hosts~"}));
}

}  // namespace
}  // namespace orv::test
