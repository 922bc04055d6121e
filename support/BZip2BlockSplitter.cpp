#include "support/BZip2BlockSplitter.h"

#include <algorithm>
#include <array>
#include <optional>

namespace orv {

namespace {

using TKind = TBZip2Marker::TKind;

constexpr std::uint64_t kMagicMask = (std::uint64_t{1} << TBZip2BlockSplitter::kMagicBits) - 1;

// Every 16-bit word that can stand on two whole bytes of a magic, at any of
// the eight bit shifts. A magic always covers at least five whole bytes, so
// it shows one such word at an even byte offset: looking up every second
// word skips nearly all of the data at the cost of a table lookup.
class THints {
 public:
  constexpr THints() {
    for (const std::uint64_t magic : {TBZip2BlockSplitter::kBlockMagic, TBZip2BlockSplitter::kEndOfStreamMagic}) {
      for (int shift = 0; shift < 8; ++shift) {
        // The magic from bit `shift` of a 56-bit window: byte 0 is whole only
        // without a shift, bytes 1 to 5 always are.
        const std::uint64_t window = magic << (8 - shift);
        for (int byte = shift == 0 ? 0 : 1; byte < 5; ++byte) Set((window >> (40 - 8 * byte)) & 0xffff);
      }
    }
  }
  constexpr bool Has(unsigned word) const { return (bits_[word >> 6] >> (word & 63)) & 1; }

 private:
  constexpr void Set(std::uint64_t word) { bits_[word >> 6] |= std::uint64_t{1} << (word & 63); }
  std::array<std::uint64_t, 1024> bits_{};
};

constexpr THints kHints;

// The marker at relative bit `at` of data, whose 48 bits must lie inside it.
std::optional<TKind> MarkerAt(std::span<const std::uint8_t> data, std::uint64_t at) {
  const std::size_t first = at >> 3;
  const std::size_t last = std::min(first + 7, data.size());
  std::uint64_t window = 0;  // 56 bits from byte `first`, high bit first
  for (std::size_t i = first; i < first + 7; ++i) window = window << 8 | (i < last ? data[i] : 0);
  const std::uint64_t bits = (window >> (8 - (at & 7))) & kMagicMask;
  if (bits == TBZip2BlockSplitter::kBlockMagic) return TKind::kBlock;
  if (bits == TBZip2BlockSplitter::kEndOfStreamMagic) return TKind::kEndOfStream;
  return std::nullopt;
}

bool FitsIn(std::span<const std::uint8_t> data, std::uint64_t at) {
  return at + TBZip2BlockSplitter::kMagicBits <= std::uint64_t{data.size()} * 8;
}

// Every marker lying wholly inside data; data starts at bit `base`.
void ScanInside(std::span<const std::uint8_t> data, std::uint64_t base, std::vector<TBZip2Marker>& found) {
  std::uint64_t next = 0;  // relative: the windows of two hints overlap
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    if (!kHints.Has(unsigned{data[i]} << 8 | data[i + 1])) continue;
    // The magic showing this word starts in one of the six bytes up to it.
    for (std::uint64_t at = std::max<std::uint64_t>(next, i >= 5 ? 8 * (i - 5) : 0); at < 8 * (i + 1) && FitsIn(data, at);
         ++at) {
      if (const auto kind = MarkerAt(data, at)) {
        found.push_back({base + at, *kind});
        next = at + 1;
      }
    }
  }
}

}  // namespace

void TBZip2BlockSplitter::Scan(std::span<const std::uint8_t> bytes, std::vector<TBZip2Marker>& found) {
  ScanSeam(bytes, found);
  ScanInside(bytes, scannedBytes_ * 8, found);
  Remember(bytes);
  scannedBytes_ += bytes.size();
  unexamined_ = std::max(unexamined_, scannedBytes_ * 8 >= kMagicBits ? scannedBytes_ * 8 - kMagicBits + 1 : 0);
}

// Markers that begin in the bytes scanned before and end in these.
void TBZip2BlockSplitter::ScanSeam(std::span<const std::uint8_t> bytes, std::vector<TBZip2Marker>& found) {
  std::uint8_t seam[2 * kHistory];
  const std::size_t taken = std::min(bytes.size(), kHistory);
  std::copy_n(history_, historySize_, seam);
  std::copy_n(bytes.begin(), taken, seam + historySize_);
  const std::span<const std::uint8_t> data(seam, historySize_ + taken);
  const std::uint64_t base = (scannedBytes_ - historySize_) * 8;
  for (std::uint64_t at = unexamined_ - base; base + at < scannedBytes_ * 8 && FitsIn(data, at); ++at) {
    if (const auto kind = MarkerAt(data, at)) found.push_back({base + at, *kind});
  }
}

void TBZip2BlockSplitter::Remember(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= kHistory) {
    std::copy_n(bytes.end() - kHistory, kHistory, history_);
    historySize_ = kHistory;
    return;
  }
  const std::size_t kept = std::min(historySize_, kHistory - bytes.size());
  std::copy_n(history_ + historySize_ - kept, kept, history_);
  std::copy(bytes.begin(), bytes.end(), history_ + kept);
  historySize_ = kept + bytes.size();
}

}  // namespace orv
