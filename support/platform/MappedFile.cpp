// What every system's TMappedFile shares: ownership of the view or copy.
#include "support/platform/MappedFile.h"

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

}  // namespace orv::platform
