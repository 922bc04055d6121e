// A hostile mirror and a hostile game folder: whatever the server sends in
// place of a listed file, and whatever links stand in the folder, nothing but
// the listed bytes is installed and nothing outside the game folder is
// touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "PassHarness.h"
#include "engine/SpaceNeed.h"
#include "fixtures/SymbolicLinks.h"
#include "support/ByteUnits.h"
#include "support/ListSignature.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

class HostileMirrorTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    WriteFileBytes(outside / "secret", "secret");
  }
  // Signs the list as Run will publish it.
  void Sign() {
    tree.Publish();
    WriteFileBytes(tree.PatchFolder() / "files.lst.bz2.sig",
                   SignList(ReadFileBytes(tree.PatchFolder() / "files.lst.bz2"), keys.secretKeyHex));
  }
  PassSettings Keyed() {
    PassSettings settings;
    settings.listPublicKey = keys.publicKeyHex;
    return settings;
  }
  // Everything outside the game folder is as the test made it.
  void ExpectOutsideUntouched() {
    EXPECT_EQ(ReadFileBytes(outside / "secret"), "secret");
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(outside.path()))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"secret"});
  }
  bool Reported(const PassRecord& pass, const std::string& text) {
    return std::any_of(pass.failures.begin(), pass.failures.end(),
                       [&](const std::string& failure) { return failure.find(text) != std::string::npos; });
  }

  TempDir outside;
  const TListKeyPair keys = GenerateListKeyPair();
};

// The list is the operator's, signed; the packed files are a mirror's own.
TEST_F(HostileMirrorTest, SwappedPackedFileOrUpdaterIsNeverInstalled) {
  tree.AddFile("files_critical", "a.dat", "the operator's a");
  tree.AddFile("files_critical", "b.dat", "the operator's b");
  WriteFileBytes(game / "Launcher", "version 1");
  WriteFileBytes(tree.PackedFile("Launcher"), Bzip2Pack("version 2"));
  tree.AddLine("self", "Launcher|" + Md5Of("version 2") + "|" + std::to_string(fs::file_size(tree.PackedFile("Launcher"))));
  Sign();
  WriteFileBytes(tree.PackedFile("a.dat"), Bzip2Pack("the mirror's a"));
  WriteFileBytes(tree.PackedFile("Launcher"), Bzip2Pack("the mirror's updater"));
  WriteFileBytes(game / "a.dat", "old a");

  const PassRecord pass = Run(Keyed());

  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  EXPECT_EQ(Game("a.dat"), "old a");
  EXPECT_EQ(Game("b.dat"), "the operator's b");
  EXPECT_EQ(Game("Launcher"), "version 1");
  EXPECT_EQ(pass.outcome.End, TPassEnd::Failed);
  EXPECT_TRUE(Reported(pass, "\"a.dat\": the unpacked file's MD5 sum is " + Md5Of("the mirror's a") +
                                 " where the update list gives \"" + Md5Of("the operator's a") + "\""));
  EXPECT_TRUE(Reported(pass, "new version cannot be installed: the unpacked file's MD5 sum is " +
                                 Md5Of("the mirror's updater")));
  EXPECT_EQ(pass.storedRevision, -100);
  EXPECT_FALSE(fs::exists(game / ".updater-work"));
}

// Without a side list to give unpacked sizes, a bomb in place of a listed
// file stops within the free space the queue's plan found, long before the
// general bound, and the old file stays.
TEST_F(HostileMirrorTest, BombWithoutASideListStopsWithinTheFreeSpace) {
  tree.AddFile("files_critical", "a.dat", "0123456789");
  tree.AddFile("files_critical", "b.dat", "b");
  WriteFileBytes(tree.PackedFile("a.dat"), Bzip2Pack(std::string(24 << 20, '\0')));
  WriteFileBytes(game / "a.dat", "old a");
  PassSettings settings;
  settings.freeSpace = [](const fs::path&) { return std::optional<std::uintmax_t>(8'000'000); };

  const PassRecord pass = Run(settings);

  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  ASSERT_EQ(pass.failures.size(), 1u);
  EXPECT_NE(pass.failures[0].find("\"a.dat\": The packed data unpacks to more than 7.6 MB"), std::string::npos)
      << pass.failures[0];
  EXPECT_EQ(Game("a.dat"), "old a");
  EXPECT_EQ(Game("b.dat"), "b");
  EXPECT_FALSE(fs::exists(game / ".updater-work"));
}

