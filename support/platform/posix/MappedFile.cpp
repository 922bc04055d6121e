// POSIX implementation of TMappedFile: open, fstat, then read or mmap.
#include "support/platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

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

}  // namespace

TMappedFile::TMappedFile(const std::filesystem::path& path) noexcept {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() >= 0) MapOpen(fd.get());
}

TMappedFile::TMappedFile(int descriptor) noexcept { MapOpen(descriptor); }

void TMappedFile::MapOpen(int fd) noexcept {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return;
  if (static_cast<std::uintmax_t>(st.st_size) > std::numeric_limits<std::size_t>::max()) return;
  const auto length = static_cast<std::size_t>(st.st_size);

  // The counterpart of FILE_FLAG_SEQUENTIAL_SCAN: read ahead, drop behind.
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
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

void TMappedFile::ReadWhole(int fd, std::size_t length) noexcept {
  try {
    copy_.resize(length);
  } catch (...) {
    return;
  }
  for (std::size_t done = 0; done < length;) {
    const ssize_t count = ::pread(fd, copy_.data() + done, length - done, static_cast<off_t>(done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      copy_.clear();
      return;  // a read error, or the file shrank: nothing is seen
    }
    done += static_cast<std::size_t>(count);
  }
  data_ = copy_.data();
  size_ = length;
}

void TMappedFile::Release() noexcept {
  if (data_ && copy_.empty()) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  copy_.clear();
  data_ = nullptr;
  size_ = 0;
}

}  // namespace orv::platform
