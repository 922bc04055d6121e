// The updater replacing itself: in-process for the paths that never start
// the restart script, and with the real command-line updater end to end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "PassHarness.h"
#include "support/platform/FileLock.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Polls until done() holds or the time is up; returns done().
template <typename Done>
bool WaitFor(Done done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

class SelfUpdateTest : public PassTest {
 protected:
  void Publish(const std::string& name, const std::string& newVersion) {
    WriteFileBytes(tree.PackedFile(name), Bzip2Pack(newVersion));
    tree.AddLine("self", name + "|" + Md5Of(newVersion) + "|" +
                             std::to_string(fs::file_size(tree.PackedFile(name))));
    tree.AddFile("files_critical", "a.dat", "a");
  }
  bool NoScriptOrNewFile(const std::string& name) {
    return !fs::exists(game / "update.sh") && !fs::exists(game / (name + ".New")) &&
           !fs::exists(game / (name + ".bz2"));
  }
};

TEST_F(SelfUpdateTest, CurrentUpdaterIsNeitherDownloadedNorRestarted) {
  WriteFileBytes(game / "Launcher", "version 2");
  Publish("Launcher", "version 2");
  const PassRecord pass = Run();
  EXPECT_EQ(Server().Requests("upd/patch/Launcher.bz2"), 0);
  EXPECT_TRUE(NoScriptOrNewFile("Launcher"));
  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
}

TEST_F(SelfUpdateTest, FailedDownloadOrUnpackingLeavesTheUpdaterAsItWas) {
  struct Case {
    const char* name;
    std::string serverConfig;
    bool corrupt;
    bool reportsFailure;
  };
  for (const Case& c : {Case{"download refused", "location = /upd/patch/Launcher.bz2 { return 444; }", false, false},
                        Case{"not bzip2", "", true, true}}) {
    SCOPED_TRACE(c.name);
    server.reset();
    tree = PatchTree(served.path());
    SetUp();
    WriteFileBytes(game / "Launcher", "version 1");
    Publish("Launcher", "version 2");
    if (c.corrupt) WriteFileBytes(tree.PackedFile("Launcher"), "<html>404</html>");
    Server(c.serverConfig);
    const PassRecord pass = Run();
    EXPECT_EQ(ReadFileBytes(game / "Launcher"), "version 1");
    EXPECT_TRUE(NoScriptOrNewFile("Launcher"));
    EXPECT_EQ(Shown(pass, "Update Failed"), c.reportsFailure);
    EXPECT_EQ(pass.failures.size(), c.reportsFailure ? 1u : 0u);
    EXPECT_EQ(Game("a.dat"), "a") << "the pass goes on after the self-update";
  }
}

TEST_F(SelfUpdateTest, NameWithAFolderPartIsRefused) {
  Publish("..\\Launcher", "version 2");
  const PassRecord pass = Run();
  EXPECT_EQ(FinalStatus(pass), "Update Failed");
  ASSERT_EQ(pass.failures.size(), 1u);
  EXPECT_NE(pass.failures[0].find("bare file name"), std::string::npos);
}

TEST_F(SelfUpdateTest, RealUpdaterIsEndedReplacedAndRestarted) {
  const std::string name = "update-client";
  const std::string version1 = ReadFileBytes(UPDATE_CLIENT);
  const std::string version2 = version1 + "\nsecond build\n";
  WriteFileBytes(game / name, version1);
  chmod((game / name).c_str(), 0755);
  Publish(name, version2);
  tree.Publish();
  TempDir config;

  const std::string command = "exec env XDG_CONFIG_HOME='" + config.path().string() + "' '" +
                              (game / name).string() + "' --game-folder '" + game.path().string() +
                              "' --patch-url " + PatchUrl() + " >'" + (config / "out.log").string() + "' 2>&1";
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(first, &status, WNOHANG) == first; });
  if (!ended) {
    kill(first, SIGKILL);
    waitpid(first, &status, 0);
  }
  ASSERT_TRUE(ended) << "the running updater was not ended";

  // The new version runs a pass of its own: a second request for the list.
  EXPECT_TRUE(WaitFor([&] { return Server().Requests("upd/patch/files.lst.bz2") >= 2; }))
      << ReadFileBytes(config / "out.log");
  EXPECT_TRUE(WaitFor([&] { return FileLock::TryAcquire(game / "updater.lock") != nullptr; }));
  EXPECT_EQ(ReadFileBytes(game / name), version2);
  EXPECT_NE(fs::status(game / name).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_TRUE(WaitFor([&] { return NoScriptOrNewFile(name); }));
  EXPECT_EQ(Server().Requests("upd/patch/update-client.bz2"), 1) << "the new version is current: no second fetch";
  EXPECT_EQ(Game("a.dat"), "a");
}

}  // namespace
}  // namespace orv::test
