/*
 * Implements both digest sources: the file source gets a regular file's length from the platform
 * and reads by position through the file's descriptor, and the memory source copies out of its
 * span.
 */
#include "support/DigestSource.h"

#include <algorithm>
#include <cstring>

#include "support/Stream.h"
#include "support/platform/MappedFile.h"

namespace orv {

TFileDigestSource::TFileDigestSource(std::unique_ptr<TFileStream> file) noexcept : file_(std::move(file)) {}

TFileDigestSource::~TFileDigestSource() = default;

std::optional<std::uint64_t> TFileDigestSource::Length() noexcept {
  const std::optional<std::uint64_t> length = platform::RegularFileLength(file_->Descriptor());
  // Lanes read many files in turn: the system reads this one ahead meanwhile.
  if (length) platform::ReadAheadSoon(file_->Descriptor(), *length);
  return length;
}

long long TFileDigestSource::ReadAt(std::uint8_t* buffer, std::size_t count, std::uint64_t offset) noexcept {
  return platform::ReadAt(file_->Descriptor(), buffer, count, offset);
}

long long TBytesDigestSource::ReadAt(std::uint8_t* buffer, std::size_t count, std::uint64_t offset) noexcept {
  // An offset at or past the end reports the end, so the subtraction below never wraps.
  if (offset >= bytes_.size()) return 0;
  // For example, 10 bytes read at offset 7 with count 8 give take = 3.
  const std::size_t take = std::min<std::size_t>(count, bytes_.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes_.data() + offset, take);
  return static_cast<long long>(take);
}

}  // namespace orv
