// Files a release drops: patch-tree lists them with the sums they had, and
// the updater removes them, and the folders they leave empty, only where the
// content is still one of those sums; the player's own files, changed files
// and anything behind a link stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BuiltTreeTest.h"
#include "PassHarness.h"
#include "engine/DroppedFiles.h"
#include "engine/LstFile.h"
#include "fixtures/SymbolicLinks.h"
#include "fixtures/TempDir.h"
#include "support/Misc.h"
#include "tools/UnpackedList.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr const char* kAllUpdated = "All the files have been updated";

class DroppedFilesTest : public BuiltTreeTest {
 protected:
  Lines DroppedSection() const {
    return tools::TUnpackedList(Out() / "files.lst.bz2").List().ReadSection("files_dropped");
  }
};

// Each dropped path carries every sum the tree knew for it, newest first,
// and stays listed until a release names it again; a rename in the case of
// letters and the tree's earlier updater file are never dropped.
TEST_F(DroppedFilesTest, BuildListsWhatEarlierReleasesHadWithTheirSums) {
  const auto build = [&](const std::string& self) {
    tools::TBuildOptions options = Options();
    options.selfName = self;
    return tools::BuildTree(options).dropped;
  };
  WriteFileBytes(release / "a.dat", "a1");
  WriteFileBytes(release / "maps/b.dat", "b1");
  WriteFileBytes(release / "keep.dat", "k");
  WriteFileBytes(release / "Readme.txt", "r");
  WriteFileBytes(release / "Launcher.exe", "launcher");
  EXPECT_EQ(build("Launcher.exe"), 0u);
  WriteFileBytes(release / "a.dat", "a2");
  EXPECT_EQ(build("Launcher.exe"), 0u);
  EXPECT_EQ(DroppedSection(), Lines{"FAIL"}) << "an empty section is left out";

  fs::remove(release / "a.dat");
  fs::remove(release / "maps/b.dat");
  fs::rename(release / "Readme.txt", release / "README.txt");
  fs::remove(release / "Launcher.exe");
  WriteFileBytes(release / "Updater.exe", "updater");
  EXPECT_EQ(build("Updater.exe"), 2u);
  EXPECT_EQ(DroppedSection(), (Lines{"a.dat|" + Md5Of("a2") + "|" + Md5Of("a1"), "maps\\b.dat|" + Md5Of("b1")}));

  // A release that adds a file back takes it off; the others stay listed.
  WriteFileBytes(release / "maps/b.dat", "b2");
  EXPECT_EQ(build("Updater.exe"), 1u);
  EXPECT_EQ(DroppedSection(), (Lines{"a.dat|" + Md5Of("a2") + "|" + Md5Of("a1")}));

  // The command line says how many it listed, and --keep-dropped lists none.
  fs::remove(release / "maps/b.dat");
  const std::string command = ShellQuote(PATCH_TREE) + " build --self Updater.exe " +
                              ShellQuote(release.path().string()) + " " + ShellQuote(Out().string());
  const ShellResult listed = RunCommand(command);
  ASSERT_EQ(listed.exitCode, 0) << listed.output;
  EXPECT_NE(listed.output.find(" 2 dropped files listed for removal"), std::string::npos) << listed.output;
  EXPECT_EQ(DroppedSection(), (Lines{"a.dat|" + Md5Of("a2") + "|" + Md5Of("a1"), "maps\\b.dat|" + Md5Of("b2")}));
  const ShellResult kept = RunCommand(command + " --keep-dropped");
  ASSERT_EQ(kept.exitCode, 0) << kept.output;
  EXPECT_NE(kept.output.find(" 0 dropped files listed for removal"), std::string::npos) << kept.output;
  EXPECT_EQ(DroppedSection(), Lines{"FAIL"});
}

