#include "support/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#ifdef _WIN32
// Windows: the C runtime's descriptor layer over a handle of our own.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orv {

namespace {

// The handful of descriptor operations the file stream needs, one place per
// platform. Each answers like its POSIX namesake: -1 and errno on failure.
#ifdef _WIN32

// The C library's number for the reasons an open fails most often.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    default:
      return EIO;
  }
}

// Others may read the file but not write it while it is open here. They
// may delete it, as on POSIX: the name goes at once or when the last handle
// closes, so a file deleted while its stream is still open does not stay.
int OsOpen(const std::filesystem::path& path, TFileMode mode) {
  const bool create = mode == TFileMode::fmCreate;
  const HANDLE file = CreateFileW(path.c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, create ? CREATE_ALWAYS : OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    errno = folder ? EISDIR : ErrnoOf(error);
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), (create ? _O_RDWR : _O_RDONLY) | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    errno = EMFILE;
  }
  return fd;
}
long long OsRead(int fd, void* buffer, std::size_t count) {
  return _read(fd, buffer, static_cast<unsigned>(count));
}
long long OsWrite(int fd, const void* buffer, std::size_t count) {
  return _write(fd, buffer, static_cast<unsigned>(count));
}
std::int64_t OsSeek(int fd, std::int64_t offset, int whence) { return _lseeki64(fd, offset, whence); }
int OsTruncate(int fd, std::int64_t size) {
  errno_t err = _chsize_s(fd, size);
  if (err != 0) {
    errno = err;
    return -1;
  }
  return 0;
}
int OsClose(int fd) { return _close(fd); }
// The handle was opened with its sharing rule already.
int OsShareForReading(int fd) { return fd; }

#else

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

int OsOpen(const std::filesystem::path& path, TFileMode mode) {
  const int flags = mode == TFileMode::fmCreate ? O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 || mode == TFileMode::fmCreate) return fd;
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

#endif

}  // namespace

// ---------------------------------------------------------------- TStream

std::int32_t TStream::Seek(std::int32_t offset, std::uint16_t origin) {
  return static_cast<std::int32_t>(Seek(std::int64_t{offset}, static_cast<TSeekOrigin>(origin)));
}

std::int64_t TStream::GetSize() {
  const std::int64_t position = Seek(std::int64_t{0}, TSeekOrigin::soCurrent);
  const std::int64_t size = Seek(std::int64_t{0}, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::int32_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int32_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

// ---------------------------------------------------------- TMemoryStream

std::int32_t TMemoryStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0 || position_ >= bytes_.size()) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return static_cast<std::int32_t>(n);
}

std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  const auto n = static_cast<std::size_t>(count);
  if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
  std::memcpy(bytes_.data() + position_, buffer, n);
  position_ += n;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                            : origin == TSeekOrigin::soCurrent ? static_cast<std::int64_t>(position_)
                                                               : static_cast<std::int64_t>(bytes_.size());
  if (base + offset < 0) throw EInOutError("Cannot seek before the start of a memory stream");
  position_ = static_cast<std::size_t>(base + offset);
  return base + offset;
}

// ------------------------------------------------------------ TFileStream

TFileStream::TFileStream(const std::filesystem::path& path, TFileMode mode) : path_(path) {
  fd_ = OsOpen(path_, mode);
  if (fd_ < 0) {
    const int err = errno;
    throw EInOutError(DescribeSystemError(
        mode == TFileMode::fmCreate ? "Cannot create file" : "Cannot open file", path_.string(), err));
  }
}

TFileStream::TFileStream(int descriptor, const std::filesystem::path& name, TFileMode mode) : path_(name) {
  fd_ = mode == TFileMode::fmOpenRead && descriptor >= 0 ? OsShareForReading(descriptor) : descriptor;
  if (fd_ < 0) {
    const int err = errno;
    throw EInOutError(DescribeSystemError("Cannot open file", path_.string(), err));
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) OsClose(fd_);  // quietly: Close() is the way to learn of a failure
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    const long long n = OsRead(fd_, out + done, static_cast<std::size_t>(count - done));
    if (n > 0) {
      done += static_cast<std::int32_t>(n);
    } else if (n == 0) {
      break;  // end of file
    } else if (errno != EINTR) {
      const int err = errno;
      throw EInOutError(DescribeSystemError("Cannot read file", path_.string(), err));
    }
  }
  return done;
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::int32_t done = 0;
  while (done < count) {
    const long long n = OsWrite(fd_, in + done, static_cast<std::size_t>(count - done));
    if (n > 0) {
      done += static_cast<std::int32_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0) {
      // Disk full, file size limit, I/O error, or a descriptor not open for
      // writing: the player must learn which file and why.
      const int err = errno;
      throw EWriteError(DescribeSystemError("Cannot write file", path_.string(), err));
    } else {
      break;
    }
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence;
  switch (origin) {
    case TSeekOrigin::soBeginning: whence = SEEK_SET; break;
    case TSeekOrigin::soCurrent: whence = SEEK_CUR; break;
    case TSeekOrigin::soEnd: whence = SEEK_END; break;
    default:
      throw EInOutError(DescribeSystemError("Cannot seek in file", path_.string(), EINVAL));
  }
  const std::int64_t result = OsSeek(fd_, offset, whence);
  if (result < 0) {
    const int err = errno;
    throw EInOutError(DescribeSystemError("Cannot seek in file", path_.string(), err));
  }
  return result;
}

std::int64_t TFileStream::GetSize() { return TStream::GetSize(); }

void TFileStream::SetSize(std::int64_t newSize) {
  const std::int64_t position = Seek(std::int64_t{0}, TSeekOrigin::soCurrent);
  if (OsTruncate(fd_, newSize) != 0) {
    const int err = errno;
    throw EInOutError(DescribeSystemError("Cannot resize file", path_.string(), err));
  }
  if (position > newSize) Seek(newSize, TSeekOrigin::soBeginning);
}

void TFileStream::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;  // released whatever close answers
  if (OsClose(fd) != 0) {
    const int err = errno;
    throw EInOutError(DescribeSystemError("Cannot close file", path_.string(), err));
  }
}

}  // namespace orv
