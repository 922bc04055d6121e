// The updater replacing itself: in-process for the paths that never restart
// it, and with the real command-line updater end to end.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "PassHarness.h"
#include "fixtures/FaultServer.h"
#include "support/platform/FileLock.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#ifdef _WIN32
constexpr const char* kScript = "Update.bat";
#else
constexpr const char* kScript = "update.sh";
#endif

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
  // Nothing of a replacement left: no working folder, no script, no new
  // version beside the old.
  bool NoScriptOrNewFile(const std::string& name) {
    return !fs::exists(game / ".updater-work") && !fs::exists(game / kScript) &&
           !fs::exists(game / (name + ".New")) && !fs::exists(game / (name + ".bz2"));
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
    if (!c.serverConfig.empty() && !NginxServer::OwnServers()) continue;  // the shared nginx takes no locations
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

// The list's server sends the new version damaged, or is busy: the next
// server's copy is installed, as any other listed file's would be.
TEST_F(SelfUpdateTest, NewVersionComesFromTheNextServerWhenTheListServerFailsIt) {
  Fault damaged;
  damaged.kind = Fault::Kind::Alternate;
  damaged.bodies = {"<html>a mirror's error page</html>"};
  Fault busy;
  busy.kind = Fault::Kind::Busy;
  busy.bodies = {"1"};  // Retry-After
  for (const Fault& fault : {damaged, busy}) {
    SCOPED_TRACE(fault.kind == Fault::Kind::Busy ? "busy" : "damaged");
    WriteFileBytes(game / "Launcher", "version 1");
    tree = PatchTree(served.path());
    SetUp();
    Publish("Launcher", "version 2");
    tree.Publish();
    FaultServer first(served.path());
    first.SetFault("upd/patch/Launcher.bz2", fault);
    PassSettings settings;
    settings.patchUrls = {first.Url("upd/patch/"), PatchUrl()};
    const PassRecord pass = Run(settings);
    EXPECT_EQ(ReadFileBytes(game / "Launcher"), "version 2");
    EXPECT_EQ(pass.failures, std::vector<std::string>{});
    EXPECT_EQ(first.Requests("upd/patch/Launcher.bz2"), 1);
  }
}

// A folder part, or what the restart script's command interpreter would
// take for another command.
TEST_F(SelfUpdateTest, NameThatIsNoBareFileNameIsRefused) {
  for (const char* name : {"..\\Launcher", "Launch&calc.exe", "Launch^er.exe"}) {
    SCOPED_TRACE(name);
    tree = PatchTree(served.path());
    SetUp();
    Publish(name, "version 2");
    const PassRecord pass = Run();
    EXPECT_EQ(FinalStatus(pass), "Update Failed");
    ASSERT_EQ(pass.failures.size(), 1u);
    EXPECT_NE(pass.failures[0].find("bare file name"), std::string::npos);
  }
}

#ifndef _WIN32  // tests/engine/win/ has the Windows updater's own
// The real command-line updater, installed in the game folder as version 1
// with version 2 published.
class RealSelfUpdateTest : public SelfUpdateTest {
 protected:
  void SetUp() override {
    SelfUpdateTest::SetUp();
    version1 = ReadFileBytes(UPDATE_CLIENT);
    version2 = version1 + "\nsecond build\n";
    InstallVersion1();
    Publish(kName, version2);
    tree.Publish();
  }
  void InstallVersion1() {
    fs::remove(game / kName);  // a copy of it may still be on its way out
    WriteFileBytes(game / kName, version1);
    chmod((game / kName).c_str(), 0755);
  }
  // Starts whatever updater the game folder holds now, as the process the
  // returned id names.
  pid_t StartUpdater() {
    const std::string command = "exec env XDG_CONFIG_HOME='" + config.path().string() + "' XDG_CACHE_HOME='" + config.path().string() + "' '" +
                                (game / kName).string() + "' --game-folder '" + game.path().string() +
                                "' --patch-url " + PatchUrl() + " >>'" + (config / "out.log").string() + "' 2>&1";
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  std::string Log() { return ReadFileBytes(config / "out.log"); }
  bool Executable() {
    return (fs::status(game / kName).permissions() & fs::perms::owner_exec) != fs::perms::none;
  }
  // Version 2 in place and runnable, its own pass over, nothing left behind.
  // Waited for: a file the pass has not written yet is "not yet", no error.
  bool UpdateCompleted() {
    return GameIfThere(kName) == version2 && Executable() && NoScriptOrNewFile(kName) &&
           FileLock::TryAcquire(game.path()) != nullptr && GameIfThere("a.dat") == "a";
  }
  std::optional<std::string> GameIfThere(const std::string& path) {
    try {
      return Game(path);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  // Kills every process working in the game folder (the updaters and the
  // restart script) until none is left, as a power cut would.
  void KillEverythingInTheGameFolder() {
    const fs::path folder = fs::canonical(game.path());
    for (bool found = true; found;) {
      found = false;
      for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        const std::string pid = entry.path().filename().string();
        if (error || cwd != folder || pid == std::to_string(getpid())) continue;
        found = kill(std::stoi(pid), SIGKILL) == 0 || found;
      }
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      if (found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  static constexpr const char* kName = "update-client";
  std::string version1, version2;
  TempDir config;
};

// Whether a file whose name ends so stands in the working folder.
bool WorkingFileExists(const fs::path& game, const std::string& ending) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(game / ".updater-work", error))
    if (entry.path().filename().string().ends_with(ending)) return true;
  return false;
}

TEST_F(RealSelfUpdateTest, RunningUpdaterIsReplacedAndRunsItsNewVersionInItsOwnProcess) {
  const pid_t first = StartUpdater();
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(first, &status, WNOHANG) == first; });
  if (!ended) {
    kill(first, SIGKILL);
    waitpid(first, &status, 0);
  }
  ASSERT_TRUE(ended) << "the updater never ended";
  // The command's own process ran the new version to its end: its status is
  // the new version's, its output all there when it returned, and nothing
  // goes on behind it.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << Log();
  EXPECT_EQ(Server().Requests("upd/patch/files.lst.bz2"), 2) << "the new version ran a pass of its own";
  EXPECT_EQ(Server().Requests("upd/patch/update-client.bz2"), 1) << "the new version is current: no second fetch";
  const std::string log = Log();
  EXPECT_NE(log.find("starting its new version"), std::string::npos) << log;
  EXPECT_NE(log.find("All the files have been updated"), std::string::npos) << log;
  EXPECT_TRUE(UpdateCompleted()) << log;
  KillEverythingInTheGameFolder();
  EXPECT_EQ(Log(), log) << "no process wrote after the command returned";
}

// A new version whose sum is not the listed one is never installed or run.
TEST_F(RealSelfUpdateTest, SwappedNewVersionIsNeitherInstalledNorStarted) {
  WriteFileBytes(tree.PackedFile(kName), Bzip2Pack(version2 + "a mirror's own program"));
  const pid_t first = StartUpdater();
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return waitpid(first, &status, WNOHANG) == first; })) << Log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << Log();
  EXPECT_EQ(Game(kName), version1);
  EXPECT_TRUE(Executable());
  EXPECT_NE(Log().find("MD5 sum"), std::string::npos) << Log();
  EXPECT_EQ(Server().Requests("upd/patch/files.lst.bz2"), 1) << "nothing was restarted";
  EXPECT_TRUE(NoScriptOrNewFile(kName));
}

