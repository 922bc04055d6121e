// POSIX implementation of TMappedFile: open, fstat, then read or mmap.
#include "support/platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>

namespace orv::platform {

namespace {

// Closes the descriptor on every path; the view outlives it.
class TFd {
 public:
  explicit TFd(int fd) noexcept : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

// O_NONBLOCK keeps a FIFO from blocking the open; it is refused later, as
// it is no regular file.
int OpenForReading(const std::filesystem::path& path) noexcept {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

}  // namespace

TMappedFile::TMappedFile(const std::filesystem::path& path) noexcept {
  TFd fd(OpenForReading(path));
  if (fd.get() >= 0) MapOpen(fd.get());
}

TMappedFile::TMappedFile(int descriptor) noexcept { MapOpen(descriptor); }

void TMappedFile::MapOpen(int fd) noexcept {
  const std::optional<std::uint64_t> size = RegularFileLength(fd);
  if (!size || *size == 0 || *size > std::numeric_limits<std::size_t>::max()) return;
  const auto length = static_cast<std::size_t>(*size);

  if (length <= kReadLimit) {
    ReadWhole(fd, length);
    return;
  }

  void* view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) return;
  (void)::madvise(view, length, MADV_SEQUENTIAL);

  data_ = static_cast<const std::uint8_t*>(view);
  size_ = length;
}

void TMappedFile::Release() noexcept {
  if (data_ && copy_.empty()) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  copy_.clear();
  data_ = nullptr;
  size_ = 0;
}

bool ReadInPieces(const std::filesystem::path& path, const TPieceTaker& take) noexcept {
  const TFd fd(OpenForReading(path));
  return fd.get() >= 0 && ReadInPieces(fd.get(), take);
}

std::optional<std::uint64_t> RegularFileLength(int descriptor) noexcept {
  struct stat st {};
  if (::fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  // The counterpart of FILE_FLAG_SEQUENTIAL_SCAN: read ahead, drop behind.
  (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  return static_cast<std::uint64_t>(st.st_size);
}

void ReadAheadSoon(int descriptor, std::uint64_t length) noexcept {
  constexpr std::uint64_t kHead = std::uint64_t{8} << 20;  // the rest comes by the sequential read-ahead
  (void)::posix_fadvise(descriptor, 0, static_cast<off_t>(std::min(length, kHead)), POSIX_FADV_WILLNEED);
}

long long ReadAt(int descriptor, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) noexcept {
  for (;;) {
    const ssize_t got = ::pread(descriptor, buffer, count, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace orv::platform
