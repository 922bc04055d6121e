// The real command-line updater under faults of the process and the
// machine: killed at any moment, a file size limit, a second updater, files
// it may not replace, a pass run twice. "Nothing lost": every game file
// holds its old or its new content whole, and the next pass completes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "PassHarness.h"
#include "engine/PartialDownload.h"
#include "support/platform/FileLock.h"
#include "support/Misc.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

std::string Pattern(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<char>(seed >> 16);
  }
  return bytes;
}

enum class TPartials { Refused, Allowed };

// What a pass may leave behind for a later pass to clean: nothing at all,
// but for the partial download of a file a stopped pass was fetching, which
// the next pass goes on with.
std::vector<std::string> Leftovers(const fs::path& folder, TPartials partials = TPartials::Refused) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const bool partial = TPartialDownload::KeyOf(name) && entry.path().parent_path().filename() == ".updater-work";
    if (partials == TPartials::Allowed && (partial || name == ".updater-work")) continue;
    if (name.ends_with(".part") || name.ends_with(".bz2") || name.ends_with(".new") || name == "files.lst" ||
        name == ".updater-work" || partial)
      found.push_back(name);
  }
  return found;
}

class FaultProcessTest : public PassTest {
 protected:
  // The updater's command line for this game folder, output to out.log.
  std::string Command(const std::string& extra = "") {
    return "env XDG_CONFIG_HOME='" + config.path().string() + "' XDG_CACHE_HOME='" + config.path().string() + "' " + UPDATE_CLIENT + " --game-folder '" +
           game.path().string() + "' --patch-url " + PatchUrl() + " " + extra + " >>'" +
           (config / "out.log").string() + "' 2>&1";
  }
  pid_t Start(const std::string& command) {
    const std::string line = "exec " + command;  // made before the fork: the child only execs
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Log() { return fs::exists(config / "out.log") ? ReadFileBytes(config / "out.log") : std::string(); }

  TempDir config;
};

// Killed at points spread over a whole pass (hosts rewrite, downloads,
// unpacking, moves into place): afterwards each file is old or new, the
// hosts file old or patched, and one more pass completes the update and
// leaves no temporary file.
TEST_F(FaultProcessTest, KilledAnywhereLosesNothingAndTheNextPassCompletes) {
  constexpr int kFiles = 16;
  std::map<std::string, std::pair<std::string, std::string>> files;  // path: old, new
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = "data\\f" + std::to_string(i) + ".dat";
    files[path] = {Pattern(60000, i), Pattern(120000, 1000 + i)};
    tree.AddFile("files_critical", path, files[path].second);
  }
  TempDir etc;
  const fs::path hosts = etc / "hosts";
  const std::string oldHosts = "127.0.0.1 localhost\n";
  tree.SetSetting("ModHosts", "1");
  tree.AddLine("hosts", "192.0.2.10|login.game");
  tree.Publish();
  Server("limit_rate 4m;");
  const std::string command = Command("--hosts-file '" + hosts.string() + "'");
  const auto reset = [&] {
    WriteFileBytes(hosts, oldHosts);
    for (const auto& [path, contents] : files) WriteFileBytes(game / ReplaceText(path, "\\", "/"), contents.first);
  };
  reset();
  ASSERT_EQ(Wait(Start(command)), 0) << Log();
  const std::string newHosts = ReadFileBytes(hosts);
  ASSERT_NE(newHosts, oldHosts);

  // Kill points spread over the length of a whole pass; what each found in
  // place shows how far that pass had come.
  reset();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Wait(Start(command)), 0) << Log();
  const auto length = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::string progress;
  for (int point = 0; point < 16; ++point) {
    const auto delay = length * point / 16;
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " ms");
    reset();
    const pid_t pid = Start(command);
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    Wait(pid);
    int fresh = 0;
    for (const auto& [path, contents] : files) {
      const std::string now = ReadFileBytes(game / ReplaceText(path, "\\", "/"));
      fresh += now == contents.second;
      EXPECT_TRUE(now == contents.first || now == contents.second) << path << " holds " << now.size() << " bytes";
    }
    const std::string hostsNow = ReadFileBytes(hosts);
    EXPECT_TRUE(hostsNow == oldHosts || hostsNow == newHosts) << hostsNow;
    progress += " " + std::to_string(fresh) + (hostsNow == newHosts ? "h" : "") +
                (Leftovers(game.path()).empty() ? "" : "t");

    ASSERT_EQ(Wait(Start(Command("--full-check --hosts-file '" + hosts.string() + "'"))), 0) << Log();
    for (const auto& [path, contents] : files) EXPECT_EQ(Game(ReplaceText(path, "\\", "/")), contents.second) << path;
    EXPECT_EQ(ReadFileBytes(hosts), newHosts);
    EXPECT_EQ(Leftovers(game.path()), std::vector<std::string>{});
    EXPECT_EQ(Leftovers(etc.path()), std::vector<std::string>{});
  }
  // Files new at each kill point (h: hosts patched, t: temporary files present).
  RecordProperty("progress_at_kill_points", progress);
  std::printf("new files at each kill point:%s\n", progress.c_str());
}

