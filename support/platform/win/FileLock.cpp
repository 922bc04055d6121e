#include "support/platform/FileLock.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "support/Exception.h"
#include "support/platform/win/WindowsError.h"

namespace orv {

// The handle is kept as a C runtime descriptor, which closes it with the
// object. A lock taken with LockFileEx belongs to its handle, so a second
// open in this same process is refused as well as one in another process,
// and the system drops it when the holder ends, however it ends.
std::unique_ptr<FileLock> FileLock::TryAcquire(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw EInOutError(platform::DescribeWindowsError("Cannot create the lock file", path.string(), GetLastError()));
  OVERLAPPED whole{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return nullptr;
    throw EInOutError(platform::DescribeWindowsError("Cannot lock", path.string(), error));
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR);
  if (descriptor < 0) {
    CloseHandle(file);
    throw EInOutError("Cannot lock \"" + path.string() + "\": no file descriptor is free");
  }
  return std::unique_ptr<FileLock>(new FileLock(descriptor));
}

FileLock::~FileLock() { _close(handle_); }

}  // namespace orv
