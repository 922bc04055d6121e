// Whole update passes against a real nginx on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "PassHarness.h"
#include "fixtures/NginxServer.h"
#include "fixtures/PatchTree.h"
#include "fixtures/SymbolicLinks.h"
#include "fixtures/TempDir.h"
#include "support/platform/FileLock.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

using UpdatePassTest = PassTest;

// Only changed.dat and upper2.dat are to be fetched. current.dat already matches and must not even
// be rewritten.
TEST_F(UpdatePassTest, FetchesMissingAndChangedFilesAndLeavesCurrentOnesAlone) {
  tree.AddFile("files_critical", "current.dat", "same");
  tree.AddFile("files_critical", "changed.dat", "new content");
  tree.AddFile("files_critical", "system\\core.dll", "core");
  // A raw line bypasses AddFile, so the listed digest is upper-case exactly as written, with a
  // listed size of 10.
  tree.AddLine("files_critical", "upper2.dat|D41D8CD98F00B204E9800998ECF8427E|10");
  WriteFileBytes(game / "current.dat", "same");
  WriteFileBytes(game / "changed.dat", "old content");
  WriteFileBytes(game / "upper2.dat", "");
  // A real packed file is placed for upper2.dat, so its fetch succeeds instead of failing the
  // pass.
  WriteFileBytes(tree.PackedFile("upper2.dat"), Bzip2Pack(""));
  // The modification time is taken before the pass, to prove afterwards that current.dat was left
  // untouched.
  const auto before = fs::last_write_time(game / "current.dat");

  const PassRecord pass = Run();

  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_TRUE(pass.failures.empty());
  EXPECT_EQ(pass.outcome.End, TPassEnd::Updated);
  EXPECT_EQ(Game("changed.dat"), "new content");
  // The listed path uses a backslash and still lands in a subfolder of the game folder.
  EXPECT_EQ(Game("system/core.dll"), "core");
  EXPECT_EQ(Game("current.dat"), "same");
  EXPECT_EQ(fs::last_write_time(game / "current.dat"), before);
  EXPECT_FALSE(Fetched(pass, "current.dat"));
  // An upper-case digest never matches, so that file is fetched every time.
  EXPECT_TRUE(Fetched(pass, "upper2.dat"));
  // Neither the list nor any download's packed or partial file may remain in the game folder.
  for (const char* leftover : {"files.lst", "files.lst.bz2", "changed.dat.bz2", "changed.dat.part"})
    EXPECT_FALSE(fs::exists(game / leftover)) << leftover;
  // The default last revision differs from the tree's Rev, so a clean pass stores the new
  // revision, 5.
  EXPECT_EQ(pass.storedRevision, 5);
}

TEST_F(UpdatePassTest, WindowCallsComeInTheOrderOfThePass) {
  const std::string line = tree.AddFile("files_critical", "a.dat", "abc");
  // The packed size is the last field of the list line that AddFile returns.
  const std::string packedSize = line.substr(line.rfind('|') + 1);
  PassSettings settings;
  // A last revision equal to the tree's Rev, so the stored revision must be unchanged.
  settings.lastRevision = 5;
  const PassRecord pass = Run(settings);

  const std::vector<std::string>& calls = pass.calls;
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "HideButtons");
  EXPECT_EQ(calls[1], "ShowStatus Downloading updates list");
  // std::search requires these calls back to back, from verification through the start of the
  // queue.
  const std::vector<std::string> checking = {"ShowStatus Checking files", "SetGaugeMax 1 0", "SetTotalProgress 0",
                                             "ShowStatus Checking a.dat", "SetTotalProgress 0", "ShowStatus ",
                                             "SetGaugeMax 1 1", "ShowStatus Downloading a.dat",
                                             "SetGaugeMax 0 " + packedSize};
  auto start = std::search(calls.begin(), calls.end(), checking.begin(), checking.end());
  ASSERT_NE(start, calls.end()) << "verification and queue start out of order";
  // The unpacking may finish while the pass goes on, so its gauge calls
  // need only come in this order, not back to back.
  const std::vector<std::string> unpacking = {"ShowStatus Extracting a.dat", "SetTotalProgress 1", "SetFileProgress 0",
                                              "SetTotalProgress 0", "ShowStatus All the files have been updated"};
  // The unpacking calls are searched from the queue's start onward, each find starting where the
  // last one matched, so only their order is checked.
  auto at = start;
  for (const std::string& call : unpacking) {
    at = std::find(at, calls.end(), call);
    ASSERT_NE(at, calls.end()) << call << " missing or out of order";
  }
  const std::vector<std::string> tail = {"SetTotalProgress 0", "ShowStatus All the files have been updated",
                                         "ShowButtons"};
  // Comparing from the back checks that these three are the very last calls of the pass.
  EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), calls.rbegin())) << "end of pass out of order";
  // Rev equal to the last revision: nothing stored.
  EXPECT_EQ(pass.storedRevision, -100);
}

