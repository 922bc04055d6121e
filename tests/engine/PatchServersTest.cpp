// Several patch servers, tried in the operator's order: the list of the
// highest revision among their valid ones (the first server's on a tie),
// each file from that server and, when it fails there, from the next in turn.
#include <gtest/gtest.h>

#include <filesystem>

#include "PassHarness.h"
#include "engine/PatchServers.h"
#include "fixtures/FaultServer.h"
#include "fixtures/Loopback.h"
#include "support/ListSignature.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

class PatchServersTest : public PassTest {
 protected:
  // A mirror's tree: its own list and packed files, served by its own nginx.
  struct Mirror {
    TempDir root;
    PatchTree tree{root.path()};
    std::unique_ptr<NginxServer> server;
  };

  void Serve(Mirror& mirror) { mirror.server = std::make_unique<NginxServer>(mirror.root.path()); }
  static std::string DeadServer() { return "http://127.0.0.1:" + std::to_string(FreePort()) + "/upd/patch/"; }
  // Signs the tree's list as Run will publish it again.
  static void Sign(const PatchTree& tree, const std::string& secretKey) {
    tree.Publish();
    WriteFileBytes(tree.PatchFolder() / "files.lst.bz2.sig",
                   SignList(ReadFileBytes(tree.PatchFolder() / "files.lst.bz2"), secretKey));
  }
  const TListKeyPair keys = GenerateListKeyPair();
};

// A server that cannot be reached, then a mirror caught half way through
// its copy of a new release (the new list, but the old files, one missing),
// then the main server. The list comes from the mirror, the first of the
// two with revision 5; each file that is old or missing there comes from the
// main server; the dead server is not asked again.
TEST_F(PatchServersTest, DeadServerAndLaggingMirrorArePassedOver) {
  Mirror lagging;
  lagging.tree.AddFile("files_critical", "a.dat", "old a");
  lagging.tree.AddFile("files_critical", "b.dat", "old b");
  for (const char* name : {"a.dat", "b.dat", "c.dat"}) tree.AddFile("files_critical", name, std::string("new ") + name);
  tree.Publish();
  fs::copy_file(tree.PatchFolder() / "files.lst.bz2", lagging.tree.PatchFolder() / "files.lst.bz2");
  Serve(lagging);

  PassSettings settings;
  settings.patchUrls = {DeadServer(), lagging.server->Url("upd/patch/"), PatchUrl()};
  const PassRecord pass = Run(settings);

  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
  EXPECT_EQ(pass.storedRevision, 5);
  for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Game(name), std::string("new ") + name);
    const std::string packed = std::string("upd/patch/") + name + ".bz2";
    EXPECT_EQ(lagging.server->Requests(packed), 1) << "asked from the list's server first";
    EXPECT_EQ(Server().Requests(packed), 1);
  }
  EXPECT_EQ(lagging.server->Requests("upd/patch/files.lst.bz2"), 1);
  EXPECT_EQ(Server().Requests("upd/patch/files.lst.bz2"), 1);
}

// A lagging first mirror still serves the last release: the second
// server's newer list is the one applied, signed or not.
TEST_F(PatchServersTest, NewestListAmongTheServersIsApplied) {
  for (const bool keyed : {false, true}) {
    SCOPED_TRACE(keyed ? "signed" : "unsigned");
    Mirror lagging;
    lagging.tree.SetSetting("Rev", "4");
    lagging.tree.SetSetting("ModHosts", "0");
    lagging.tree.AddFile("files_critical", "a.dat", "old a");
    tree = PatchTree(served.path());
    tree.SetSetting("Rev", "5");
    tree.SetSetting("ModHosts", "0");
    tree.AddFile("files_critical", "a.dat", "new a");
    PassSettings settings;
    if (keyed) {
      Sign(lagging.tree, keys.secretKeyHex);
      Sign(tree, keys.secretKeyHex);
      settings.listPublicKey = keys.publicKeyHex;
    }
    lagging.tree.Publish();
    Serve(lagging);
    fs::remove(game / "a.dat");
    settings.patchUrls = {lagging.server->Url("upd/patch/"), PatchUrl()};
    settings.lastRevision = 3;
    const PassRecord pass = Run(settings);

    EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
    EXPECT_EQ(Game("a.dat"), "new a");
    EXPECT_EQ(pass.storedRevision, 5);
    EXPECT_EQ(pass.storedVerifiedRevision, keyed ? 5 : -100);
    EXPECT_EQ(lagging.server->Requests("upd/patch/a.dat.bz2"), 0);
  }
}

