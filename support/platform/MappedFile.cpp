// POSIX implementation of TMappedFile: open, fstat, mmap, munmap.
#include "support/platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <utility>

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
  if (fd.get() < 0) return;

  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return;
  if (static_cast<std::uintmax_t>(st.st_size) > std::numeric_limits<std::size_t>::max()) return;
  const auto length = static_cast<std::size_t>(st.st_size);

  // The counterpart of FILE_FLAG_SEQUENTIAL_SCAN: read ahead, drop behind.
  (void)::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  void* view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (view == MAP_FAILED) return;
  (void)::madvise(view, length, MADV_SEQUENTIAL);

  data_ = static_cast<const std::uint8_t*>(view);
  size_ = length;
}

TMappedFile::~TMappedFile() { Release(); }

TMappedFile::TMappedFile(TMappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

TMappedFile& TMappedFile::operator=(TMappedFile&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void TMappedFile::Release() noexcept {
  if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace orv::platform