// A pass whose list did not change takes it from the cache, to the same
// window calls; a changed list or a damaged cache never stands in for it.
TEST_F(UpdatePassTest, ListCacheStandsInOnlyForTheSameList) {
  // The list cache gets its own temporary folder, so nothing cached survives between tests.
  TempDir cache;
  PassSettings cached;
  cached.listCacheFolder = cache.path().string();
  cached.lastRevision = 5;
  // Starts a fresh tree on the same served folder and reruns the fixture's SetUp. It then adds
  // a.dat with the given content and runs a pass that uses the cache.
  const auto publish = [&](const std::string& content) {
    tree = PatchTree(served.path());
    SetUp();
    tree.AddFile("files_critical", "a.dat", content);
    return Run(cached);
  };
  publish("version 1");
  ASSERT_EQ(Game("a.dat"), "version 1");
  PassSettings uncached;
  uncached.lastRevision = 5;
  // An uncached pass on the same list gives the reference window calls.
  const PassRecord unpacked = Run(uncached);
  // The packed list comes whole, as to the uncached pass; only its
  // unpacking is taken from the cache.
  for (const auto& entry : fs::directory_iterator(cache.path()))
    if (entry.path().filename().string().starts_with("fetched-")) fs::remove(entry.path());
  // The packed list is fetched again, but its unpacking is taken from the cache. The window calls
  // must match the uncached pass's exactly.
  const PassRecord restored = Run(cached);
  EXPECT_EQ(restored.calls, unpacked.calls);
  // Every file is current and the revision is unchanged, so the pass ends with an empty status.
  EXPECT_EQ(FinalStatus(restored), "");

  publish("version 2");
  EXPECT_EQ(Game("a.dat"), "version 2") << "a new list is unpacked, not taken from the cache";
  for (const auto& entry : fs::directory_iterator(cache.path())) {
    if (!entry.path().filename().string().starts_with("list-")) continue;  // the unpacked lists only
    std::string bytes = ReadFileBytes(entry.path());
    // The last "a.dat" in each cached list becomes "b.dat". A pass that used this copy would check
    // b.dat and leave the hand-changed a.dat alone.
    bytes[bytes.rfind("a.dat")] = 'b';  // in the remembered list, so it would be seen if used
    WriteFileBytes(entry.path(), bytes);
  }
  // a.dat is a critical file, so it is verified even at the same revision. Only a freshly unpacked
  // list would put it right.
  WriteFileBytes(game / "a.dat", "changed by hand");
  EXPECT_EQ(FinalStatus(Run(cached)), "All the files have been updated") << "the list is unpacked again";
  EXPECT_EQ(Game("a.dat"), "version 2");
  EXPECT_FALSE(fs::exists(game / "files.lst"));
}

