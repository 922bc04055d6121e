#pragma once
// The MD5 digest (RFC 1321) of a whole file or of bytes fed in pieces, and
// its 32-digit lower-case text form. The update pass compares that text
// exactly with the update list's MD5 field.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace orv {

class TFileStream;

// The 16 digest bytes in RFC 1321 order (the first state word's low byte first).
using TMD5Digest = std::array<std::uint8_t, 16>;

// The digest of the whole file, read in pieces through a small buffer.
// Never fails: a missing or unreadable file, a folder, a zero-length file, a
// read error or a file that shrinks while it is read all give the digest of
// empty input (d41d8cd98f00b204e9800998ecf8427e). Files of 4 GiB and more
// are hashed in full; a file that grows while it is hashed is read no
// further than its length when the reading began.
TMD5Digest FileDigest(const std::filesystem::path& path) noexcept;

// The same for a file the caller holds open, from its start.
TMD5Digest FileDigest(const TFileStream& file) noexcept;

// The compression function over count consecutive 64-byte blocks: the
// scalar path of the multi-file digest and the step under TMD5Context.
void Md5Blocks(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) noexcept;

// The 32-character text form: two digits per byte, byte 0 first, high half
// first, digits "0123456789abcdef".
std::string DigestToHex(const TMD5Digest& digest);

// The text form of the digest of bytes held in memory.
std::string HexDigestOf(std::string_view bytes);

// The MD5 computation steps (start, update, finish), for bytes that come in
// pieces: a stream being written or downloaded, a folder's listing.
class TMD5Context {
 public:
  TMD5Context() noexcept { Start(); }
  // Goes on from a state reached elsewhere (a lane of the multi-file digest)
  // after count bytes, a whole number of blocks.
  TMD5Context(const std::array<std::uint32_t, 4>& state, std::uint64_t count) noexcept : state_(state), count_(count) {}

  // A fresh state: the RFC 1321 initial words, nothing counted.
  void Start() noexcept;
  // Feeds length bytes; any length, in any number of calls.
  void Update(const void* data, std::size_t length) noexcept;
  void Update(std::span<const std::uint8_t> bytes) noexcept { Update(bytes.data(), bytes.size()); }
  // Pads, appends the bit length and returns the digest; the working state is
  // then cleared and started afresh.
  TMD5Digest Finish() noexcept;

 private:
  std::array<std::uint32_t, 4> state_;
  std::uint64_t count_;  // message length in bytes; the bit count is count_ * 8 mod 2^64
  std::array<std::uint8_t, 64> buffer_;
};

}  // namespace orv
