// Every path below the anchored folder is reached without following a link,
// so nothing outside it is read, written, renamed or removed through one.
#include "support/platform/AnchoredFolder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <vector>

#include "fixtures/SymbolicLinks.h"
#include "fixtures/TempDir.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using platform::ELinkRefused;
using platform::TAnchoredFolder;
using platform::TEntryKind;

std::string ReadAll(TFileStream& stream) {
  std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
  stream.ReadBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

class AnchoredFolderTest : public ::testing::Test {
 protected:
  AnchoredFolderTest() {
    fs::create_directories(game / "data/deep");
    WriteFileBytes(game / "data/a.dat", "inside");
    WriteFileBytes(outside / "secret", "secret");
    // Where the system makes links (see kNoSymbolicLinks); the tests that
    // need them are skipped otherwise.
    if (!SymbolicLinksWork()) return;
    CreateDirectorySymlink(outside.path(), game / "data/out");
    CreateSymlink(outside / "secret", game / "data/deep/link.dat");
    CreateSymlink(game / "data/a.dat", game / "data/deep/inner.dat");
  }

  // The outside folder is exactly as the fixture made it.
  void ExpectOutsideUntouched() {
    EXPECT_EQ(ReadFileBytes(outside / "secret"), "secret");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
  }

  TempDir game;
  TempDir outside;
};

TEST_F(AnchoredFolderTest, ReadsAndWritesPlainPaths) {
  TAnchoredFolder folder(game.path());
  EXPECT_EQ(ReadAll(*folder.OpenRead("data/a.dat")), "inside");
  folder.MakeFolders("new/sub");
  {
    auto file = folder.CreateNew("new/sub/b.dat");
    file->WriteBuffer("fresh", 5);
    file->Close();
  }
  folder.Rename("new/sub/b.dat", "data/a.dat");
  EXPECT_EQ(ReadFileBytes(game / "data/a.dat"), "fresh");
  EXPECT_EQ(folder.KindOf("new/sub/b.dat"), TEntryKind::Missing);
  folder.RemoveTree("new");
  EXPECT_FALSE(fs::exists(game / "new"));
  EXPECT_EQ(fs::path(folder.Describe("data/a.dat")), game / "data/a.dat");
}

TEST_F(AnchoredFolderTest, TellsWhatStandsAtAPath) {
  TAnchoredFolder folder(game.path());
  struct Case {
    const char* path;
    TEntryKind kind;
  };
  std::vector<Case> cases = {
      {"data/a.dat", TEntryKind::File},
      {"data/deep", TEntryKind::Folder},
      {"data/none.dat", TEntryKind::Missing},
      {"data/a.dat/x", TEntryKind::Missing},
  };
  if (SymbolicLinksWork()) cases.insert(cases.end(), {{"data/out", TEntryKind::Link}, {"data/deep/link.dat", TEntryKind::Link}});
  for (const auto& c : cases) EXPECT_EQ(folder.KindOf(c.path), c.kind) << c.path;
  if (SymbolicLinksWork()) {
    EXPECT_THROW(folder.KindOf("data/out/secret"), ELinkRefused);
  }
}

TEST_F(AnchoredFolderTest, RefusesEveryLinkOnTheWayOrInPlace) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  TAnchoredFolder folder(game.path());
  WriteFileBytes(game / "data/c.dat", "c");
  // Links leading out and links staying inside are refused alike.
  for (const char* path : {"data/out/secret", "data/deep/link.dat", "data/deep/inner.dat"}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(folder.OpenRead(path), ELinkRefused);
    EXPECT_THROW(folder.CreateNew(path), EInOutError);
    EXPECT_THROW(folder.MoveIntoPlace("data/c.dat", path), ELinkRefused);
  }
  EXPECT_THROW(folder.CreateNew("data/out/new.dat"), ELinkRefused);
  EXPECT_THROW(folder.MakeFolders("data/out/sub"), ELinkRefused);
  EXPECT_THROW(folder.MoveIntoPlace("data/c.dat", "data/out/sub/new.dat"), ELinkRefused);
  EXPECT_EQ(ReadFileBytes(game / "data/c.dat"), "c");
  EXPECT_THROW(folder.Rename("data/c.dat", "data/deep/link.dat"), ELinkRefused);
  EXPECT_THROW(folder.Rename("data/c.dat", "data/out/secret"), ELinkRefused);
  EXPECT_THROW(folder.RemoveFile("data/out/secret"), ELinkRefused);
  ExpectOutsideUntouched();
}