// Without a key a list's revision may be anyone's: one stored from a forged
// list (2147483647, say) gives way to the next list's, lower or not.
TEST_F(UpdatePassTest, NormalFilesAreVerifiedOnlyWhenTheRevisionChangedOrAFullCheckIsAsked) {
  tree.AddFile("files_normal", "normal.dat", "n");
  struct Case {
    std::int32_t lastRevision;
    bool fullCheck;
    bool verified;
    std::int32_t stored;
  };
  // Every last revision other than 5 gets verified and stores 5, including 2147483647. Revision 5
  // alone skips the check and stores nothing. A full check at 5 verifies but still stores nothing,
  // because the revision did not change.
  for (const Case c : {Case{-1, false, true, 5}, Case{4, false, true, 5}, Case{5, false, false, -100},
                       Case{6, false, true, 5}, Case{2147483647, false, true, 5}, Case{5, true, true, -100}}) {
    // "x" is as long as "n", so only the content, not the size, shows the file differs.
    WriteFileBytes(game / "normal.dat", "x");  // changed in place: only its content tells
    PassSettings settings;
    settings.lastRevision = c.lastRevision;
    settings.fullCheck = c.fullCheck;
    const PassRecord pass = Run(settings);
    SCOPED_TRACE("last revision " + std::to_string(c.lastRevision) + (c.fullCheck ? " full check" : ""));
    EXPECT_EQ(Game("normal.dat"), c.verified ? "n" : "x");
    // A pass that checks nothing ends with an empty status.
    EXPECT_EQ(FinalStatus(pass), c.verified ? "All the files have been updated" : "");
    EXPECT_EQ(pass.storedRevision, c.stored);
  }
}

// Between releases the normal files' content is not read, but each is
// looked at: a file deleted, or a whole folder emptied, is fetched again
// instead of "up to date" being reported over it.
TEST_F(UpdatePassTest, ListedFilesGoneFromTheFolderAreFetchedAgainAtTheSameRevision) {
  tree.AddFile("files_critical", "critical.dat", "c");
  tree.AddFile("files_normal", "normal.dat", "n");
  tree.AddFile("files_normal", "deep/a/other.dat", "o");
  // A first pass fills the empty game folder, so the later runs start from current files.
  ASSERT_EQ(FinalStatus(Run()), "All the files have been updated");
  PassSettings settings;
  settings.lastRevision = 5;

  fs::remove(game / "normal.dat");
  // Same size as "o", so only a content check could find this change.
  WriteFileBytes(game / "deep/a/other.dat", "x");
  const PassRecord deleted = Run(settings);
  EXPECT_EQ(FinalStatus(deleted), "All the files have been updated") << ::testing::PrintToString(deleted.failures);
  EXPECT_EQ(Game("normal.dat"), "n");
  EXPECT_TRUE(Fetched(deleted, "normal.dat"));
  EXPECT_EQ(Game("deep/a/other.dat"), "x") << "its content waits for the next release or a full check";
  EXPECT_FALSE(Shown(deleted, "Checking deep\\a\\other.dat"));
  // The revision is unchanged, so nothing is stored even though a file was fetched.
  EXPECT_EQ(deleted.storedRevision, -100);

  // Removing everything, folders included, checks that whole missing subtrees such as deep/a are
  // recreated.
  for (const auto& entry : fs::directory_iterator(game.path())) fs::remove_all(entry.path());
  const PassRecord emptied = Run(settings);
  EXPECT_EQ(FinalStatus(emptied), "All the files have been updated") << ::testing::PrintToString(emptied.failures);
  // All three files must be back with their listed content after the folder was emptied.
  EXPECT_EQ(Game("critical.dat") + Game("normal.dat") + Game("deep/a/other.dat"), "cno");

  // A link standing for a listed file fails its entry, and what it leads to stays.
  if (!SymbolicLinksWork()) GTEST_SKIP() << kNoSymbolicLinks;
  TempDir outside;
  WriteFileBytes(outside / "target.dat", "outside");
  fs::remove(game / "normal.dat");
  // The link stands where the listed normal.dat belongs and leads outside the game folder.
  CreateSymlink(outside / "target.dat", game / "normal.dat");
  const PassRecord linked = Run(settings);
  EXPECT_EQ(linked.outcome.End, TPassEnd::Failed);
  // Only the linked entry fails; the other files are still current.
  ASSERT_EQ(linked.failures.size(), 1u);
  EXPECT_NE(linked.failures[0].find("a link stands at " + (game / "normal.dat").string()), std::string::npos)
      << linked.failures[0];
  // The file the link leads to must not be written through the link.
  EXPECT_EQ(ReadFileBytes(outside / "target.dat"), "outside");
}

