// POSIX: the running program's file is replaced by a rename (the running
// process keeps its old file open), then the new version is executed in the
// same process, so the command's caller sees one process from start to end.
#include "support/platform/SelfReplace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "i18n/Texts.h"
#include "support/Exception.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

bool IsRunningProgram(const fs::path& file) {
  struct stat running {}, named {};
  return ::stat("/proc/self/exe", &running) == 0 && ::stat(file.c_str(), &named) == 0 &&
         running.st_dev == named.st_dev && running.st_ino == named.st_ino;
}

}  // namespace

TRestart InstallNewVersion(const TAnchoredFolder& folder, const std::string& newVersion, const std::string& name,
                           const std::vector<std::string>&) {
  // Asked before the rename: afterwards the name is the new file's.
  const bool running = IsRunningProgram(folder.Path() / name);
  folder.Rename(newVersion, name);
  return running ? TRestart::InPlace : TRestart::Beside;
}

void RestartInPlace(const fs::path& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  throw EInOutError(
      DescribeSystemError(Tr("Cannot start the updater's new version \"{file}\": {reason}"), program.string(), errno));
}

void RemoveSelfReplaceLeftovers(const TAnchoredFolder&, const std::string&) {}

}  // namespace orv::platform