TEST_F(AnchoredFolderTest, RemovesLinksThemselvesNeverWhatTheyName) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  TAnchoredFolder folder(game.path());
  folder.RemoveFile("data/deep/link.dat");
  EXPECT_FALSE(fs::is_symlink(game / "data/deep/link.dat"));
  folder.RemoveTree("data");
  EXPECT_FALSE(fs::exists(game / "data"));
  ExpectOutsideUntouched();
  // A tree that is itself a link goes as a link.
  CreateDirectorySymlink(outside.path(), game / "work");
  folder.RemoveTree("work");
  EXPECT_FALSE(fs::exists(fs::symlink_status(game / "work")));
  ExpectOutsideUntouched();
}

// Only a folder holding nothing goes; anything else at the name stays as it
// is, a link to an empty folder and that folder included.
TEST_F(AnchoredFolderTest, RemovesAFolderOnlyWhenItHoldsNothing) {
  TAnchoredFolder folder(game.path());
  fs::create_directories(game / "empty");
  fs::create_directories(game / "nested/inner");
  fs::create_directories(outside / "hollow");
  if (SymbolicLinksWork()) CreateDirectorySymlink(outside / "hollow", game / "hollow");
  struct Case {
    const char* path;
    bool removed;
  };
  // data/deep holds only links, so it is empty where links cannot be made.
  std::vector<Case> cases = {{"empty", true},
                             {"data/deep", !SymbolicLinksWork()},
                             {"nested", false},
                             {"missing", false},
                             {"data/a.dat", false}};
  if (SymbolicLinksWork()) cases.push_back({"hollow", false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const bool existed = fs::exists(fs::symlink_status(game / c.path));
    EXPECT_EQ(folder.RemoveEmptyFolder(c.path), c.removed);
    EXPECT_EQ(fs::exists(fs::symlink_status(game / c.path)), existed && !c.removed);
  }
  EXPECT_TRUE(fs::is_directory(outside / "hollow"));
  EXPECT_TRUE(fs::is_directory(game / "nested/inner"));
  if (SymbolicLinksWork()) {
    EXPECT_THROW(folder.RemoveEmptyFolder("data/out/hollow"), ELinkRefused);
  }
}

// Held data is taken only from a file nothing else can change: a file with
// a second name (a hard link, perhaps from outside), a link or a folder is
// passed over, never raised, so the caller can remove it.
TEST_F(AnchoredFolderTest, OwnFileIsASoleRegularFile) {
  TAnchoredFolder folder(game.path());
  std::error_code error;
  fs::create_hard_link(outside / "secret", game / "data/hard.dat", error);
  const bool hardLinks = !error;
  struct Case {
    const char* path;
    bool taken;
  };
  std::vector<Case> cases = {{"data/a.dat", true}, {"data/deep", false}, {"data/none.dat", false}};
  if (hardLinks) cases.push_back({"data/hard.dat", false});
  if (SymbolicLinksWork()) cases.insert(cases.end(), {{"data/deep/link.dat", false}, {"data/deep/inner.dat", false}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::unique_ptr<TFileStream> file = folder.TryOpenOwnFile(c.path);
    EXPECT_EQ(file != nullptr, c.taken);
    if (file) {
      EXPECT_EQ(ReadAll(*file), "inside");
    }
  }
  if (SymbolicLinksWork()) {
    EXPECT_THROW(folder.TryOpenOwnFile("data/out/secret"), ELinkRefused) << "a link on the way";
  }
  ExpectOutsideUntouched();
}

TEST_F(AnchoredFolderTest, HoldsTheFolderItselfWhenItIsMoved) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  TAnchoredFolder folder(game.path());
  // A swap of a subfolder for a link, made after the first look, is met by
  // the next operation.
  EXPECT_EQ(folder.KindOf("data/deep"), TEntryKind::Folder);
  fs::rename(game / "data/deep", game / "data/moved");
  CreateDirectorySymlink(outside.path(), game / "data/deep");
  EXPECT_THROW(folder.CreateNew("data/deep/x.dat"), ELinkRefused);
  WriteFileBytes(game / "data/c.dat", "c");
  EXPECT_THROW(folder.Rename("data/c.dat", "data/deep/x.dat"), ELinkRefused);
  ExpectOutsideUntouched();
}

// A file is moved into place making the folders on its way, replacing a
// file there unless it is read-only; what fails leaves both files as they
// were.
TEST_F(AnchoredFolderTest, MovesIntoPlaceMakingFoldersAndKeepingReadOnlyFiles) {
  TAnchoredFolder folder(game.path());
  const auto moved = [&](const std::string& to) {
    WriteFileBytes(game / "data/new.dat", "new");
    folder.MoveIntoPlace("data/new.dat", to);
    EXPECT_FALSE(fs::exists(game / "data/new.dat"));
    return ReadFileBytes(game / to);
  };
  EXPECT_EQ(moved("made/on/the/way.dat"), "new");
  EXPECT_EQ(moved("data/a.dat"), "new") << "a file there is replaced";
  EXPECT_EQ(moved("top.dat"), "new");

  WriteFileBytes(game / "data/new.dat", "new");
  WriteFileBytes(game / "file", "a file, no folder");
  EXPECT_THROW(folder.MoveIntoPlace("data/new.dat", "file/x.dat"), EInOutError);
  EXPECT_THROW(folder.MoveIntoPlace("data/new.dat", "data/deep"), EInOutError) << "a folder stands there";
  EXPECT_EQ(ReadFileBytes(game / "data/new.dat"), "new");
  EXPECT_TRUE(fs::is_directory(game / "data/deep"));

#ifndef _WIN32
  if (geteuid() == 0) GTEST_SKIP() << "root may change a read-only file";
#endif
  fs::permissions(game / "data/a.dat", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  try {
    folder.MoveIntoPlace("data/new.dat", "data/a.dat");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const EInOutError& error) {
    EXPECT_NE(std::string(error.what()).find("Cannot replace"), std::string::npos) << error.what();
  }
  fs::permissions(game / "data/a.dat", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(ReadFileBytes(game / "data/a.dat"), "new");
  EXPECT_EQ(ReadFileBytes(game / "data/new.dat"), "new");
}

// A kept folder is reached through the handle taken when it was kept: a
// link put at its name later leads nowhere, and once the folder is removed
// its name is walked to again.
TEST_F(AnchoredFolderTest, KeptFolderStaysTheFolderItWas) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  TAnchoredFolder folder(game.path());
  folder.KeepOpen("data/deep");
  fs::rename(game / "data/deep", game / "data/moved");
  CreateDirectorySymlink(outside.path(), game / "data/deep");
  folder.CreateNew("data/deep/x.dat")->Close();
  EXPECT_TRUE(fs::exists(game / "data/moved/x.dat"));
  WriteFileBytes(game / "data/c.dat", "c");
  folder.MoveIntoPlace("data/c.dat", "data/deep/c.dat");
  EXPECT_EQ(ReadFileBytes(game / "data/moved/c.dat"), "c");
  ExpectOutsideUntouched();

  folder.RemoveTree("data/deep");  // the link itself goes, and the handle with it
  EXPECT_THROW(folder.CreateNew("data/deep/y.dat"), EInOutError);
  folder.MakeFolders("data/deep");
  folder.CreateNew("data/deep/y.dat")->Close();
  EXPECT_TRUE(fs::exists(game / "data/deep/y.dat"));
  EXPECT_FALSE(fs::exists(game / "data/moved/y.dat"));
  ExpectOutsideUntouched();
}

TEST_F(AnchoredFolderTest, RefusesNamesThatAreNotPlain) {
  TAnchoredFolder folder(game.path());
  for (const std::string& path : std::vector<std::string>{"", "/etc/passwd", "../x", "data/../a.dat", "data//a.dat", "./a", "data/",
                                 std::string("a\0b", 3)}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(folder.OpenRead(path), EInOutError);
    EXPECT_THROW(folder.CreateNew(path), EInOutError);
  }
}

TEST_F(AnchoredFolderTest, NewFilesMustBeNew) {
  TAnchoredFolder folder(game.path());
  EXPECT_THROW(folder.CreateNew("data/a.dat"), EInOutError);
  EXPECT_EQ(ReadFileBytes(game / "data/a.dat"), "inside");
  auto program = folder.CreateNew("run.sh", true);
#ifndef _WIN32  // Windows runs a program whatever its permissions
  EXPECT_NE(fs::status(game / "run.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
}

}  // namespace
}  // namespace orv::test