TEST_F(UpdatePassTest, BackupKeepsTheReplacedFileOnlyWhenSwitchedOn) {
  tree.AddFile("files_normal", "data\\x.dat", "new");
  tree.AddFile("files_normal", "fresh.dat", "fresh");
  // Switched off first, so no backup from an earlier run can leave backup/data/x.dat in place when
  // it is expected absent.
  for (const std::int32_t backup : {0, 1}) {
    WriteFileBytes(game / "data/x.dat", "old");
    // fresh.dat is removed each round so it is new both times and has no old version to back up.
    fs::remove(game / "fresh.dat");
    PassSettings settings;
    settings.backupSwitch = backup;
    const PassRecord pass = Run(settings);
    EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
    EXPECT_EQ(Game("data/x.dat"), "new");
    // The backup keeps the listed path, data/x.dat, under the backup folder.
    EXPECT_EQ(fs::exists(game / "backup/data/x.dat"), backup == 1);
    if (backup == 1) {
      EXPECT_EQ(Game("backup/data/x.dat"), "old");
    }
    EXPECT_FALSE(fs::exists(game / "backup/fresh.dat")) << "a new file has nothing to back up";
  }
}

TEST_F(UpdatePassTest, PatchUrlWithoutTrailingSlashFetchesTheSameTree) {
  tree.AddFile("files_critical", "a.dat", "a");
  PassSettings settings;
  // The URL has no trailing slash; the pass must still find files.lst.bz2 and the packed files
  // under upd/patch.
  settings.patchUrls = {Server().Url("upd/patch")};
  const PassRecord pass = Run(settings);
  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_EQ(Game("a.dat"), "a");
}

TEST_F(UpdatePassTest, ListThatCannotBeFetchedOrUnpackedFailsAndLeavesNoListBehind) {
  if (!NginxServer::OwnServers()) GTEST_SKIP() << "needs an nginx of its own; FaultServerTest breaks the list so";
  // nginx's 444 closes the connection without a response. Together with the missing/ folder, where
  // nothing is served, this covers a list that cannot be fetched at all and one that is not found.
  Server("location = /gone/files.lst.bz2 { return 444; }");
  for (const std::string& url : {Server().Url("missing/"), Server().Url("gone/")}) {
    PassSettings settings;
    settings.patchUrls = {url};
    const PassRecord pass = Run(settings);
    SCOPED_TRACE(url);
    EXPECT_EQ(FinalStatus(pass), "Update Failed");
    EXPECT_EQ(pass.calls.back(), "ShowButtons");
    ASSERT_EQ(pass.failures.size(), 1u);
    EXPECT_NE(pass.failures[0].find("update list"), std::string::npos);
    EXPECT_EQ(pass.outcome.End, TPassEnd::Failed);
    // The outcome's causes are the same messages as the failures reported to the window.
    EXPECT_EQ(pass.outcome.Causes, pass.failures);
    // The pass fails before anything is written, so the game folder stays empty.
    EXPECT_TRUE(fs::is_empty(game.path())) << "nothing written to the game folder";
  }
}

