// The real update-client.exe under Windows' own rules: the folder lock held
// against a second process and gone with a killed one, the system's hosts
// file in the Windows folder, and Update.bat ending, replacing and
// restarting a running updater.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BuildSettings.h"
#include "PassHarness.h"
#include "fixtures/FaultServer.h"
#include "fixtures/win/ChildProcess.h"
#include "fixtures/win/SystemHostsLock.h"
#include "support/RevisionStore.h"
#include "support/Utf8Path.h"
#include "support/platform/FileLock.h"
#include "support/platform/HostsFile.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

template <typename Done>
bool WaitFor(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class WindowsUpdaterTest : public PassTest {
 protected:
  // One pass of the real updater; its exit code.
  long Update(const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {"update-client", "--game-folder", game.path().string(), "--patch-url",
                                          PatchUrl()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    TChildProcess updater(UPDATE_CLIENT, arguments, game.path(), log / "out.log");
    return updater.WaitFor(std::chrono::seconds(120));
  }
  std::string Log() { return fs::exists(log / "out.log") ? ReadFileBytes(log / "out.log") : ""; }

  TempDir log;
};

TEST_F(WindowsUpdaterTest, TheFolderLockKeepsASecondProcessOutAndGoesWithAKilledHolder) {
  tree.AddFile("files_critical", "a.dat", "a");
  tree.Publish();
  {
    const auto held = FileLock::TryAcquire(game.path());
    ASSERT_TRUE(held);
    EXPECT_EQ(Update(), 1);
    EXPECT_NE(Log().find("Another update is already running"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(game / "a.dat"));
  }
  EXPECT_EQ(Update(), 0) << Log();
  EXPECT_EQ(Game("a.dat"), "a");
  EXPECT_NE(Server().AccessLog().find("\"OrvClientUpdater\""), std::string::npos) << "the agent WinInet sent";

  // An updater killed while it holds the lock, stalled on its list.
  TempDir stalledRoot;
  FaultServer stalled(stalledRoot.path());
  stalled.SetFault("upd/patch/files.lst.bz2", Fault{Fault::Kind::Stall, 0, {}});
  TChildProcess holder(UPDATE_CLIENT,
                       {"update-client", "--game-folder", game.path().string(), "--patch-url",
                        stalled.Url("upd/patch/")},
                       game.path(), log / "held.log");
  ASSERT_TRUE(WaitFor([&] { return stalled.Requests("upd/patch/files.lst.bz2") > 0; }));
  EXPECT_EQ(FileLock::TryAcquire(game.path()), nullptr) << "held by the stalled updater";
  holder.Kill();
  EXPECT_NE(FileLock::TryAcquire(game.path()), nullptr) << "gone with the killed holder";
}

// A game folder whose name is no ASCII, as players' profile folders often
// are: the name reaches the updater as the system's wide command line and
// every path made from it keeps it. A listed name outside ASCII is asked
// for in UTF-8, as the server names its file.
TEST_F(WindowsUpdaterTest, AGameFolderAndAListedFileNamedOutsideAsciiAreUpdated) {
  tree.AddFile("files_critical", "system\\core.dll", "core");
  tree.AddFile("files_critical", "données\\café.dat", "crème");
  tree.Publish();
  const fs::path folder = game.path() / Utf8Path("Jürgen’s Spiel Ωμέγα 游戏");
  fs::create_directories(folder);
  TChildProcess updater(UPDATE_CLIENT, {"update-client", "--game-folder", folder.string(), "--patch-url", PatchUrl()},
                        game.path(), log / "out.log");
  EXPECT_EQ(updater.WaitFor(std::chrono::seconds(120)), 0) << Log();
  EXPECT_EQ(ReadFileBytes(folder / "system" / "core.dll"), "core");
  EXPECT_EQ(ReadFileBytes(folder / Utf8Path("données") / Utf8Path("café.dat")), "crème");
  EXPECT_EQ(RevisionStore(settings::ProductTitle, folder).Read(), 5) << "stored for the folder by its own name";
}

// The hosts file of the Windows folder (of Wine's prefix here), as the
// updater finds it without --hosts-file: hosts.msn in its place where that
// exists, and a read-only file kept with the reason said.
TEST_F(WindowsUpdaterTest, TheSystemsHostsFileIsPatchedInTheWindowsFolder) {
  const SystemHostsLock lock;
  const fs::path system = platform::SystemHostsFile();
  const fs::path etc = system.parent_path();
  ASSERT_EQ(system.filename(), "hosts");
  const std::string original = ReadFileBytes(etc / "hosts");
  tree.SetSetting("ModHosts", "1");
  tree.AddLine("hosts", "192.0.2.10|login.orvtest.example");
  tree.AddFile("files_critical", "a.dat", "a");
  tree.Publish();

  EXPECT_EQ(Update(), 0) << Log();
  const std::string patched = ReadFileBytes(etc / "hosts");
  EXPECT_NE(patched.find("#-------- Added by OrvUpdater --------\r\n192.0.2.10\tlogin.orvtest.example\r\n"),
            std::string::npos)
      << patched;

  WriteFileBytes(etc / "hosts", original);
  WriteFileBytes(etc / "hosts.msn", "127.0.0.1 localhost\r\n");
  EXPECT_EQ(platform::SystemHostsFile(), etc / "hosts.msn");
  EXPECT_EQ(Update({"--full-check"}), 0) << Log();
  EXPECT_NE(ReadFileBytes(etc / "hosts.msn").find("login.orvtest.example"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(etc / "hosts"), original) << "hosts is left alone while hosts.msn is there";
  fs::remove(etc / "hosts.msn");

  // Read-only: Windows would refuse to replace it; Wine would not, so the
  // updater refuses it itself.
  SetFileAttributesW((etc / "hosts").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Update({"--full-check"}), 1);
  EXPECT_NE(Log().find("administrator"), std::string::npos) << Log();
  SetFileAttributesW((etc / "hosts").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFileBytes(etc / "hosts"), original);
}

// The real updater installed as Updater.exe (version 1) and the same
// program with bytes appended published as version 2. The restarted
// updater runs with its built-in patch URL, where this test serves the tree.
// Update.bat names the game folder, where "%" must not be expanded, and the
// updater's file, whose "," or "=" must not split it into two words (the
// old version deleted, the rename failing, no updater left).
TEST_F(WindowsUpdaterTest, UpdateBatEndsReplacesAndRestartsTheRunningUpdater) {
  const std::string builtIn = settings::PatchUrls[0];
  const std::string loopback = "http://127.0.0.1:";
  if (!builtIn.starts_with(loopback) || !builtIn.ends_with("/upd/patch/"))
    GTEST_SKIP() << "built for another server (" << builtIn << "): the restarted updater could not be watched";
  const int port = std::stoi(builtIn.substr(loopback.size()));
  const std::string version1 = ReadFileBytes(UPDATE_CLIENT);
  const std::string version2 = version1 + "\nsecond build\n";

  FaultServer server(served.path(), port);
  const std::pair<const char*, const char*> cases[] = {
      {"orv", "Updater.exe"}, {"orv 100%", "Updater.exe"}, {"orv %OS% x", "Updater.exe"},
      {"orv,1", "Up,date.exe"}, {"orv=2", "Up=date.exe"},
  };
  for (const auto& [name, program] : cases) {
    SCOPED_TRACE(std::string(name) + "\\" + program);
    tree = PatchTree(served.path());
    SetUp();
    WriteFileBytes(tree.PackedFile(program), Bzip2Pack(version2));
    tree.AddLine("self", std::string(program) + "|" + Md5Of(version2) + "|" +
                             std::to_string(fs::file_size(tree.PackedFile(program))));
    tree.AddFile("files_critical", "a.dat", "a");
    tree.Publish();
    const std::string packed = "upd/patch/" + std::string(program) + ".bz2";
    const fs::path folder = game / name;
    fs::create_directory(folder);
    WriteFileBytes(folder / program, version1);
    const int lists = server.Requests("upd/patch/files.lst.bz2");
    const int fetches = server.Requests(packed);
    TChildProcess first(folder / program, {program, "--game-folder", folder.string()}, folder, log / "out.log");
    EXPECT_GE(first.WaitFor(std::chrono::seconds(60)), 0) << "the first updater neither ended nor was ended";
    // The new version runs a pass of its own: a second request for the list.
    EXPECT_TRUE(WaitFor([&] { return server.Requests("upd/patch/files.lst.bz2") >= lists + 2; })) << Log();
    EXPECT_TRUE(WaitFor([&] { return RunningProcesses(program) == 0; })) << "the new version's pass ended";
    EXPECT_EQ(ReadFileBytes(folder / program), version2);
    EXPECT_EQ(ReadFileBytes(folder / "a.dat"), "a");
    for (const std::string& left : std::vector<std::string>{"Update.bat", std::string(program) + ".New", ".updater-work"})
      EXPECT_FALSE(fs::exists(folder / left)) << left;
    EXPECT_EQ(server.Requests(packed), fetches + 1) << "the new version is current: no second fetch";
  }
}

}  // namespace
}  // namespace orv::test
