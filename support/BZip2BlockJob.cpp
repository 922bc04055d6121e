#include "support/BZip2BlockJob.h"

#include <algorithm>

namespace orv {

namespace {

using TKind = TBZip2Marker::TKind;

constexpr std::uint64_t kHeaderBits = TBZip2PackedInput::kHeaderSize * 8;

std::uint64_t Total(unsigned int low, unsigned int high) { return std::uint64_t{high} << 32 | low; }

}  // namespace

TBZip2BlockJob::TBZip2BlockJob(const TBZip2PackedInput& input, std::uint64_t start)
    : input_(input), start_(start), checkpoint_{start, TKind::kBlock} {}

TBZip2BlockJob::~TBZip2BlockJob() {
  if (open_) BZ2_bzDecompressEnd(&bz_);
}

std::uint64_t TBZip2BlockJob::BytesThrough(std::uint64_t bit) const {
  return (kHeaderBits + bit - start_ + 7) / 8;
}

std::uint64_t TBZip2BlockJob::BytesIn(std::uint64_t inputBytes) const {
  if (inputBytes * 8 <= start_) return std::min<std::uint64_t>(inputBytes, TBZip2PackedInput::kHeaderSize);
  return (inputBytes * 8 - start_) / 8 + TBZip2PackedInput::kHeaderSize;
}

TBZip2BlockJob::TStop TBZip2BlockJob::Run(const std::atomic<bool>& cancelled) {
  if (feed_.empty()) {  // the decoder's memory is taken only once the job runs
    feed_.resize(kFeedSize);
    output_.resize(kPieceSize);
    bz_.next_out = output_.data();
    bz_.avail_out = kPieceSize;
    errorCode_ = BZ2_bzDecompressInit(&bz_, /*verbosity*/ 0, /*small*/ 0);
    if (errorCode_ != BZ_OK) return Finish(TStop::kDamaged);
    open_ = true;
  }
  TStop stop;
  for (;;) {
    if (cancelled.load(std::memory_order_relaxed)) return TStop::kCancelled;
    if (bz_.avail_out == 0) return TStop::kOutputFull;
    if (bz_.avail_in > 0 || !settled_) {
      if (!Step(stop)) return stop;
    } else if (!target_) {
      if (!FindCheckpoint()) return TStop::kNeedsInput;
    } else if (fed_ == *target_) {
      if (!PassCheckpoint(stop)) return stop;
    } else if (!Feed()) {
      return TStop::kNeedsInput;
    }
  }
}

std::vector<char> TBZip2BlockJob::TakeOutput(std::vector<char> next) {
  std::vector<char> done = std::move(output_);
  done.resize(kPieceSize - bz_.avail_out);
  if (open_) {
    output_ = std::move(next);
    output_.resize(kPieceSize);
    bz_.next_out = output_.data();
    bz_.avail_out = kPieceSize;
  }
  return done;
}

TBZip2BlockJob::TStop TBZip2BlockJob::Finish(TStop stop) {
  if (open_) BZ2_bzDecompressEnd(&bz_);
  open_ = false;
  return stop;
}

bool TBZip2BlockJob::Step(TStop& stop) {
  const int code = BZ2_bzDecompress(&bz_);
  if (code == BZ_STREAM_END && start_ != kFirstBlockBit) {
    // Cannot happen: a later block's stream is never given the CRC that
    // would end it. Refused rather than trusted.
    errorCode_ = BZ_DATA_ERROR;
    stop = Finish(TStop::kDamaged);
    return false;
  }
  if (code == BZ_STREAM_END) {
    streamBytes_ = Total(bz_.total_in_lo32, bz_.total_in_hi32);
    stop = Finish(TStop::kStreamEnd);
    return false;
  }
  if (code < 0) {
    errorCode_ = code;
    stop = Finish(TStop::kDamaged);
    return false;
  }
  settled_ = bz_.avail_in == 0 && bz_.avail_out > 0;
  return true;
}

// The decoder holds every bit up to the checkpoint, or up to the end of the
// input, and has given all it can.
bool TBZip2BlockJob::PassCheckpoint(TStop& stop) {
  if (toTheEnd_) {
    stop = Finish(TStop::kCut);
    return false;
  }
  if (confirming_) {  // the marker's 48 bits passed as the next header
    stop = Finish(TStop::kBlockEnd);
    return false;
  }
  if (Total(bz_.total_out_lo32, bz_.total_out_hi32) > 0) {
    // The block's output comes only once its last code is read, and was
    // checked against the block's CRC when it had all come: the block ended
    // within the bits given. libbz2 now reads the next header's magic from
    // where it really ended; the magics do not match themselves shifted by
    // up to 7 bits, so it passes only if the block ends right at this marker.
    confirming_ = true;
    target_ = std::max(BytesThrough(checkpoint_.bit + TBZip2BlockSplitter::kMagicBits), fed_);
  } else {
    target_.reset();  // the marker stands inside the block's coded data
  }
  return true;
}

bool TBZip2BlockJob::FindCheckpoint() {
  const TBZip2PackedInput::TNextMarker next = input_.MarkerAfter(checkpoint_.bit);
  if (next.marker) {
    checkpoint_ = *next.marker;
    target_ = std::max(BytesThrough(checkpoint_.bit), fed_);
    return true;
  }
  if (!next.state.ended) return false;
  toTheEnd_ = true;
  target_ = std::max(BytesIn(next.state.bytes), fed_);
  return true;
}

bool TBZip2BlockJob::Feed() {
  const TBZip2PackedInput::TState state = input_.State();
  const std::uint64_t end = std::min({*target_, BytesIn(state.bytes), fed_ + kFeedSize});
  if (end <= fed_) {
    if (!state.ended) return false;
    toTheEnd_ = true;  // the input ended short of the target
    target_ = fed_;
    return true;
  }
  const auto count = static_cast<std::size_t>(end - fed_);
  std::size_t i = 0;
  for (; fed_ + i < TBZip2PackedInput::kHeaderSize && i < count; ++i) feed_[i] = input_.HeaderByte(fed_ + i);
  if (i < count) input_.CopyBits(start_ + 8 * (fed_ + i) - kHeaderBits, count - i, feed_.data() + i);
  bz_.next_in = reinterpret_cast<char*>(feed_.data());
  bz_.avail_in = static_cast<unsigned int>(count);
  fed_ = end;
  settled_ = false;
  return true;
}

}  // namespace orv
