// Update list entries whose paths try to leave the game folder: every one
// is refused before anything is read, fetched or written for it, inside the
// game folder or out of it.
#include <gtest/gtest.h>

#include <filesystem>

#include "PassHarness.h"
#include "fixtures/SymbolicLinks.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

class HostilePathTest : public PassTest {
 protected:
  // Every place outside the game folder that one of the paths below names.
  std::vector<fs::path> OutsidePlaces() const {
    const std::string name = "evil.dat";
    return {game.path().parent_path() / name, fs::path("/") / name, outside / name,
            game.path().parent_path().parent_path() / name};
  }

  TempDir outside;
  fs::path outsideFile = outside / "secret.dat";
};

TEST_F(HostilePathTest, PathsLeadingOutOfTheGameFolderAreNeverFollowed) {
  WriteFileBytes(outsideFile, "secret");
  std::vector<std::string> paths = {
      "..\\evil.dat",        "../evil.dat",      "/evil.dat",          "C:\\evil.dat",
      "\\\\srv\\evil.dat",   "a\\..\\..\\evil.dat", "evil.dat:ads",
      "a\\..\\evil.dat",  std::string("evil.dat\0..\\x", 14),
      std::string(5000, 'a') + "\\evil.dat",    "..\\" + game.path().filename().string() + "\\evil.dat",
  };
  // Links out of the folder, where the system makes links (see kNoSymbolicLinks).
  if (SymbolicLinksWork()) {
    CreateDirectorySymlink(outside.path(), game / "link");
    CreateSymlink(outsideFile, game / "filelink.dat");
    paths.insert(paths.end(), {"link\\evil.dat", "filelink.dat"});
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE(path.substr(0, 60));
    tree = PatchTree(served.path());
    SetUp();
    tree.AddLine("files_critical", path + "|" + Md5Of("evil") + "|10");
    tree.AddFile("files_critical", "fine.dat", "fine");
    const std::string before = Server().AccessLog();
    const PassRecord pass = Run();
    EXPECT_EQ(FinalStatus(pass), "Update Failed");
    ASSERT_EQ(pass.failures.size(), 1u);
    // A name too long for the system fails when it is first looked at.
    EXPECT_TRUE(pass.failures[0].starts_with("Refused the update list entry")) << pass.failures[0].substr(0, 300);
    const std::string requests = Server().AccessLog().substr(before.size());
    EXPECT_EQ(requests.find("evil"), std::string::npos) << requests.substr(0, 300);
    for (const fs::path& place : OutsidePlaces()) EXPECT_FALSE(fs::exists(place)) << place;
    EXPECT_EQ(ReadFileBytes(outsideFile), "secret");
    // A link is refused for its entry alone: the other entries go on.
    for (const auto& entry : fs::directory_iterator(game.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "fine.dat" || name == "link" || name == "filelink.dat") << "written: " << name;
    }
    EXPECT_EQ(pass.calls.back(), "ShowButtons");
  }
}

// An entry without a path, or made only of separators, is refused as a
// malformed line: nothing is fetched for it.
TEST_F(HostilePathTest, EmptyPathIsRefusedAsAMalformedLine) {
  tree.AddLine("files_critical", "|" + Md5Of("evil") + "|10");
  const PassRecord pass = Run();
  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  ASSERT_EQ(pass.failures.size(), 1u);
  EXPECT_NE(pass.failures[0].find("three fields"), std::string::npos) << pass.failures[0];
  EXPECT_EQ(Server().Requests("upd/patch/.bz2"), 0);
}

}  // namespace
}  // namespace orv::test
