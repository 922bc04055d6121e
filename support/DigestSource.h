#pragma once
// What the multi-file digest reads: a length taken once, when the source is
// handed over, and reads at an offset.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace orv {

class TFileStream;

class TDigestSource {
 public:
  virtual ~TDigestSource() = default;
  // The bytes to hash; nothing for what is no regular file, which is hashed
  // as empty input.
  virtual std::optional<std::uint64_t> Length() noexcept = 0;
  // Reads at offset: the count read, 0 at the end, or -1 on an error.
  virtual long long ReadAt(std::uint8_t* buffer, std::size_t count, std::uint64_t offset) noexcept = 0;
};

// An open file, from its start, whatever its reader's position; it closes
// with the source.
class TFileDigestSource final : public TDigestSource {
 public:
  explicit TFileDigestSource(std::unique_ptr<TFileStream> file) noexcept;
  ~TFileDigestSource() override;
  std::optional<std::uint64_t> Length() noexcept override;
  long long ReadAt(std::uint8_t* buffer, std::size_t count, std::uint64_t offset) noexcept override;

 private:
  std::unique_ptr<TFileStream> file_;
};

// Bytes in memory, which the caller keeps until the digest is out.
class TBytesDigestSource final : public TDigestSource {
 public:
  explicit TBytesDigestSource(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}
  std::optional<std::uint64_t> Length() noexcept override { return bytes_.size(); }
  long long ReadAt(std::uint8_t* buffer, std::size_t count, std::uint64_t offset) noexcept override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace orv
