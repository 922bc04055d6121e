#include "support/platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "support/Exception.h"

namespace orv {

std::unique_ptr<FileLock> FileLock::TryAcquire(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw EInOutError(DescribeSystemError("Cannot create the lock file", path.string(), errno));
  // flock locks belong to the open file, so a second open in this same
  // process is refused as well as one in another process.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return nullptr;
    throw EInOutError(DescribeSystemError("Cannot lock", path.string(), error));
  }
  return std::unique_ptr<FileLock>(new FileLock(fd));
}

FileLock::~FileLock() { close(handle_); }

}  // namespace orv
