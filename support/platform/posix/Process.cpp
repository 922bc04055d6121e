// POSIX implementation of the process layer.
#include "support/platform/Process.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace orv::platform {

namespace {

// Runs in the forked child, so only async-signal-safe calls.
void CloseInheritedFiles(long maxFd) {
#if defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 34)
  if (close_range(3, ~0U, 0) == 0) return;
#endif
#endif
  for (long fd = 3; fd < maxFd; ++fd) close(static_cast<int>(fd));
}

// Runs in the forked child: the new program starts with no blocked and no
// ignored signals, whatever this process had set up for itself.
void ResetSignals() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &byDefault, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

void SpawnDetached(const std::string& file, const std::vector<std::string>& argv, const std::string& workingFolder) {
  // Everything the children need is prepared before the fork: between fork
  // and exec a multithreaded process may only make async-signal-safe calls.
  std::vector<char*> args;
  args.reserve(argv.size() + 2);
  if (argv.empty()) {
    args.push_back(const_cast<char*>(file.c_str()));
  } else {
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  // A relative program path is found from this process's folder, not from
  // the program's.
  std::error_code ignored;
  const std::string program = workingFolder.empty() ? file : std::filesystem::absolute(file, ignored).string();
  const char* const path = program.c_str();
  const char* const folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
  long maxFd = sysconf(_SC_OPEN_MAX);
  if (maxFd <= 0) maxFd = 1024;

  // Double fork: the intermediate child starts a new session, forks the
  // program's process and leaves at once, so the program is adopted by init
  // and this process has only the intermediate to reap.
  const pid_t intermediate = fork();
  if (intermediate < 0) return;  // not reported, like any other failed start
  if (intermediate == 0) {
    setsid();
    const pid_t program = fork();
    if (program != 0) _exit(0);
    ResetSignals();
    CloseInheritedFiles(maxFd);
    if (folder && chdir(folder) != 0) _exit(127);
    execv(path, args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace orv::platform
