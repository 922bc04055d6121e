// Ctrl-Z on the real command-line updater, held longer than the server
// waits for a stalled client, then `fg`: the transfer closed before the
// process stopped, and the file completes with the rest asked for, so the
// stop costs no more than a megabyte of what the server sent.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "PassHarness.h"
#include "engine/PartialDownload.h"
#include "fixtures/RandomBytes.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kPacked = "upd/patch/big.dat.bz2";

class SuspendTest : public PassTest {
 protected:
  // The updater on this game folder, its output in a file; argv and the
  // environment are made before the fork, so the child only execs.
  pid_t StartUpdater() {
    tree.Publish();
    std::vector<std::string> args = {UPDATE_CLIENT, "--game-folder", game.path().string(), "--patch-url", PatchUrl()};
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.path().string(),
                                    "XDG_CACHE_HOME=" + config.path().string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> argv, envp;
    for (std::string& arg : args) argv.push_back(arg.data());
    for (std::string& var : env) envp.push_back(var.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string log = (config / "out.log").string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    return pid;
  }

  // Lists big.dat with content; returns its packed size.
  std::int64_t AddBigFile(const std::string& content) {
    tree.AddFile("files_critical", "big.dat", content);
    const auto packedSize = static_cast<std::int64_t>(fs::file_size(tree.PackedFile("big.dat")));
    partial = game / ".updater-work" / (TPartialDownload::KeyFor(Md5Of(content), packedSize) + ".partial");
    return packedSize;
  }
  // What the partial download of big.dat holds so far.
  std::int64_t Held() const {
    std::error_code missing;
    const std::uintmax_t size = fs::file_size(partial, missing);
    return missing ? std::int64_t{0} : static_cast<std::int64_t>(size);
  }

  TempDir config;
  fs::path partial;
};

TEST_F(SuspendTest, CtrlZClosesTheTransferAndFgCompletesTheFileWithTheRest) {
  const std::string content = Incompressible(1 << 20, 5);
  const std::int64_t packedSize = AddBigFile(content);
  // The server gives up on a client that takes nothing for 2 s.
  Server("location = /" + std::string(kPacked) + " { limit_rate 256k; send_timeout 2s; }");
  const pid_t updater = StartUpdater();
  for (const auto until = Clock::now() + 20s; Clock::now() < until && Held() < 100000;)
    std::this_thread::sleep_for(5ms);
  ASSERT_GE(Held(), 100000) << ReadFileBytes(config / "out.log");

  kill(updater, SIGTSTP);
  int status = 0;
  ASSERT_EQ(waitpid(updater, &status, WUNTRACED), updater);
  ASSERT_TRUE(WIFSTOPPED(status));
  const std::int64_t heldWhenStopped = Held();
  // Logged once its connection has ended: before the server's time-out.
  int loggedSoon = 0;
  for (const auto until = Clock::now() + 500ms; Clock::now() < until && loggedSoon == 0;) {
    std::this_thread::sleep_for(10ms);
    loggedSoon = server->Requests(kPacked);
  }
  std::this_thread::sleep_for(2500ms);
  kill(updater, SIGCONT);
  ASSERT_EQ(waitpid(updater, &status, 0), updater);

  const std::string output = ReadFileBytes(config / "out.log");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_EQ(loggedSoon, 1) << "the transfer was still open when the process stopped";
  EXPECT_EQ(Game("big.dat"), content) << output;
  const std::vector<NginxServer::LoggedAnswer> answers = server->Answers(kPacked);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].status, 206);
  EXPECT_EQ(answers[1].bodyBytes, packedSize - heldWhenStopped);
  std::int64_t sent = 0;
  for (const NginxServer::LoggedAnswer& answer : answers) sent += answer.bodyBytes;
  EXPECT_LE(sent, packedSize + (1 << 20));
}

// The process's state letter in /proc ('T' stopped, 'Z' ended...).
char StateOf(pid_t pid) {
  const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t end = stat.rfind(')');  // of the program's name, which may hold anything
  return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
}

// A stop taken back at once (SIGTSTP and SIGCONT back to back, as a job
// control script or a quick Ctrl-Z and `fg` may send them): the continue
// comes while the transfers close, and must take the stop back, else the
// process stops with nobody left to continue it. Each round waits for the
// download to go on before the next pair; both signals are sent before the
// state is looked at, so a stopped process is one left stopped.
TEST_F(SuspendTest, AStopTakenBackAtOnceNeverLeavesTheUpdaterStopped) {
  const std::string content = Incompressible(3 << 20, 6);
  AddBigFile(content);
  Server("location = /" + std::string(kPacked) + " { limit_rate 256k; }");
  const pid_t updater = StartUpdater();
  int status = 0;
  bool ended = false;
  // Until more of the file arrives or the pass ends; false when the
  // updater is found stopped, which is then ended.
  const auto goesOn = [&](std::int64_t before) {
    for (;;) {
      if (waitpid(updater, &status, WNOHANG) == updater) return ended = true;
      if (StateOf(updater) == 'T') {
        kill(updater, SIGKILL);
        waitpid(updater, &status, 0);
        return false;
      }
      if (Held() > before) return true;
      std::this_thread::sleep_for(1ms);
    }
  };
  int rounds = 0;
  for (std::int64_t before = 0; rounds < 40; ++rounds) {
    ASSERT_TRUE(goesOn(before)) << "left stopped after " << rounds << " rounds\n" << ReadFileBytes(config / "out.log");
    if (ended) break;
    before = Held();
    kill(updater, SIGTSTP);
    kill(updater, SIGCONT);
  }
  EXPECT_GE(rounds, 10) << "the download ended too soon to try";
  while (!ended) ASSERT_TRUE(goesOn(Held())) << "left stopped after the last round\n" << ReadFileBytes(config / "out.log");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(config / "out.log");
  EXPECT_EQ(Game("big.dat"), content);
}

}  // namespace
}  // namespace orv::test
