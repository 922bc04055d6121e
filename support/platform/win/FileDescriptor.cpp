// Windows: the C runtime's descriptor layer over a handle of our own.
#include "support/platform/FileDescriptor.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

namespace orv::platform {

namespace {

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

}  // namespace

// Others may read the file but not write it while it is open here. They
// may delete it, as on POSIX: the name goes at once or when the last handle
// closes, so a file deleted while its stream is still open does not stay.
int OsOpen(const std::filesystem::path& path, bool create) {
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

std::FILE* OpenForReading(const std::filesystem::path& path) { return _wfopen(path.c_str(), L"rb"); }

}  // namespace orv::platform
