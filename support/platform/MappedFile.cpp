// What every system's TMappedFile shares: ownership of the view or copy,
// and reading through the system's RegularFileLength and ReadAt.
#include "support/platform/MappedFile.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace orv::platform {

TMappedFile::~TMappedFile() { Release(); }

TMappedFile::TMappedFile(TMappedFile&& other) noexcept
    : copy_(std::move(other.copy_)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

TMappedFile& TMappedFile::operator=(TMappedFile&& other) noexcept {
  if (this != &other) {
    Release();
    copy_ = std::move(other.copy_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void TMappedFile::ReadWhole(int fd, std::size_t length) noexcept {
  try {
    copy_.resize(length);
  } catch (...) {
    return;
  }
  for (std::size_t done = 0; done < length;) {
    const long long count = ReadAt(fd, copy_.data() + done, length - done, done);
    if (count <= 0) {
      copy_.clear();
      return;  // a read error, or the file shrank: nothing is seen
    }
    done += static_cast<std::size_t>(count);
  }
  data_ = copy_.data();
  size_ = length;
}

bool ReadInPieces(int descriptor, const TPieceTaker& take) noexcept {
  const std::optional<std::uint64_t> length = RegularFileLength(descriptor);
  if (!length) return false;
  const auto bufferSize = static_cast<std::size_t>(std::min<std::uint64_t>(*length, kReadPieceSize));
  const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[std::max<std::size_t>(bufferSize, 1)]);
  if (!buffer) return false;
  for (std::uint64_t done = 0; done < *length;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(*length - done, bufferSize));
    const long long count = ReadAt(descriptor, buffer.get(), want, done);
    if (count <= 0) return false;  // a read error, or the file shrank
    take({buffer.get(), static_cast<std::size_t>(count)});
    done += static_cast<std::uint64_t>(count);
  }
  return true;
}

}  // namespace orv::platform
