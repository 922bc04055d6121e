#include "support/platform/SelfReplace.h"

#include <unistd.h>

#include <filesystem>

#include "support/Misc.h"
#include "support/platform/ReplaceFile.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScriptName = "update.sh";

std::string Quote(const std::string& text) { return "'" + ReplaceText(text, "'", "'\\''") + "'"; }

// Ends this updater by its own process id, and only while that id still
// names this very program, so other copies and other users' processes are
// never touched; waits for it with a bound, forcing it after five seconds.
std::string EndUpdaterLines() {
  const std::string pid = std::to_string(getpid());
  const std::string self = Quote(fs::read_symlink("/proc/self/exe").string());
  // A process that has ended but was not yet reaped by its parent has no
  // program any more: it counts as gone.
  const std::string running = "[ \"$(readlink /proc/$pid/exe 2>/dev/null)\" = " + self + " ]";
  return "pid=" + pid + "\n"
         "if " + running + "; then\n"
         "  kill -TERM $pid 2>/dev/null\n"
         "  i=0\n"
         "  while " + running + " && [ $i -lt 100 ]; do\n"
         "    [ $i -eq 50 ] && kill -KILL $pid 2>/dev/null\n"
         "    i=$((i + 1)); sleep 0.1\n"
         "  done\n"
         "fi\n";
}

}  // namespace

std::string WriteSelfReplaceScript(const std::string& name, const std::vector<std::string>& restartArguments) {
  const std::string folder = fs::current_path().string();
  const std::string updater = Quote(folder + "/" + name);
  std::string script = "#!/bin/sh\n# Replaces the updater with its new version, then starts it again.\n";
  script += "cd " + Quote(folder) + " || exit 1\n";
  script += EndUpdaterLines();
  if (fs::exists(folder + "/" + name + ".New")) {
    // The new version is made executable first and then renamed over the old
    // one in a single step, so a script killed at any line leaves one whole,
    // runnable updater behind.
    const std::string fresh = Quote(folder + "/" + name + ".New");
    script += "rm -f " + Quote(folder + "/files.lst") + "\n";
    script += "chmod +x " + fresh + "\n";
    script += "mv -f " + fresh + " " + updater + "\n";
  }
  script += updater;
  for (const std::string& argument : restartArguments) script += " " + Quote(argument);
  script += " </dev/null &\n";
  script += "rm -f " + Quote(folder + "/" + kScriptName) + "\n";

  TFileReplacement file(kScriptName);
  file.Write(script);
  file.Commit();
  fs::permissions(kScriptName, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  return kScriptName;
}

void RemoveSelfReplaceLeftovers(const std::string& name) {
  std::error_code ignored;  // whatever cannot go now goes on a later pass
  fs::remove(kScriptName, ignored);
  fs::remove(name + ".New", ignored);
}

}  // namespace orv::platform