// One key signs both the list and the side list. A hostile first mirror
// serves the signed side list as the list: signed with its kind's label it
// does not pass as a list, and signed the old way, before labels, it passes
// but cannot be applied; either way the next server's list is taken.
TEST_F(PatchServersTest, SignedSideListServedAsTheListSendsThePassToTheNextServer) {
  tree.AddFile("files_critical", "a.dat", "new a");
  Sign(tree, keys.secretKeyHex);
  const std::string side = Bzip2Pack("[settings]\r\nRev|5\r\n[/settings]\r\n[sizes]\r\n[/sizes]\r\n");
  for (const TSignedKind kind : {TSignedKind::SideList, TSignedKind::UpdateList}) {
    SCOPED_TRACE(kind == TSignedKind::SideList ? "labelled" : "signed before labels");
    Mirror hostile;
    WriteFileBytes(hostile.tree.PatchFolder() / "files.lst.bz2", side);
    WriteFileBytes(hostile.tree.PatchFolder() / "files.lst.bz2.sig", SignList(side, keys.secretKeyHex, kind));
    Serve(hostile);
    fs::remove(game / "a.dat");
    PassSettings settings;
    settings.listPublicKey = keys.publicKeyHex;
    settings.patchUrls = {hostile.server->Url("upd/patch/"), PatchUrl()};
    const PassRecord pass = Run(settings);

    EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
    EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
    EXPECT_EQ(Game("a.dat"), "new a");
    EXPECT_EQ(pass.storedRevision, 5);
  }
}

// A mirror whose list is older than the revision already applied is passed
// over for the next server's, and none of its files is asked for.
TEST_F(PatchServersTest, OlderListIsPassedOverForTheNextServers) {
  Mirror behind;
  behind.tree.SetSetting("Rev", "4");
  behind.tree.SetSetting("ModHosts", "0");
  behind.tree.AddFile("files_critical", "a.dat", "old a");
  behind.tree.Publish();
  Serve(behind);
  tree.AddFile("files_critical", "a.dat", "new a");

  PassSettings settings;
  settings.patchUrls = {behind.server->Url("upd/patch/"), PatchUrl()};
  settings.lastRevision = 5;
  const PassRecord pass = Run(settings);

  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_EQ(Game("a.dat"), "new a");
  EXPECT_EQ(behind.server->Requests("upd/patch/files.lst.bz2"), 1);
  EXPECT_EQ(behind.server->Requests("upd/patch/a.dat.bz2"), 0);
  EXPECT_EQ(Server().Requests("upd/patch/a.dat.bz2"), 1);
}

// Every server fails a file: the entry fails with each server's cause, the
// old file stays, and the queue goes on.
TEST_F(PatchServersTest, FileThatNoServerDeliversFailsWithEachServersCause) {
  Mirror mirror;
  tree.AddFile("files_critical", "a.dat", "new a");
  tree.AddFile("files_critical", "z.dat", "new z");
  tree.Publish();
  fs::copy_file(tree.PatchFolder() / "files.lst.bz2", mirror.tree.PatchFolder() / "files.lst.bz2");
  fs::copy_file(tree.PackedFile("z.dat"), mirror.tree.PackedFile("z.dat"));
  fs::remove(tree.PackedFile("a.dat"));
  Serve(mirror);
  WriteFileBytes(game / "a.dat", "old a");

  PassSettings settings;
  settings.patchUrls = {PatchUrl(), mirror.server->Url("upd/patch/")};
  const PassRecord pass = Run(settings);

  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  ASSERT_EQ(pass.failures.size(), 1u);
  EXPECT_NE(pass.failures[0].find(PatchUrl() + "a.dat.bz2"), std::string::npos) << pass.failures[0];
  EXPECT_NE(pass.failures[0].find(mirror.server->Url("upd/patch/a.dat.bz2")), std::string::npos) << pass.failures[0];
  EXPECT_NE(pass.failures[0].find("HTTP status 404"), std::string::npos) << pass.failures[0];
  EXPECT_EQ(Game("a.dat"), "old a");
  EXPECT_EQ(Game("z.dat"), "new z");
}

