/*
 * Creates a folder open only to its owner, and checks that a path is writable by no group or
 * others.
 */
#include "support/platform/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orv::platform {

bool CreatePrivateFolder(const std::filesystem::path& folder, std::error_code& error) {
  error.clear();
  if (mkdir(folder.c_str(), 0700) == 0) return true;  // the umask can only narrow it
  // An existing folder gives false with error left clear.
  if (errno != EEXIST) error = std::error_code(errno, std::generic_category());
  return false;
}

bool OnlyThisUserMayWrite(const std::filesystem::path& path) {
  struct stat status {};
  // lstat inspects a link itself, never its target.
  if (lstat(path.c_str(), &status) != 0) return false;
  const bool owned = status.st_uid == geteuid() || status.st_uid == 0;
  return owned && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace orv::platform
