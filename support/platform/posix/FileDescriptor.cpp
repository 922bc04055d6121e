// POSIX implementation of the descriptor layer.
#include "support/platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orv::platform {

// Others may read but not write: a shared advisory lock keeps out every
// writer that asks for an exclusive one, and opening fails while such a
// writer holds the file. Advisory locks bind only those who ask; a file
// system without lock support (ENOLCK, EINVAL) just goes unguarded.
int OsShareForReading(int fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_SH | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    errno = EWOULDBLOCK;
    return -1;
  }
  return fd;
}

int OsOpen(const std::filesystem::path& path, bool create) {
  const int flags = create ? O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 || create) return fd;
  return OsShareForReading(fd);
}
long long OsRead(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }
long long OsWrite(int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); }
std::int64_t OsSeek(int fd, std::int64_t offset, int whence) {
  return static_cast<std::int64_t>(::lseek(fd, static_cast<off_t>(offset), whence));
}
int OsTruncate(int fd, std::int64_t size) {
  int rc;
  do {
    rc = ::ftruncate(fd, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  return rc;
}
// Not retried on EINTR: Linux releases the descriptor either way, and a retry
// could close a descriptor another thread has just been given.
int OsClose(int fd) { return ::close(fd); }

std::FILE* OpenForReading(const std::filesystem::path& path) { return std::fopen(path.c_str(), "rb"); }

}  // namespace orv::platform