// A file's name becomes a URL for that very file whatever bytes it holds;
// a name that made a valid URL already makes the same one.
TEST(PackedUrlTest, PathBytesAreEncodedAndValidNamesStayAsTheyWere) {
  const TPatchServers servers({"http://host/upd/patch"});
  const std::string sum(32, 'a');
  const struct {
    std::string path;
    std::string url;
  } cases[] = {
      {"data\\a-b_c.~1.dat", "data/a-b_c.~1.dat"},
      {"x/(1)+[2]", "x/(1)+%5B2%5D"},
      {"with blank.dat", "with%20blank.dat"},
      {"100%.dat", "100%25.dat"},
      {"what?#.dat", "what%3F%23.dat"},
      {"caf\xc3\xa9.dat", "caf%C3%A9.dat"},
      {"tab\there\x7f", "tab%09here%7F"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(servers.PackedUrl(0, c.path, sum), "http://host/upd/patch/" + c.url + ".bz2?md5=" + sum) << c.path;
}

// A hand-made list names a file with a blank: it is fetched under its
// encoded name, and the files after it are not taken for unreachable.
TEST_F(PatchServersTest, NameWithABlankIsFetchedAndTheQueueGoesOn) {
  tree.AddFile("files_critical", "with blank.dat", "blank");
  tree.AddFile("files_critical", "after.dat", "after");
  const PassRecord pass = Run();
  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
  EXPECT_EQ(Game("with blank.dat"), "blank");
  EXPECT_EQ(Game("after.dat"), "after");
}

// The list's server answers one file, then sends nothing more: that file
// comes from the next server at once, and so do the files after it.
TEST_F(PatchServersTest, ServerThatStalledAFileIsAskedLastForTheRest) {
  for (const char* name : {"a.dat", "b.dat", "c.dat"}) tree.AddFile("files_critical", name, std::string("new ") + name);
  tree.Publish();
  FaultServer stalling(served.path());
  stalling.SetFault("upd/patch/a.dat.bz2", Fault{Fault::Kind::StallAfter, 10, {}, 0});

  PassSettings settings;
  settings.patchUrls = {stalling.Url("upd/patch/"), PatchUrl()};
  settings.stallTimeoutSeconds = 1;
  settings.retryPause = std::chrono::milliseconds(50);
  const PassRecord pass = Run(settings);

  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  EXPECT_TRUE(pass.failures.empty()) << pass.failures.front();
  for (const char* name : {"a.dat", "b.dat", "c.dat"}) EXPECT_EQ(Game(name), std::string("new ") + name);
  EXPECT_EQ(stalling.Requests("upd/patch/a.dat.bz2"), 1) << "a stalled transfer is not tried again there";
  EXPECT_EQ(stalling.Requests("upd/patch/b.dat.bz2"), 0);
  EXPECT_EQ(stalling.Requests("upd/patch/c.dat.bz2"), 0);
  EXPECT_EQ(Server().Requests("upd/patch/b.dat.bz2"), 1);
}

// The command line takes --patch-url more than once, in the order tried;
// the restarted updater of a self-update would get them all again.
TEST_F(PatchServersTest, CommandLineTakesSeveralPatchUrlsInOrder) {
  tree.AddFile("files_critical", "a.dat", "new a");
  tree.Publish();
  Mirror listOnly;  // gives the list, lacks the file
  fs::copy_file(tree.PatchFolder() / "files.lst.bz2", listOnly.tree.PatchFolder() / "files.lst.bz2");
  Serve(listOnly);
  TempDir config;
  std::string command = ShellQuote(UPDATE_CLIENT) + " --game-folder " + ShellQuote(game.path().string()) +
                        " --patch-url " + listOnly.server->Url("upd/patch/") + " --patch-url " + PatchUrl() + " 2>&1";
#ifndef _WIN32  // the revisions and the list cache of the test's own
  command = "XDG_CONFIG_HOME='" + config.path().string() + "' XDG_CACHE_HOME='" + config.path().string() + "' " + command;
#endif
  const ShellResult result = RunCommand(command);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(Game("a.dat"), "new a");
  EXPECT_EQ(listOnly.server->Requests("upd/patch/a.dat.bz2"), 1) << "the list's server of the two on a tie is the first";
  EXPECT_EQ(Server().Requests("upd/patch/a.dat.bz2"), 1);
}

}  // namespace
}  // namespace orv::test