// With room to spare and no side list, a few packed bytes still cannot
// unpack past what real game data packed so small can make: the bomb stops
// at the floor for runs of one byte, which a genuine file of zeros below it
// stays within.
TEST_F(HostileMirrorTest, BombWithoutASideListStopsAtTheGameDataBound) {
  const std::string zeros(24 << 20, '\0');
  tree.AddFile("files_critical", "zeros.dat", zeros);
  tree.AddFile("files_critical", "a.dat", "0123456789");
  WriteFileBytes(tree.PackedFile("a.dat"), Bzip2Pack(std::string(40 << 20, '\0')));
  WriteFileBytes(game / "a.dat", "old a");
  PassSettings settings;
  settings.freeSpace = [](const fs::path&) { return std::optional<std::uintmax_t>(std::uintmax_t{1} << 40); };

  const PassRecord pass = Run(settings);

  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  ASSERT_EQ(pass.failures.size(), 1u);
  EXPECT_NE(pass.failures[0].find("\"a.dat\": The packed data unpacks to more than " + ByteCountText(kUnpackFloor)),
            std::string::npos)
      << pass.failures[0];
  EXPECT_EQ(Game("a.dat"), "old a");
  EXPECT_TRUE(Game("zeros.dat") == zeros);
  EXPECT_FALSE(fs::exists(game / ".updater-work"));
}

// A pass of revision 2 puts the new executable in place, but another file
// fails, so revision 2 is not applied; revision 1's signed list, sent again,
// must not put the old executable back.
TEST_F(HostileMirrorTest, OlderSignedListAfterAFailedPassIsRefused) {
  tree.SetSetting("Rev", "1");
  tree.AddFile("files_critical", "system\\orv.exe", "executable 1");
  Sign();
  std::map<fs::path, std::string> release1;
  for (const fs::path& file : {tree.PatchFolder() / "files.lst.bz2", tree.PatchFolder() / "files.lst.bz2.sig",
                               tree.PackedFile("system\\orv.exe")})
    release1[file] = ReadFileBytes(file);
  WriteFileBytes(game / "system/orv.exe", "executable 1");

  tree = PatchTree(served.path());
  tree.SetSetting("Rev", "2");
  tree.SetSetting("ModHosts", "0");
  tree.AddFile("files_critical", "system\\orv.exe", "executable 2");
  tree.AddFile("files_critical", "data.pak", "data 2");
  Sign();
  WriteFileBytes(tree.PackedFile("data.pak"), "<html>busy</html>");
  PassSettings settings = Keyed();
  settings.lastRevision = 1;
  settings.verifiedRevision = 1;
  const PassRecord failed = Run(settings);
  ASSERT_EQ(FinalStatus(failed), "Update Failed");
  ASSERT_EQ(Game("system/orv.exe"), "executable 2");
  EXPECT_EQ(failed.storedRevision, -100);
  EXPECT_EQ(failed.storedVerifiedRevision, 2);

  for (const auto& [file, bytes] : release1) WriteFileBytes(file, bytes);
  settings.patchUrls = {PatchUrl()};
  settings.verifiedRevision = failed.storedVerifiedRevision;
  RecordingFrontEnd replay;
  RunPass(replay, game.path(), settings);

  EXPECT_EQ(FinalStatus(replay.record), "Update Failed");
  EXPECT_TRUE(Reported(replay.record, "its revision 1 is older than the signed revision 2"));
  EXPECT_EQ(Game("system/orv.exe"), "executable 2");
  EXPECT_EQ(replay.record.storedRevision, -100);
  EXPECT_EQ(replay.record.storedVerifiedRevision, -100);
}

// Links at every name the pass writes, or ever wrote: the pass writes
// through none of them.
TEST_F(HostileMirrorTest, LinksAtWorkingNamesAreNeverWrittenThrough) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  tree.AddFile("files_critical", "a.dat", "new a");
  tree.AddFile("files_normal", "b.dat", "new b");
  WriteFileBytes(game / "a.dat", "old a");
  WriteFileBytes(game / "b.dat", "old b");
  CreateDirectorySymlink(outside.path(), game / ".updater-work");
  CreateDirectorySymlink(outside.path(), game / "backup");
  for (const char* name : {"files.lst", "files.lst.bz2", "files.lst.bz2.sig", "a.dat.bz2", "a.dat.part", "update.sh",
                           "updater.lock"})
    CreateSymlink(outside / "secret", game / name);
  Sign();
  PassSettings settings = Keyed();
  settings.backupSwitch = 1;

  const PassRecord pass = Run(settings);

  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_EQ(Game("a.dat"), "new a");
  EXPECT_EQ(Game("b.dat"), "new b");
  EXPECT_EQ(Game("backup/b.dat"), "old b");
  EXPECT_FALSE(fs::is_symlink(game / "backup"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(game / ".updater-work")));
  ExpectOutsideUntouched();
}