// A release drops five files the player has as they were installed, one the
// player changed and one the player deleted; the player keeps a file of
// their own in a folder a dropped file leaves.
TEST_F(DroppedFilesTest, AReleaseThatDropsFiveFilesLeavesNoneThePlayerDidNotChange) {
  const std::map<std::string, std::string> dropped = {{"a.dat", "a"},
                                                      {"maps/old/b.dat", "b"},
                                                      {"maps/old/c.dat", "c"},
                                                      {"docs/d.txt", "d"},
                                                      {"maps/e.dat", "e"}};
  for (const auto& [path, content] : dropped) WriteFileBytes(release / path, content);
  WriteFileBytes(release / "changed.dat", "as released");
  WriteFileBytes(release / "deleted.dat", "deleted as released");
  WriteFileBytes(release / "keep.dat", "keep");
  Build();
  const PassRecord install = Pass(-1);
  ASSERT_EQ(FinalStatus(install), kAllUpdated) << ::testing::PrintToString(install.failures);

  WriteFileBytes(game / "changed.dat", "the player's");
  fs::remove(game / "deleted.dat");
  WriteFileBytes(game / "maps/mine.cfg", "the player's");
  for (const auto& [path, content] : dropped) fs::remove(release / path);
  fs::remove(release / "changed.dat");
  fs::remove(release / "deleted.dat");
  ASSERT_EQ(Build().dropped, 7u);
  const PassRecord next = Pass(1);
  EXPECT_EQ(FinalStatus(next), "Files removed that the game no longer has: 5")
      << ::testing::PrintToString(next.failures);
  EXPECT_EQ(next.outcome.End, TPassEnd::Updated);
  EXPECT_EQ(next.storedRevision, 2);
  for (const auto& [path, content] : dropped) EXPECT_FALSE(fs::exists(game / path)) << path;
  EXPECT_FALSE(fs::exists(game / "maps/old"));
  EXPECT_FALSE(fs::exists(game / "docs"));
  EXPECT_FALSE(fs::exists(game / "deleted.dat"));
  EXPECT_EQ(ReadFileBytes(game / "changed.dat"), "the player's");
  EXPECT_EQ(ReadFileBytes(game / "maps/mine.cfg"), "the player's");
  EXPECT_EQ(ReadFileBytes(game / "keep.dat"), "keep");

  // Between releases nothing is looked for again: a dropped file put back stays.
  WriteFileBytes(game / "a.dat", "a");
  EXPECT_EQ(FinalStatus(Pass(2)), "");
  EXPECT_TRUE(fs::exists(game / "a.dat"));
}

// What a list gives as dropped but must stay: a link or what lies behind
// one, a path the list still names in another case, the updater's own file,
// a file with a second name, a folder. A plain file beside them goes.
class DroppedEntryTest : public PassTest {};

TEST_F(DroppedEntryTest, OnlyAPlainFileOfTheGameGoes) {
  TempDir outside;
  WriteFileBytes(outside / "target.dat", "same");
  WriteFileBytes(outside / "folder/x.dat", "same");
  tree.AddFile("files_normal", "Keep.dat", "same");
  tree.AddFile("self", "Launcher.exe", "same");
  const std::string sum = Md5Of("same");
  Lines stays = {"keep.dat", "Launcher.exe", "twin.dat", "folder.dat"};
  if (SymbolicLinksWork()) {
    CreateSymlink(outside / "target.dat", game / "link.dat");
    CreateDirectorySymlink(outside / "folder", game / "linked");
    stays.insert(stays.end(), {"link.dat", "linked/x.dat"});
  }
  for (const std::string& path : stays) tree.AddLine("files_dropped", ReplaceText(path, "/", "\\") + "|" + sum);
  tree.AddLine("files_dropped", "old\\gone.dat|" + Md5Of("other") + "|" + sum);
  WriteFileBytes(game / "Launcher.exe", "same");  // as listed: not fetched
  const PassRecord install = Run();
  ASSERT_EQ(FinalStatus(install), kAllUpdated) << ::testing::PrintToString(install.failures);

  WriteFileBytes(game / "keep.dat", "same");  // on Windows the listed file itself
  WriteFileBytes(game / "twin.dat", "same");
  fs::create_hard_link(game / "twin.dat", game / "twin2.dat");
  fs::create_directories(game / "folder.dat");
  WriteFileBytes(game / "old/gone.dat", "same");
  PassSettings fullCheck;
  fullCheck.fullCheck = true;
  const PassRecord pass = Run(fullCheck);
  EXPECT_EQ(FinalStatus(pass), "Files removed that the game no longer has: 1")
      << ::testing::PrintToString(pass.failures);
  EXPECT_FALSE(fs::exists(game / "old"));
  for (const std::string& path : stays) EXPECT_TRUE(fs::exists(fs::symlink_status(game / path))) << path;
  EXPECT_EQ(Game("Keep.dat"), "same");
  EXPECT_EQ(ReadFileBytes(outside / "target.dat"), "same");
  EXPECT_EQ(ReadFileBytes(outside / "folder/x.dat"), "same");
}

TEST(DroppedSectionTest, ReadsEachPathWithItsSums) {
  const std::string a = Md5Of("a"), b = Md5Of("b");
  const TListFile list = TListFile::FromText("[files_dropped]\n"
                                             "maps\\a.dat|" + a + "|" + b + "\n"
                                             "no-sum.dat\n"
                                             "upper.dat|" + std::string(32, 'A') + "\n"
                                             "mixed.dat|x|" + b + "||7\n"
                                             "[/files_dropped]\n",
                                             "files.lst");
  const std::vector<TDroppedFile> files = ReadDroppedFiles(list);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].path, "maps\\a.dat");
  EXPECT_EQ(files[0].sums, (Lines{a, b}));
  EXPECT_EQ(files[1].path, "mixed.dat");
  EXPECT_EQ(files[1].sums, Lines{b});
  EXPECT_TRUE(ReadDroppedFiles(TListFile::FromText("[settings]\nRev|1\n[/settings]\n", "files.lst")).empty());
}

}  // namespace
}  // namespace orv::test