// The outcome, not the status text, tells how a pass ended: a self-update
// refused for its sum, then files all current, ends with an empty status
// yet failed.
TEST_F(UpdatePassTest, ThePassEndsWithItsOutcomeWhateverItsLastStatus) {
  tree.AddFile("files_critical", "a.dat", "a");
  WriteFileBytes(game / "a.dat", "a");
  const PassRecord current = Run();
  // A pass that finds every file current ends as up to date, with no causes.
  EXPECT_EQ(current.outcome.End, TPassEnd::UpToDate);
  EXPECT_TRUE(current.outcome.Causes.empty());

  // The packed self-update unpacks to "swapped", while the listed sum is of "listed". The listed
  // size is the packed file's true size, so only the sum disagrees.
  WriteFileBytes(tree.PackedFile("Launcher"), Bzip2Pack("swapped"));
  tree.AddLine("self", "Launcher|" + Md5Of("listed") + "|" + std::to_string(fs::file_size(tree.PackedFile("Launcher"))));
  const PassRecord refused = Run();
  // The status text is empty as after an up-to-date pass, yet the outcome records the refusal as a
  // failure.
  EXPECT_EQ(FinalStatus(refused), "");
  EXPECT_EQ(refused.outcome.End, TPassEnd::Failed);
  ASSERT_EQ(refused.outcome.Causes.size(), 1u);
  EXPECT_EQ(refused.outcome.Causes, refused.failures);

  // Cancelled before the pass begins, so it stops at its first check.
  const std::atomic<bool> cancelled{true};
  PassSettings settings;
  settings.cancelled = &cancelled;
  const PassRecord stopped = Run(settings);
  EXPECT_EQ(FinalStatus(stopped), "Update cancelled");
  EXPECT_EQ(stopped.outcome.End, TPassEnd::Cancelled);
  // Cancelling still removes the working folder.
  EXPECT_FALSE(fs::exists(game / ".updater-work"));
}

