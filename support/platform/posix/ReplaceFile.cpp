#include "support/platform/ReplaceFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/Exception.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Raise(const char* what, const fs::path& path, int error) {
  throw EInOutError(DescribeSystemError(what, path.string(), error));
}

// "<target>.<16 random hex digits>.new": nobody can place a link or a file
// at the name before we create it.
std::string FreshName(const fs::path& target) {
  unsigned char random[8];
  for (std::size_t got = 0; got < sizeof random;) {
    const ssize_t n = getrandom(random + got, sizeof random - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Raise("Cannot choose a temporary name beside", target, errno);
    got += static_cast<std::size_t>(n);
  }
  char digits[2 * sizeof random + 1];
  for (std::size_t i = 0; i < sizeof random; ++i) std::snprintf(digits + 2 * i, 3, "%02x", random[i]);
  return target.string() + "." + digits + ".new";
}

}  // namespace

TFileReplacement::TFileReplacement(const fs::path& path) {
  std::error_code ignored;
  target_ = fs::exists(path, ignored) ? fs::canonical(path) : path;
  struct stat old {};
  const bool existed = stat(target_.c_str(), &old) == 0;
  // A file its owner made read-only is not replaced behind their back.
  if (existed && access(target_.c_str(), W_OK) != 0) Raise("Cannot change", target_, errno);
  const mode_t mode = existed ? old.st_mode & 07777 : 0644;
  // Created here and now, never opened through whatever else holds the
  // name: a name that is taken is given up for another.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = FreshName(target_);
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0 && (errno != EEXIST || attempt == 99)) {
      const int error = errno;
      temporary_.clear();
      Raise("Cannot change", target_, error);
    }
  }
  fchmod(fd_, mode);  // not narrowed by the umask
  // Only root may give a file to another owner; otherwise it stays ours.
  if (existed && fchown(fd_, old.st_uid, old.st_gid) != 0) errno = 0;
}

TFileReplacement::~TFileReplacement() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

void TFileReplacement::Write(std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = write(fd_, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) Raise("Cannot write", temporary_, written < 0 ? errno : ENOSPC);
    content.remove_prefix(static_cast<size_t>(written));
  }
}

void TFileReplacement::Commit() {
  int error = fsync(fd_) != 0 ? errno : 0;
  if (close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error != 0) Raise("Cannot write", temporary_, error);
  if (rename(temporary_.c_str(), target_.c_str()) != 0) Raise("Cannot replace", target_, errno);
  temporary_.clear();
}

}  // namespace orv::platform