// A file size limit (as a full disk would) while a file unpacks, and while
// a packed file downloads: the old file stays whole, no part or packed file
// remains, and without the limit the next pass completes.
TEST_F(FaultProcessTest, FileSizeLimitKeepsOldFilesWholeAndLeavesNoPart) {
  struct Case {
    const char* name;
    std::string content;  // of huge.dat
    bool endsThePass;     // a download that cannot be written ends the pass
  };
  for (const Case& c : {Case{"while unpacking", std::string(4 << 20, 'z'), false},
                        Case{"while downloading", Pattern(1 << 20, 7), true}}) {
    SCOPED_TRACE(c.name);
    tree = PatchTree(served.path());
    SetUp();
    tree.AddFile("files_critical", "first.dat", "first");
    tree.AddFile("files_critical", "huge.dat", c.content);
    tree.AddFile("files_critical", "last.dat", "last");
    tree.Publish();
    WriteFileBytes(game / "huge.dat", "old huge");
    fs::remove(game / "first.dat");
    fs::remove(game / "last.dat");
    // bash counts the limit in KiB: 512 KiB.
    const ShellResult limited = RunCommand("bash -c \"ulimit -f 512; " + ReplaceText(Command(), "\"", "\\\"") + "\"");
    EXPECT_EQ(limited.exitCode, 1) << Log();
    EXPECT_EQ(Game("huge.dat"), "old huge") << Log();
    // An entry fetched before the failure is installed, in queue order, also
    // when the failure ends the queue.
    EXPECT_EQ(Game("first.dat"), "first");
    if (c.endsThePass) {
      EXPECT_FALSE(fs::exists(game / "last.dat")) << "the queue stopped";
    } else {
      EXPECT_EQ(Game("last.dat"), "last") << "other entries go on";
    }
    // A pass that had to end leaves nothing either, but what arrived of the
    // download it was writing.
    EXPECT_EQ(Leftovers(game.path(), TPartials::Allowed), std::vector<std::string>{});
    EXPECT_EQ(RunCommand(Command("--full-check")).exitCode, 0) << Log();
    EXPECT_EQ(Leftovers(game.path()), std::vector<std::string>{});
    EXPECT_EQ(Game("huge.dat"), c.content);
  }
}

TEST_F(FaultProcessTest, SecondUpdaterOnTheSameFolderIsRefusedAndNothingIsCorrupted) {
  const std::string content = Pattern(400000, 3);
  tree.AddFile("files_critical", "a.dat", content);
  tree.Publish();
  Server("limit_rate 400k;");  // keeps the first pass busy for about a second
  const pid_t first = Start(Command());
  const pid_t second = Start(Command());
  const int codes = Wait(first) + Wait(second);
  EXPECT_EQ(codes, 1) << "one runs (0), the other is refused (1)\n" << Log();
  EXPECT_NE(Log().find("Another update is already running"), std::string::npos) << Log();
  EXPECT_EQ(Game("a.dat"), content);
  EXPECT_EQ(Leftovers(game.path()), std::vector<std::string>{});
}

// A read-only file the player may not replace fails its entry only; the
// others go on and nothing is half written.
TEST_F(FaultProcessTest, ReadOnlyFileFailsItsEntryOnly) {
  tree.AddFile("files_critical", "a.dat", "new a");
  tree.AddFile("files_critical", "locked.dat", "new locked");
  tree.AddFile("files_critical", "z.dat", "new z");
  tree.Publish();
  WriteFileBytes(game / "locked.dat", "old locked");
  chmod((game / "locked.dat").c_str(), 0444);
  chmod(game.path().c_str(), 0777);
  chmod(config.path().c_str(), 0777);
  const std::string asPlayer = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const ShellResult result = RunCommand(asPlayer + Command());
  EXPECT_EQ(result.exitCode, 1) << Log();
  EXPECT_NE(Log().find("locked.dat"), std::string::npos) << Log();
  EXPECT_EQ(Game("locked.dat"), "old locked");
  EXPECT_EQ(Game("a.dat") + Game("z.dat"), "new anew z");
  EXPECT_EQ(Leftovers(game.path()), std::vector<std::string>{});
}

