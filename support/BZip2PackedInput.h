#pragma once
// The packed bytes of one bzip2 file as they arrive, shared by the threads
// that decode its blocks: the bytes still needed, the block and end markers
// found in them, and whether the end of the file has come. One thread
// appends; any thread reads.
#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "support/BZip2BlockSplitter.h"

namespace orv {

class TBZip2PackedInput {
 public:
  static constexpr std::size_t kHeaderSize = 4;  // "BZh" and the block size digit

  struct TState {
    std::uint64_t bytes;  // bytes in so far, counted from the first
    bool ended;           // no more will come
  };
  struct TNextMarker {
    std::optional<TBZip2Marker> marker;
    TState state;  // as it was when the marker was looked for
  };

  // Appends the next bytes and finds the markers in them.
  void Append(std::vector<std::uint8_t> bytes);
  // Tells that no more bytes will come.
  void End();
  // Lets go of the bytes and markers before the given bit; the stream header
  // is kept.
  void Forget(std::uint64_t bit);
  // A buffer let go of before, or an empty one: reading into memory already
  // in use spares the system handing out and clearing fresh pages.
  std::vector<std::uint8_t> SpareBuffer();

  TState State() const;
  // The first marker that starts after the given bit, if it is in yet.
  TNextMarker MarkerAfter(std::uint64_t bit) const;
  // Byte i of the stream header; the header must be in.
  std::uint8_t HeaderByte(std::size_t i) const;
  // Fills out[0..count) with the bits from `bit` on, eight to a byte, high bit
  // first: bytes realigned to start at any bit. The bits must be in and not
  // forgotten.
  void CopyBits(std::uint64_t bit, std::size_t count, std::uint8_t* out) const;

 private:
  struct TChunk {
    std::uint64_t offset;  // of its first byte
    std::vector<std::uint8_t> bytes;
  };

  void CopyBytes(std::uint64_t offset, std::size_t count, std::uint8_t* out) const;

  TBZip2BlockSplitter splitter_;  // used by the appending thread only
  std::vector<TBZip2Marker> scanned_;

  mutable std::mutex mutex_;
  std::deque<TChunk> chunks_;
  std::vector<std::vector<std::uint8_t>> spares_;
  std::deque<TBZip2Marker> markers_;
  std::array<std::uint8_t, kHeaderSize> header_{};
  std::uint64_t bytes_ = 0;
  bool ended_ = false;
};

}  // namespace orv
