/*
 * MemoryStream reads a borrowed byte range through a clamped position and refuses writes;
 * MemorySink appends every write to a public string and reports only its size as a position.
 */
#pragma once
// Streams over bytes in memory for the targets that unpack.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/Stream.h"

namespace orv::fuzz {

// Reads the bytes given.
class MemoryStream : public TStream {
 public:
  // Only the pointer is stored, so the bytes must outlive the stream.
  MemoryStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(static_cast<std::int64_t>(size)) {}
  std::int32_t Read(void* buffer, std::int32_t count) override {
    // Clamped to what is left: size 10, position 8, count 4 reads 2, and 0 at the end.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, size_ - position_));
    std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  std::int32_t Write(const void*, std::int32_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                              : origin == TSeekOrigin::soCurrent ? position_
                                                                 : size_;
    // Seeking before the start lands on 0 and past the end on size_.
    position_ = std::clamp<std::int64_t>(base + offset, 0, size_);
    return position_;
  }
  using TStream::Seek;

 private:
  const std::uint8_t* data_;
  std::int64_t size_;
  std::int64_t position_ = 0;
};

// Keeps what is written.
class MemorySink : public TStream {
 public:
  std::int32_t Read(void*, std::int32_t) override { return 0; }
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    bytes.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    return count;
  }
  // Arguments are ignored; the position is always the count of bytes kept.
  std::int64_t Seek(std::int64_t, TSeekOrigin) override { return static_cast<std::int64_t>(bytes.size()); }
  using TStream::Seek;

  std::string bytes;
};

}  // namespace orv::fuzz