// A listed file that is a link, or lies behind one, is refused for its own
// entry; the others go on.
TEST_F(HostileMirrorTest, LinkAtAListedPathFailsThatEntryOnly) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  tree.AddFile("files_critical", "linked.dat", "new");
  tree.AddFile("files_critical", "out\\inside.dat", "new");
  tree.AddFile("files_critical", "fine.dat", "fine");
  CreateSymlink(outside / "secret", game / "linked.dat");
  CreateDirectorySymlink(outside.path(), game / "out");

  const PassRecord pass = Run();

  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  EXPECT_EQ(pass.failures.size(), 2u);
  EXPECT_TRUE(Reported(pass, "Refused the update list entry \"linked.dat\": a link stands at"));
  EXPECT_TRUE(Reported(pass, "Refused the update list entry \"out\\inside.dat\": a link stands at"));
  EXPECT_EQ(Game("fine.dat"), "fine");
  EXPECT_TRUE(fs::is_symlink(game / "linked.dat"));
  EXPECT_EQ(Server().Requests("upd/patch/linked.dat.bz2"), 0);
  ExpectOutsideUntouched();
}

// A folder that was checked is swapped for a link while its file downloads:
// the file is not put through the link.
TEST_F(HostileMirrorTest, FolderSwappedForALinkDuringADownloadIsNotWrittenThrough) {
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  if (!NginxServer::OwnServers()) GTEST_SKIP() << "needs an nginx of its own, slowed down";
  std::string big(1 << 20, '\0');
  // Bytes bzip2 cannot shrink, so the packed file is as slow to fetch as the file is large.
  std::uint32_t seed = 7;
  for (char& byte : big) byte = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  tree.AddFile("files_critical", "data\\big.dat", big);
  tree.AddFile("files_critical", "data\\after.dat", "after");
  fs::create_directory(game / "data");
  Server("limit_rate 2m;");
  bool swapped = false;
  const PassRecord pass = Run({}, [&](const std::string& status) {
    if (status != "Downloading data\\big.dat" || swapped) return;
    fs::rename(game / "data", game / "data-moved");
    CreateDirectorySymlink(outside.path(), game / "data");
    swapped = true;
  });

  ASSERT_TRUE(swapped);
  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  EXPECT_TRUE(Reported(pass, "a link stands at")) << (pass.failures.empty() ? "" : pass.failures[0]);
  EXPECT_FALSE(fs::exists(game / "data-moved/big.dat"));
  ExpectOutsideUntouched();
  EXPECT_EQ(pass.storedRevision, -100);
}

// Listed files named like working files are ordinary files, over revisions.
TEST_F(HostileMirrorTest, ListedNamesakesOfWorkingNamesSurviveEveryPass) {
  const std::vector<std::string> names = {"p.dat", "p.dat.bz2", "q.dat", "q.dat.part", "q.dat.new",
                                          "update.sh", "updater.lock"};
  for (int revision : {5, 6}) {
    SCOPED_TRACE(revision);
    tree = PatchTree(served.path());
    tree.SetSetting("Rev", std::to_string(revision));
    tree.SetSetting("ModHosts", "0");
    for (const std::string& name : names) tree.AddFile("files_critical", name, name + " of " + std::to_string(revision));
    const PassRecord pass = Run();
    EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
    for (const std::string& name : names) EXPECT_EQ(Game(name), name + " of " + std::to_string(revision));
    const PassRecord again = Run();
    EXPECT_EQ(FinalStatus(again), "");
    for (const std::string& name : names) EXPECT_EQ(Game(name), name + " of " + std::to_string(revision));
  }
}

TEST_F(HostileMirrorTest, EntryAimedAtTheWorkingFolderIsRefused) {
  tree.AddLine("files_critical", ".updater-work\\1.bz2|" + Md5Of("x") + "|10");
  tree.AddFile("files_critical", "a.dat", "a");
  const PassRecord pass = Run();
  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  EXPECT_TRUE(Reported(pass, "working folder"));
  EXPECT_EQ(Server().Requests("upd/patch/.updater-work/1.bz2"), 0);
}

// A signature or a list beyond its bound is refused without taking more.
TEST_F(HostileMirrorTest, OversizedSignatureOrListIsRefused) {
  tree.AddFile("files_critical", "a.dat", "a");
  Sign();
  WriteFileBytes(tree.PatchFolder() / "files.lst.bz2.sig", std::string(1 << 20, 's'));
  const PassRecord signature = Run(Keyed());
  EXPECT_EQ(FinalStatus(signature), "Update Failed");
  EXPECT_TRUE(Reported(signature, "more than 512 bytes")) << signature.failures[0];
  EXPECT_FALSE(fs::exists(game / "a.dat"));

  PassSettings small;
  small.maxListSize = 64;
  for (int i = 0; i < 50; ++i) tree.AddFile("files_critical", "f" + std::to_string(i) + ".dat", std::to_string(i));
  const PassRecord list = Run(small);
  EXPECT_EQ(FinalStatus(list), "Update Failed");
  EXPECT_TRUE(Reported(list, "more than 64 bytes")) << list.failures[0];
  EXPECT_FALSE(fs::exists(game / "a.dat"));
  EXPECT_TRUE(fs::is_empty(game.path()));
}

}  // namespace
}  // namespace orv::test
