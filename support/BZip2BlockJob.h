#pragma once
// Decodes one block of a bzip2 stream with libbz2, on its own, from a marker
// that may begin a block: libbz2 is given a one-block stream of its own, the
// stream's header followed by the packed bits from the marker on, realigned to
// whole bytes.
//
// Only packed bits are ever given, never made-up ones, so libbz2 sees exactly
// what a decoder of the whole stream would see from that block on and refuses
// damage at the same place. The block's end is found at the markers after its
// start: at each, libbz2 is given the bits up to it; if the block's output has
// come by then, the marker must be the one that ends the block, and libbz2
// checks its 48 bits as the next header; if not, the marker was a bit pattern
// inside the coded data, and the block goes on to the next marker.
#include <bzlib.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/BZip2PackedInput.h"

namespace orv {

class TBZip2BlockJob {
 public:
  // Small enough to stay in the cache until written, like the streaming
  // decoder's reads.
  static constexpr std::size_t kPieceSize = 64 * 1024;
  // Where the first block of a stream starts: right after the stream header.
  static constexpr std::uint64_t kFirstBlockBit = TBZip2PackedInput::kHeaderSize * 8;

  enum class TStop {
    kOutputFull,  // a piece of output is full: TakeOutput, then Run again
    kNeedsInput,  // run again once more bytes, or the end, are in
    kCancelled,
    // The last ones: the decoder is released and Run is not called again.
    kBlockEnd,   // decoded and checked; End() is the marker after it
    kStreamEnd,  // only from kFirstBlockBit: the stream ended without a block
    kDamaged,    // libbz2 refused the data with ErrorCode()
    kCut,        // the input ended before the block did
  };

  TBZip2BlockJob(const TBZip2PackedInput& input, std::uint64_t start);
  ~TBZip2BlockJob();
  TBZip2BlockJob(const TBZip2BlockJob&) = delete;
  TBZip2BlockJob& operator=(const TBZip2BlockJob&) = delete;

  std::uint64_t Start() const { return start_; }
  // Decodes as far as the input in allows; stops early once cancelled is set.
  TStop Run(const std::atomic<bool>& cancelled);
  // The output made since the last call; `next` becomes the buffer for more
  // unless the job has stopped for good.
  std::vector<char> TakeOutput(std::vector<char> next);

  // After kBlockEnd.
  const TBZip2Marker& End() const { return checkpoint_; }
  // After kStreamEnd: the bytes the stream took, its header included.
  std::uint64_t StreamBytes() const { return streamBytes_; }
  // After kDamaged: libbz2's (negative) code.
  int ErrorCode() const { return errorCode_; }

 private:
  static constexpr std::size_t kFeedSize = 64 * 1024;

  // The bytes of the one-block stream that hold every bit up to `bit`.
  std::uint64_t BytesThrough(std::uint64_t bit) const;
  std::uint64_t BytesIn(std::uint64_t inputBytes) const;
  TStop Finish(TStop stop);
  bool Step(TStop& stop);
  bool PassCheckpoint(TStop& stop);
  bool FindCheckpoint();
  bool Feed();

  const TBZip2PackedInput& input_;
  const std::uint64_t start_;
  bz_stream bz_{};
  bool open_ = false;     // bz_ holds a decoder
  bool settled_ = false;  // the decoder took all it was given and gave all it had
  std::vector<std::uint8_t> feed_;
  std::vector<char> output_;
  std::uint64_t fed_ = 0;     // bytes of the one-block stream given so far
  std::optional<std::uint64_t> target_;  // bytes to give before the next look at the decoder
  bool toTheEnd_ = false;     // the target is the end of the input
  bool confirming_ = false;   // the output has come by the checkpoint: its header is being checked
  TBZip2Marker checkpoint_{};
  std::uint64_t streamBytes_ = 0;
  int errorCode_ = 0;
};

}  // namespace orv