// A list that cannot be had is reported with the download's own cause and
// the server's status, never as unsigned, even with a key built in.
TEST_F(UpdatePassTest, ListThatCannotBeHadNamesTheRealCause) {
  if (!NginxServer::OwnServers()) GTEST_SKIP() << "needs an nginx of its own, with redirects and pages of the test's";
  tree.AddFile("files_critical", "a.dat", "a");
  // Three lists that cannot be had: a redirect to itself, a redirect to an ftp URL, and an HTML
  // page served with status 200.
  Server("location = /loop/files.lst.bz2 { return 302 /loop/files.lst.bz2; }\n"
         "location = /elsewhere/files.lst.bz2 { return 302 ftp://127.0.0.1/files.lst.bz2; }\n"
         "location = /page/files.lst.bz2 { default_type text/html; return 200 '<html>welcome</html>'; }");
  const struct {
    std::string url;
    std::string cause;
  } cases[] = {
      {Server().Url("missing/"), "HTTP status 404"},
      {"http://127.0.0.1:" + std::to_string(FreePort()) + "/upd/patch/", "onnect"},
      {Server().Url("loop/"), "edirect"},
      {Server().Url("elsewhere/"), "ftp"},
      {Server().Url("page/"), "not a packed update list (they begin \"<html>welcome</h\"); check the patch URL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    PassSettings settings;
    settings.patchUrls = {c.url};
    // A public key is set, so the test checks that a download failure is still not reported as a
    // signature problem.
    settings.listPublicKey = std::string(64, 'a');
    const PassRecord pass = Run(settings);
    EXPECT_EQ(FinalStatus(pass), "Update Failed");
    ASSERT_EQ(pass.failures.size(), 1u);
    EXPECT_TRUE(pass.failures[0].starts_with("Cannot download the update list " + c.url)) << pass.failures[0];
    EXPECT_NE(pass.failures[0].find(c.cause), std::string::npos) << pass.failures[0];
    EXPECT_EQ(pass.failures[0].find("sign"), std::string::npos) << pass.failures[0];
    EXPECT_TRUE(fs::is_empty(game.path()));
  }
}

TEST_F(UpdatePassTest, UnreachableServerFailsWithoutTouchingTheFolder) {
  PassSettings settings;
  // A free port with nothing listening, so the connection is refused.
  settings.patchUrls = {"http://127.0.0.1:" + std::to_string(FreePort()) + "/upd/patch/"};
  const PassRecord pass = Run(settings);
  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  // No list, no packed file, no lock file, no working folder.
  EXPECT_TRUE(fs::is_empty(game.path()));
}

TEST_F(UpdatePassTest, FailedDownloadStopsTheQueueWhileFailedUnpackingLetsItGoOn) {
  if (!NginxServer::OwnServers()) GTEST_SKIP() << "needs an nginx of its own; FaultServerTest breaks a file so";
  for (const char* name : {"1.dat", "2.dat", "3.dat", "4.dat", "5.dat"}) tree.AddFile("files_critical", name, name);
  // Only 3.dat's packed file has its connection closed without a response. Entries before it must
  // be in place and those after it must not be fetched.
  Server("location = /upd/patch/3.dat.bz2 { return 444; }");
  const PassRecord refused = Run();
  EXPECT_EQ(FinalStatus(refused), "Update Failed");
  EXPECT_TRUE(Fetched(refused, "3.dat"));
  EXPECT_FALSE(Fetched(refused, "4.dat"));
  // The queue stopped at the failed download, so 4.dat was never written.
  EXPECT_FALSE(fs::exists(game / "4.dat"));
  // The failed download leaves no packed file behind.
  EXPECT_FALSE(fs::exists(game / "3.dat.bz2"));
  EXPECT_EQ(Game("1.dat") + Game("2.dat"), "1.dat2.dat") << "entries before the failure are in place";
  ASSERT_EQ(refused.failures.size(), 1u);
  EXPECT_NE(refused.failures[0].find("3.dat.bz2"), std::string::npos);
}

TEST_F(UpdatePassTest, ErrorPageDamagedOrTruncatedPackedFileFailsItsEntryOnlyAndKeepsTheOldFile) {
  const std::string big(300000, 'x');
  for (const char* name : {"1.dat", "2.dat", "3.dat", "4.dat", "5.dat"}) tree.AddFile("files_critical", name, big + name);
  // With its packed file gone, 2.dat's fetch gets the server's 404 page.
  fs::remove(tree.PackedFile("2.dat"));                           // 404 page
  WriteFileBytes(tree.PackedFile("3.dat"), "<html>not bzip2</html>");  // not bzip2
  const std::string packed = ReadFileBytes(tree.PackedFile("4.dat"));
  WriteFileBytes(tree.PackedFile("4.dat"), packed.substr(0, packed.size() / 2));  // cut short
  // Old copies of the three broken entries, which must survive their failures.
  for (const char* name : {"2.dat", "3.dat", "4.dat"}) WriteFileBytes(game / name, "old");

  const PassRecord pass = Run();

  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  // Each broken entry fails on its own. 5.dat after them is still put in place, unlike after a
  // failed download.
  EXPECT_EQ(pass.failures.size(), 3u);
  for (const char* name : {"2.dat", "3.dat", "4.dat"}) {
    EXPECT_EQ(Game(name), "old") << name;
    EXPECT_FALSE(fs::exists(game / (std::string(name) + ".bz2"))) << name;
    EXPECT_FALSE(fs::exists(game / (std::string(name) + ".part"))) << name;
  }
  EXPECT_EQ(Game("5.dat"), big + "5.dat");
  EXPECT_EQ(pass.storedRevision, -100) << "a pass with a failed file stores no revision, so the next one checks again";
}

TEST_F(UpdatePassTest, PackedFileUnpackingBeyondTheBoundIsRefusedAsABomb) {
  // 8 MiB of zero bytes packs small but unpacks far past the 1 MiB bound set below.
  tree.AddFile("files_critical", "bomb.dat", std::string(8 << 20, '\0'));
  tree.AddFile("files_critical", "after.dat", "after");
  WriteFileBytes(game / "bomb.dat", "old");
  PassSettings settings;
  settings.maxUnpackedSize = 1 << 20;
  const PassRecord pass = Run(settings);
  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  ASSERT_EQ(pass.failures.size(), 1u);
  // The bound appears in the message as 1.0 MB.
  EXPECT_NE(pass.failures[0].find("unpacks to more than 1.0 MB"), std::string::npos) << pass.failures[0];
  // The old file stays and no partial unpacking is left behind.
  EXPECT_EQ(Game("bomb.dat"), "old");
  EXPECT_FALSE(fs::exists(game / "bomb.dat.part"));
  // Only the refused entry fails; the next one is still updated.
  EXPECT_EQ(Game("after.dat"), "after");
}

TEST_F(UpdatePassTest, ErrorsThatWouldEndThePassSilentlyEndItAsFailedWithACause) {
  struct Case {
    std::string name;
    std::string rev;
    std::string line;
    std::string throwOn;
  };
  // Each case would otherwise end the pass with no cause. A malformed Rev, entry line or size
  // breaks the list, and throwOn makes the window call that matches it raise.
  const std::vector<Case> cases = {
      {"Rev not a number", "five", "", ""},
      {"short entry line", "5", "only|two", ""},
      {"size not a number", "5", "x.dat|" + Md5Of("x") + "|big", ""},
      {"negative size", "5", "x.dat|" + Md5Of("x") + "|-3", ""},
      {"window call raises", "5", "", "ShowStatus Checking files"},
  };
  tree.AddFile("files_critical", "ok.dat", "ok");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree for each case, so no bad line from an earlier case remains in the list.
    tree = PatchTree(served.path());
    tree.SetSetting("Rev", c.rev);
    tree.SetSetting("ModHosts", "0");
    tree.AddFile("files_critical", "ok.dat", "ok");
    if (!c.line.empty()) tree.AddLine("files_critical", c.line);
    tree.Publish();
    RecordingFrontEnd frontEnd;
    frontEnd.throwOn = c.throwOn;
    PassSettings settings;
    settings.patchUrls = {PatchUrl()};
    // RunPass is called with this front end directly, so the pass uses its throwOn.
    RunPass(frontEnd, game.path(), settings);
    const PassRecord& pass = frontEnd.record;
    EXPECT_EQ(FinalStatus(pass), "Update Failed");
    EXPECT_EQ(pass.failures.size(), 1u);
    // Even after a window call raised, the buttons are shown again at the end.
    EXPECT_EQ(pass.calls.back(), "ShowButtons");
    EXPECT_EQ(pass.storedRevision, -100);
  }
}

