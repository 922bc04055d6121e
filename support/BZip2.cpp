#include "support/BZip2.h"

#include <cstdlib>
#include <string>

#include "i18n/Texts.h"

namespace orv {

namespace {

// libbz2's memory hooks. They are called from inside libbz2, which is C and
// cannot be unwound through, so they never raise: an exhausted allocator
// answers null, which libbz2 reports as BZ_MEM_ERROR (-3).
void* BzAlloc(void* /*opaque*/, int items, int size) {
  // items x size as a 32-bit signed count: 0 or less (or beyond its range)
  // gets null.
  const long long bytes = static_cast<long long>(items) * size;
  if (bytes <= 0 || bytes > 0x7fffffffLL) return nullptr;
  return std::malloc(static_cast<std::size_t>(bytes));
}

void BzFree(void* /*opaque*/, void* block) { std::free(block); }

std::string ErrorText(int code) { return Tr("error {code}", {{"code", std::to_string(code)}}); }

// BZ_OK (0) and BZ_STREAM_END (4) pass with every other non-negative code.
void CheckDecompression(int code) {
  if (code < 0) throw EBZDecompressionError(ErrorText(code));
}

[[noreturn]] void InvalidOperation() { throw EBZDecompressionError("Invalid stream operation"); }

constexpr std::int32_t kScratchSize = 4096;

}  // namespace

// ----------------------------------------------------- TCustomBZip2Stream

TCustomBZip2Stream::TCustomBZip2Stream(TStream& source)
    : source_(source), sourcePosition_(source.Position()) {
  bz_.bzalloc = BzAlloc;
  bz_.bzfree = BzFree;
  bz_.opaque = nullptr;
}

void TCustomBZip2Stream::DoProgress(TStream& sender) {
  if (OnProgress) OnProgress(sender);
}

// ------------------------------------------------- TBZDecompressionStream

TBZDecompressionStream::TBZDecompressionStream(TStream& source) : TCustomBZip2Stream(source) {
  bz_.next_in = inputBuffer_;
  bz_.avail_in = 0;
  CheckDecompression(BZ2_bzDecompressInit(&bz_, /*verbosity*/ 0, /*small*/ 0));
}

TBZDecompressionStream::~TBZDecompressionStream() { BZ2_bzDecompressEnd(&bz_); }

std::int32_t TBZDecompressionStream::Read(void* buffer, std::int32_t count) {
  bz_.next_out = static_cast<char*>(buffer);
  bz_.avail_out = static_cast<unsigned int>(count);

  // Anyone may have moved the source since the last refill; put it back.
  if (source_.Position() != sourcePosition_) source_.SetPosition(sourcePosition_);
  if (count <= 0) return count;

  while (static_cast<std::int32_t>(bz_.avail_out) > 0) {
    bool sourceDry = false;
    if (bz_.avail_in == 0) {
      const std::int32_t got = source_.Read(inputBuffer_, kInputBufferSize);
      sourceDry = got <= 0;
      if (sourceDry && finished_) break;
      if (!sourceDry) {
        bz_.avail_in = static_cast<unsigned int>(got);
        bz_.next_in = inputBuffer_;
        sourcePosition_ = source_.Position();
      }
    }
    // With the source dry, libbz2 may still hold decoded output of a block
    // whose bits all came in: keep stepping while that output flows, so a
    // cut-off stream delivers everything it can before Finished() tells.
    const unsigned int roomBefore = bz_.avail_out;
    const int code = BZ2_bzDecompress(&bz_);
    if (code < 0) throw EBZCompressionError(ErrorText(code));
    if (code == BZ_STREAM_END) {
      finished_ = true;
    } else if (sourceDry && bz_.avail_out == roomBefore) {
      break;  // a step that moved nothing is no progress
    }
    DoProgress(*this);
  }
  return count - static_cast<std::int32_t>(bz_.avail_out);
}

std::int32_t TBZDecompressionStream::Write(const void* /*buffer*/, std::int32_t /*count*/) {
  InvalidOperation();
}

std::uint64_t TBZDecompressionStream::Delivered() const {
  return (std::uint64_t{bz_.total_out_hi32} << 32) | bz_.total_out_lo32;
}

void TBZDecompressionStream::Rewind() {
  CheckDecompression(BZ2_bzDecompressEnd(&bz_));
  CheckDecompression(BZ2_bzDecompressInit(&bz_, /*verbosity*/ 0, /*small*/ 0));
  finished_ = false;
  bz_.next_in = inputBuffer_;
  bz_.avail_in = 0;
  source_.SetPosition(0);
  sourcePosition_ = 0;
}

void TBZDecompressionStream::Skip(std::int64_t distance) {
  char scratch[kScratchSize];
  for (std::int64_t i = distance / kScratchSize; i > 0; --i) ReadBuffer(scratch, kScratchSize);
  ReadBuffer(scratch, static_cast<std::int32_t>(distance % kScratchSize));  // nothing for 0
}

std::int32_t TBZDecompressionStream::Seek(std::int32_t offset, std::uint16_t origin) {
  // The 32-bit form sees only the low word of the delivered count.
  if (offset == 0 && origin == 0) {
    Rewind();
  } else {
    const std::int64_t delivered = bz_.total_out_lo32;
    std::int64_t distance;
    if (offset >= 0 && origin == 1) {
      distance = offset;
    } else if (std::int64_t{offset} > delivered && origin == 0) {  // offset - delivered > 0
      distance = std::int64_t{offset} - delivered;
    } else {
      InvalidOperation();
    }
    if (distance > 0) Skip(distance);
  }
  return static_cast<std::int32_t>(bz_.total_out_lo32);
}

std::int64_t TBZDecompressionStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (offset == 0 && origin == TSeekOrigin::soBeginning) {
    Rewind();
  } else {
    const auto delivered = static_cast<std::int64_t>(Delivered());
    std::int64_t distance;
    if (offset >= 0 && origin == TSeekOrigin::soCurrent) {
      distance = offset;
    } else if (offset > delivered && origin == TSeekOrigin::soBeginning) {  // offset - delivered > 0
      distance = offset - delivered;
    } else {
      InvalidOperation();
    }
    if (distance > 0) Skip(distance);
  }
  // After a rewind or a skip: the new position, the count delivered by now.
  return static_cast<std::int64_t>(Delivered());
}

}  // namespace orv
