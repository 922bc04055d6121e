#pragma once
// Finds where the blocks of a bzip2 stream may begin and where the stream may
// end, as the packed bytes arrive. A block opens with the 48-bit block magic
// and the stream closes with the 48-bit end-of-stream magic followed by the
// stream's combined CRC; neither is byte-aligned. The same bit patterns can
// also occur inside coded data, so a marker is only a candidate: the decoder
// tells the true ones from the false.
#include <cstdint>
#include <span>
#include <vector>

namespace orv {

struct TBZip2Marker {
  enum class TKind : std::uint8_t { kBlock, kEndOfStream };
  std::uint64_t bit;  // the marker's first bit, counted from the first byte scanned, high bit first
  TKind kind;
};

class TBZip2BlockSplitter {
 public:
  static constexpr std::uint64_t kBlockMagic = 0x314159265359;
  static constexpr std::uint64_t kEndOfStreamMagic = 0x177245385090;
  static constexpr int kMagicBits = 48;

  // Scans the bytes that follow those scanned before and appends, in order of
  // position, every marker whose 48 bits are all in by now.
  void Scan(std::span<const std::uint8_t> bytes, std::vector<TBZip2Marker>& found);

 private:
  static constexpr std::size_t kHistory = 8;

  void ScanSeam(std::span<const std::uint8_t> bytes, std::vector<TBZip2Marker>& found);
  void Remember(std::span<const std::uint8_t> bytes);

  std::uint64_t scannedBytes_ = 0;
  std::uint64_t unexamined_ = 0;  // no marker starting before this bit is still to come
  std::uint8_t history_[kHistory]{};  // the last bytes scanned, the oldest first
  std::size_t historySize_ = 0;
};

}  // namespace orv