TEST_F(UpdatePassTest, SecondPassOnTheSameFolderIsRefused) {
  tree.AddFile("files_critical", "a.dat", "a");
  // The test holds the folder's lock for its whole scope, so the pass finds it taken.
  const auto held = FileLock::TryAcquire(game.path());
  ASSERT_TRUE(held);
  const PassRecord pass = Run();
  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  ASSERT_EQ(pass.failures.size(), 1u);
  EXPECT_NE(pass.failures[0].find("Another update is already running"), std::string::npos);
  // The refused pass fetches nothing.
  EXPECT_FALSE(fs::exists(game / "a.dat"));
}

TEST_F(UpdatePassTest, FileGaugeFollowsTheBytesOfADownloadAndEndsOnItsFinalValue) {
  std::string content(200000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7919) % 251);
  const std::string line = tree.AddFile("files_critical", "big.dat", content);
  // The packed size is the last field of the list line, which the file gauge must reach.
  const int packed = std::stoi(line.substr(line.rfind('|') + 1));
  const PassRecord pass = Run();
  ASSERT_EQ(Game("big.dat"), content);
  const auto start = std::find(pass.calls.begin(), pass.calls.end(), "ShowStatus Downloading big.dat");
  ASSERT_NE(start, pass.calls.end());
  int previous = 0;
  // Only the file progress calls of the download are read, up to the start of the extracting step.
  for (auto it = start; it != pass.calls.end() && *it != "ShowStatus Extracting big.dat"; ++it) {
    if (it->rfind("SetFileProgress ", 0) != 0) continue;
    // 16 is the length of "SetFileProgress ", so the number follows it.
    const int position = std::stoi(it->substr(16));
    // A progress of 0 resets the gauge, which ends the download's run of values.
    if (position == 0) break;
    EXPECT_GT(position, previous);
    previous = position;
  }
  // The last value before the reset must be the whole packed size.
  EXPECT_EQ(previous, packed);
}

}  // namespace
}  // namespace orv::test