// A file the game holds open is replaced whole: the open handle still reads
// the old content entire, the folder has the new one.
TEST_F(FaultProcessTest, FileHeldOpenKeepsItsOldContentForItsReader) {
  const std::string old = Pattern(300000, 5);
  const std::string fresh = Pattern(300000, 6);
  tree.AddFile("files_critical", "open.dat", fresh);
  WriteFileBytes(game / "open.dat", old);
  const int held = open((game / "open.dat").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  const PassRecord pass = Run();
  std::string seen(old.size() + 1, '\0');
  const ssize_t count = pread(held, seen.data(), seen.size(), 0);
  close(held);
  EXPECT_EQ(FinalStatus(pass), "All the files have been updated");
  ASSERT_EQ(count, static_cast<ssize_t>(old.size()));
  EXPECT_TRUE(seen.compare(0, old.size(), old) == 0);
  EXPECT_EQ(Game("open.dat"), fresh);
}

// The same pass twice: the second fetches nothing and touches no file.
TEST_F(FaultProcessTest, SecondIdenticalPassDownloadsAndWritesNothing) {
  for (int i = 0; i < 5; ++i) tree.AddFile("files_critical", "d\\" + std::to_string(i) + ".dat", Pattern(5000, i));
  tree.AddFile("files_normal", "normal.dat", "normal");
  ASSERT_EQ(FinalStatus(Run()), "All the files have been updated");
  std::map<fs::path, fs::file_time_type> written;
  for (const auto& entry : fs::recursive_directory_iterator(game.path()))
    if (entry.is_regular_file()) written[entry.path()] = entry.last_write_time();
  const std::string log = Server().AccessLog();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  PassSettings settings;
  settings.fullCheck = true;
  const PassRecord again = Run(settings);
  EXPECT_EQ(FinalStatus(again), "");
  const std::string newRequests = Server().AccessLog().substr(log.size());
  EXPECT_EQ(newRequests.find(".dat.bz2"), std::string::npos) << newRequests;
  for (const auto& [path, time] : written) EXPECT_EQ(fs::last_write_time(path), time) << path;
  std::size_t entries = 0;
  for (const auto& entry : fs::recursive_directory_iterator(game.path())) entries += !entry.is_directory();
  EXPECT_EQ(entries, written.size()) << "nothing new, not even a lock file";
}

// Killed, or stopped by Ctrl-C, in the middle of a big download: what
// arrived stays in the working folder, and the next pass asks nginx only
// for the rest (a 206 answer of the remaining bytes) and installs the file.
TEST_F(FaultProcessTest, DownloadKilledOrStoppedGoesOnWhereItStopped) {
  const std::string big = Pattern(4 << 20, 9);
  tree.AddFile("files_critical", "big.dat", big);
  tree.Publish();
  const std::uintmax_t packed = fs::file_size(tree.PackedFile("big.dat"));
  const fs::path partial = game / ".updater-work" /
                           (TPartialDownload::KeyFor(Md5Of(big), static_cast<std::int64_t>(packed)) + ".partial");
  Server("location = /upd/patch/big.dat.bz2 { limit_rate 1m; }");
  for (const int signal : {SIGKILL, SIGINT}) {
    SCOPED_TRACE(signal == SIGKILL ? "killed" : "Ctrl-C");
    fs::remove(game / "big.dat");
    const pid_t pid = Start(Command());
    const auto halfway = [&] { return fs::exists(partial) && fs::file_size(partial) >= packed / 3; };
    for (int wait = 0; wait < 15000 && !halfway(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(halfway()) << Log();
    kill(pid, signal);
    Wait(pid);
    ASSERT_TRUE(fs::exists(partial));
    const std::uintmax_t held = fs::file_size(partial);
    ASSERT_LT(held, packed);
    EXPECT_FALSE(fs::exists(game / "big.dat"));

    const std::size_t logged = Server().AccessLog().size();
    ASSERT_EQ(RunCommand(Command()).exitCode, 0) << Log();
    EXPECT_EQ(Game("big.dat"), big);
    const std::string requests = Server().AccessLog().substr(logged);
    const std::size_t line = requests.find("big.dat.bz2?md5=");
    ASSERT_NE(line, std::string::npos) << requests;
    EXPECT_NE(requests.find("\" 206 " + std::to_string(packed - held) + " ", line), std::string::npos)
        << "only the rest, " << packed - held << " bytes:\n" << requests;
    EXPECT_EQ(Leftovers(game.path()), std::vector<std::string>{});
  }
}

// Killed while the first of two names of one content downloads: both
// names keep their old bytes, and the next pass goes on with the one
// partial download and gives both names the content, asking for the second
// name's file not at all.
TEST_F(FaultProcessTest, KilledWhileASharedContentDownloadsTheNextPassGivesEveryName) {
  const std::string big = Pattern(2 << 20, 11);
  for (const char* path : {"a\\big.dat", "b\\big.dat"}) tree.AddFile("files_critical", path, big);
  for (const char* path : {"e1.txt", "e2.txt"}) tree.AddFile("files_normal", path, "");
  tree.Publish();
  const std::uintmax_t packed = fs::file_size(tree.PackedFile("a\\big.dat"));
  const fs::path partial = game / ".updater-work" /
                           (TPartialDownload::KeyFor(Md5Of(big), static_cast<std::int64_t>(packed)) + ".partial");
  Server("location = /upd/patch/a/big.dat.bz2 { limit_rate 1m; }");
  WriteFileBytes(game / "b/big.dat", "old b");
  const pid_t pid = Start(Command());
  const auto under = [&] { return fs::exists(partial) && fs::file_size(partial) >= packed / 4; };
  for (int wait = 0; wait < 15000 && !under(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(under()) << Log();
  kill(pid, SIGKILL);
  Wait(pid);
  EXPECT_EQ(Game("b/big.dat"), "old b");
  EXPECT_FALSE(fs::exists(game / "a/big.dat"));

  ASSERT_EQ(RunCommand(Command()).exitCode, 0) << Log();
  EXPECT_TRUE(Game("a/big.dat") == big);
  EXPECT_TRUE(Game("b/big.dat") == big);
  EXPECT_EQ(Game("e1.txt"), "");
  EXPECT_EQ(Game("e2.txt"), "");
  const std::vector<NginxServer::LoggedAnswer> answers = Server().Answers("upd/patch/a/big.dat.bz2");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].status, 206);
  EXPECT_TRUE(Server().Answers("upd/patch/b/big.dat.bz2").empty());
  EXPECT_EQ(Server().Answers("upd/patch/e1.txt.bz2").size() + Server().Answers("upd/patch/e2.txt.bz2").size(), 1u);
  EXPECT_EQ(Leftovers(game.path()), std::vector<std::string>{});
}

// Ctrl-C or SIGTERM while the list downloads, a file downloads or a file
// unpacks: the command stops soon, says so, exits with the shell's code for
// the signal, keeps every file old or new, and leaves nothing behind but
// what arrived of the file it was downloading.
TEST_F(FaultProcessTest, StopSignalEndsThePassCleanlyAtAnyStep) {
  for (int i = 0; i < 300; ++i) tree.AddFile("files_normal", "pad\\" + std::to_string(i) + ".dat", "pad");
  const std::string big = Pattern(3 << 20, 3);
  const std::string zeros(96 << 20, '\0');
  tree.AddFile("files_critical", "big.dat", big);
  tree.AddFile("files_critical", "zeros.dat", zeros);
  tree.Publish();
  Server("location = /upd/patch/files.lst.bz2 { limit_rate 2k; }\n"
         "location = /upd/patch/big.dat.bz2 { limit_rate 200k; }");
  struct Step {
    const char* name;
    std::string status;  // the line that shows the step has begun
  };
  const std::vector<Step> steps = {{"list download", "Downloading updates list"},
                                   {"file download", "Downloading big.dat"},
                                   {"unpacking", "Extracting zeros.dat"}};
  for (const int signal : {SIGINT, SIGTERM}) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.name) + (signal == SIGINT ? " SIGINT" : " SIGTERM"));
      WriteFileBytes(game / "big.dat", "old big");
      WriteFileBytes(game / "zeros.dat", "old zeros");
      fs::remove(config / "out.log");
      const pid_t pid = Start(Command());
      const auto seen = [&] { return Log().find(step.status) != std::string::npos; };
      for (int wait = 0; wait < 30000 && !seen(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ASSERT_TRUE(seen()) << Log();
      kill(pid, signal);
      const auto sent = std::chrono::steady_clock::now();
      const int status = Wait(pid);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
      EXPECT_EQ(status, 128 + signal) << Log();
      EXPECT_LT(seconds, 10) << "the command did not stop";
      EXPECT_NE(Log().find("Update cancelled"), std::string::npos) << Log();
      EXPECT_TRUE(Game("big.dat") == "old big" || Game("big.dat") == big);
      EXPECT_TRUE(Game("zeros.dat") == "old zeros" || Game("zeros.dat") == zeros);
      EXPECT_EQ(Leftovers(game.path(), TPartials::Allowed), std::vector<std::string>{});
      EXPECT_NE(FileLock::TryAcquire(game.path()), nullptr) << "the lock was released";
    }
  }
}

}  // namespace
}  // namespace orv::test
