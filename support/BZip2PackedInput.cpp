/*
 * Keeps the packed bytes of one bzip2 file in offset-tagged chunks as one thread appends them, and
 * scans each new piece for markers before taking the lock. Readers take the mutex to read the byte
 * count and end flag, to binary-search the next marker, or to copy bits realigned to any bit
 * offset. Forget drops chunks and markers that decoders have passed, and keeps up to kSpares freed
 * buffers for SpareBuffer to hand back.
 */
#include "support/BZip2PackedInput.h"

#include <algorithm>
#include <cstring>

namespace orv {

namespace {

constexpr std::size_t kSpares = 4;

}  // namespace

void TBZip2PackedInput::Append(std::vector<std::uint8_t> bytes) {
  if (bytes.empty()) return;
  // splitter_ and scanned_ are touched only by the appending thread, so the scan runs outside the
  // mutex.
  scanned_.clear();
  splitter_.Scan(bytes, scanned_);
  std::lock_guard lock(mutex_);
  // Only the first kHeaderSize bytes fill the header: a 2-byte append followed by another fills
  // slots 0–1, then 2–3.
  for (std::size_t i = 0; bytes_ + i < kHeaderSize && i < bytes.size(); ++i) header_[bytes_ + i] = bytes[i];
  const std::uint64_t offset = bytes_;
  bytes_ += bytes.size();
  chunks_.push_back({offset, std::move(bytes)});
  markers_.insert(markers_.end(), scanned_.begin(), scanned_.end());
}

void TBZip2PackedInput::End() {
  std::lock_guard lock(mutex_);
  ended_ = true;
}

void TBZip2PackedInput::Forget(std::uint64_t bit) {
  std::lock_guard lock(mutex_);
  // A chunk goes only once all its bits lie before `bit`: a 10-byte chunk at offset 0 goes when
  // bit is 80 or more.
  while (!chunks_.empty() && (chunks_.front().offset + chunks_.front().bytes.size()) * 8 <= bit) {
    if (spares_.size() < kSpares) spares_.push_back(std::move(chunks_.front().bytes));
    chunks_.pop_front();
  }
  while (!markers_.empty() && markers_.front().bit < bit) markers_.pop_front();
}

std::vector<std::uint8_t> TBZip2PackedInput::SpareBuffer() {
  std::lock_guard lock(mutex_);
  if (spares_.empty()) return {};
  std::vector<std::uint8_t> spare = std::move(spares_.back());
  spares_.pop_back();
  return spare;
}

TBZip2PackedInput::TState TBZip2PackedInput::State() const {
  std::lock_guard lock(mutex_);
  return {bytes_, ended_};
}

TBZip2PackedInput::TNextMarker TBZip2PackedInput::MarkerAfter(std::uint64_t bit) const {
  std::lock_guard lock(mutex_);
  // Markers are appended in scan order, so they stay sorted; upper_bound finds the first one
  // strictly after `bit`.
  const auto next = std::upper_bound(markers_.begin(), markers_.end(), bit,
                                     [](std::uint64_t at, const TBZip2Marker& marker) { return at < marker.bit; });
  return {next == markers_.end() ? std::nullopt : std::optional(*next), {bytes_, ended_}};
}

std::uint8_t TBZip2PackedInput::HeaderByte(std::size_t i) const {
  std::lock_guard lock(mutex_);
  return header_[i];
}

void TBZip2PackedInput::CopyBits(std::uint64_t bit, std::size_t count, std::uint8_t* out) const {
  const unsigned shift = bit & 7;
  std::uint8_t after = 0;  // the byte that gives the last one its low bits
  {
    std::lock_guard lock(mutex_);
    CopyBytes(bit >> 3, count, out);
    // With a shift, the byte after the range supplies the low bits of the last output byte; at
    // shift 3, out[i] = b[i] << 3 | b[i+1] >> 5.
    if (shift != 0 && count != 0) CopyBytes((bit >> 3) + count, 1, &after);
  }
  if (shift == 0 || count == 0) return;
  for (std::size_t i = 0; i + 1 < count; ++i)
    out[i] = static_cast<std::uint8_t>(out[i] << shift | out[i + 1] >> (8 - shift));
  out[count - 1] = static_cast<std::uint8_t>(out[count - 1] << shift | after >> (8 - shift));
}

void TBZip2PackedInput::CopyBytes(std::uint64_t offset, std::size_t count, std::uint8_t* out) const {
  auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), offset,
                                [](std::uint64_t at, const TChunk& c) { return at < c.offset; });
  // Stepping back from the first chunk that starts after offset reaches the chunk holding it, so
  // offset must not have been forgotten.
  for (--chunk; count > 0; ++chunk) {
    const std::size_t from = static_cast<std::size_t>(offset - chunk->offset);
    const std::size_t n = std::min(count, chunk->bytes.size() - from);
    std::memcpy(out, chunk->bytes.data() + from, n);
    out += n;
    offset += n;
    count -= n;
  }
}

}  // namespace orv
