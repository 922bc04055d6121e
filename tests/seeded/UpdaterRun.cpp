/*
 * Runs the updater as a child process with its output appended to a log, and polls it every 2 ms
 * until it ends. RunUpdater notes how long the log already is, so FilesUnderWay counts only lines
 * this run wrote. Start forks and execs with the caller's whole environment, and Ended turns the
 * wait status into an exit code or a signal. A cut is sent at most once, after the log shows
 * enough files under way, and a run that goes past kHung is killed and marked hung.
 */
#include "UpdaterRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "fixtures/TempDir.h"

namespace orv::test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Far beyond any pass of these trees, even on a loaded machine: only a pass
// that never ends gets there, and it is reported as such, not waited for.
constexpr auto kHung = 600s;

// Files the log says are being fetched or unpacked.
int FilesUnderWay(const std::filesystem::path& log, std::size_t from) {
  // A log not yet made means nothing has started; the error_code overload keeps exists from
  // throwing.
  std::error_code missing;
  if (!std::filesystem::exists(log, missing)) return 0;
  // Only text after `from` counts, so lines left in the same log by earlier runs are not counted
  // again.
  const std::string text = ReadFileBytes(log).substr(from);
  int count = 0;
  // Each word must open a line, so the search includes the newline. The fetch of the updates list
  // also begins with "Downloading " and is left out by comparing the 24 characters after the
  // newline. Searching again from at + 1 moves past the match just found.
  for (const char* start : {"\nDownloading ", "\nExtracting "})
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
      count += text.compare(at + 1, 24, "Downloading updates list") != 0;
  return count;
}

pid_t Start(const TUpdaterCall& call) {
  // argv[0] is the program path that execve runs. The char* vectors point into args and env, which
  // must stay alive until execve.
  std::vector<std::string> args = {call.program.string()};
  args.insert(args.end(), call.arguments.begin(), call.arguments.end());
  std::vector<std::string> env = call.environment;
  std::vector<char*> argv, envp;
  for (std::string& arg : args) argv.push_back(arg.data());
  for (std::string& var : env) envp.push_back(var.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const std::string log = call.log.string();
  const pid_t pid = fork();
  if (pid == 0) {
    // In the child, standard output and error both go to the log, opened for appending. Exit code
    // 127 reports an execve that failed.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

TUpdaterEnd Ended(int status) {
  TUpdaterEnd end;
  // A status is an exit or a signal, never both; for a signal, exitStatus keeps its -1.
  if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace

TUpdaterEnd RunUpdater(const TUpdaterCall& call) {
  std::error_code missing;
  // The log's length before this run, the offset FilesUnderWay reads from.
  const std::size_t logged = std::filesystem::exists(call.log, missing) ? ReadFileBytes(call.log).size() : 0;
  const pid_t pid = Start(call);
  const auto started = Clock::now();
  bool sent = false;
  int status = 0;
  const auto ended = [&] {
    TUpdaterEnd end = Ended(status);
    end.cut = sent;
    return end;
  };
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) return ended();
    // Past kHung the child is resumed in case a pause left it stopped, then killed. The blocking
    // waitpid collects its status before it is reported as hung.
    if (Clock::now() - started > kHung) {
      kill(pid, SIGCONT);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      TUpdaterEnd end = ended();
      end.hung = true;
      return end;
    }
    // Polling goes on after the cut is sent, when no cut is asked for, or while fewer than
    // cutAfterFiles files are under way. With cutAfterFiles 1, the first "Downloading x" line in
    // the log is enough.
    if (sent || call.cut == TCutKind::None || FilesUnderWay(call.log, logged) < call.cutAfterFiles) {
      std::this_thread::sleep_for(2ms);
      continue;
    }
    // sent is set before the signal, so ended() reports cut even when the child ends during the
    // pause below.
    std::this_thread::sleep_for(std::chrono::milliseconds(call.cutDelayMs));
    sent = true;
    if (call.cut == TCutKind::Pause) {
      kill(pid, SIGTSTP);
      // Held a while once stopped (unless it ended first), then resumed.
      if (waitpid(pid, &status, WUNTRACED) == pid && !WIFSTOPPED(status)) return ended();
      std::this_thread::sleep_for(300ms);
      kill(pid, SIGCONT);
    } else {
      kill(pid, call.cut == TCutKind::Kill ? SIGKILL : SIGTERM);
    }
  }
}

}  // namespace orv::test
