// Windows implementation of TMappedFile: CreateFileW, then read or
// CreateFileMappingW/MapViewOfFile. The handle is held as a C runtime
// descriptor while the object is built.
#include "support/platform/MappedFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace orv::platform {

namespace {

// Closes the descriptor, and with it the handle, on every path; the view
// outlives it.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) noexcept : fd_(fd) {}
  ~TDescriptor() {
    if (fd_ >= 0) _close(fd_);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

// Others may go on reading, writing and even deleting the file meanwhile,
// as they may on POSIX.
int OpenShared(const std::filesystem::path& path) noexcept {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(file);
  return fd;
}

}  // namespace

TMappedFile::TMappedFile(const std::filesystem::path& path) noexcept {
  const TDescriptor fd(OpenShared(path));
  if (fd.get() >= 0) MapOpen(fd.get());
}

TMappedFile::TMappedFile(int descriptor) noexcept { MapOpen(descriptor); }

void TMappedFile::MapOpen(int fd) noexcept {
  const std::optional<std::uint64_t> size = RegularFileLength(fd);
  if (!size || *size == 0 || *size > std::numeric_limits<std::size_t>::max()) return;
  const auto length = static_cast<std::size_t>(*size);
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));

  if (length <= kReadLimit) {
    ReadWhole(fd, length);
    return;
  }

  const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return;
  // The view keeps the mapping alive once its handle is closed.
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, length);
  CloseHandle(mapping);
  if (!view) return;

  data_ = static_cast<const std::uint8_t*>(view);
  size_ = length;
}

void TMappedFile::Release() noexcept {
  if (data_ && copy_.empty()) UnmapViewOfFile(data_);
  copy_.clear();
  data_ = nullptr;
  size_ = 0;
}

bool ReadInPieces(const std::filesystem::path& path, const TPieceTaker& take) noexcept {
  const TDescriptor fd(OpenShared(path));
  return fd.get() >= 0 && ReadInPieces(fd.get(), take);
}

std::optional<std::uint64_t> RegularFileLength(int descriptor) noexcept {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  BY_HANDLE_FILE_INFORMATION info{};
  if (file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(file) != FILE_TYPE_DISK)
    return std::nullopt;
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

// Windows reads ahead for FILE_FLAG_SEQUENTIAL_SCAN handles on its own and
// has no hint for a handle's file.
void ReadAheadSoon(int, std::uint64_t) noexcept {}

long long ReadAt(int descriptor, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) noexcept {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const auto ask = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  if (!ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), buffer, ask, &got, &at))
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return got;
}

}  // namespace orv::platform