// Killed at points spread over a whole self-update, each found by what the
// folder shows (the new version downloading, unpacked, swapped in, running)
// plus a little time: the folder keeps one whole, runnable updater, old or
// new, and starting it completes the update.
TEST_F(RealSelfUpdateTest, KilledAnywhereLeavesARunnableUpdaterThatCompletesTheUpdate) {
  Server("limit_rate 8m;");  // keeps the download going for a while
  const auto working = [&](const std::string& ending) {
    return [this, ending] { return WorkingFileExists(game.path(), ending); };
  };
  const auto swapped = [this] {
    std::error_code error;
    return fs::file_size(game / kName, error) == version2.size();
  };
  struct KillPoint {
    const char* after;
    std::function<bool()> reached;
    int delayMs;
  };
  std::vector<KillPoint> points;
  for (int delay : {0, 100}) points.push_back({"download started", working(".bz2"), delay});
  for (int delay : {0, 1, 3, 10, 30}) points.push_back({"new version unpacking", working(".new"), delay});
  for (int delay : {0, 2, 10, 50}) points.push_back({"swapped", swapped, delay});

  std::string found;
  for (const KillPoint& point : points) {
    SCOPED_TRACE(std::string("killed ") + std::to_string(point.delayMs) + " ms after: " + point.after);
    InstallVersion1();
    StartUpdater();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!point.reached() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::milliseconds(point.delayMs));
    KillEverythingInTheGameFolder();

    const std::string now = Game(kName);
    ASSERT_TRUE(now == version1 || now == version2) << "the updater holds " << now.size() << " bytes";
    ASSERT_TRUE(Executable());
    found += now == version2 ? " 2" : " 1";
    found += fs::exists(game / ".updater-work") ? "w" : "";

    StartUpdater();
    EXPECT_TRUE(WaitFor([&] { return UpdateCompleted(); })) << Log();
    KillEverythingInTheGameFolder();
  }
  // The version in place at each kill point (w: a working folder left, which
  // the next pass empties).
  std::printf("updater at each kill point:%s\n", found.c_str());
}
#endif

}  // namespace
}  // namespace orv::test
