/*
 * Decodes zstd frames from a source into the caller's buffer. input_ is a sliding window over the
 * source: inputPos_ is where the decoder stopped, inputEnd_ is where the data read so far ends,
 * and Refill slides the unread part to the front before reading more. At each frame start
 * JudgeFrameHeader checks the declared size against what the output bound still allows. delivered_
 * then bounds the output actually produced, which also covers frames of unknown size.
 */
#include "support/ZstdStream.h"

#include <cstring>
#include <string>

#include "i18n/Texts.h"
#include "support/ZstdContext.h"

namespace orv {

namespace {

constexpr std::size_t kInputSize = 1 << 17;
// The longest frame header zstd writes.
constexpr std::size_t kFrameHeaderMax = 18;

std::size_t Checked(std::size_t result, const std::string& what) { return zstd::Checked<EZstdError>(result, what); }

}  // namespace

TZstdDecompressionStream::TZstdDecompressionStream(TStream& source, const TZstdLimits& limits)
    : source_(source), limits_(limits), decoder_(ZSTD_createDCtx()), input_(kInputSize) {
  if (!decoder_) throw EZstdError(Tr("cannot start the zstd decoder: out of memory"));
  // A throw from a constructor runs no destructor, so the context is freed here before the error
  // goes on.
  try {
    // The decoder itself refuses, from the header, a window beyond this.
    Checked(ZSTD_DCtx_setParameter(decoder_, ZSTD_d_windowLogMax, zstd::WindowLogWithin(limits.maxWindow)),
            Tr("zstd refused the window bound"));
  } catch (...) {
    ZSTD_freeDCtx(decoder_);
    throw;
  }
}

TZstdDecompressionStream::~TZstdDecompressionStream() { ZSTD_freeDCtx(decoder_); }

bool TZstdDecompressionStream::Refill() {
  if (inputPos_ > 0) {
    // Refill is only called when fewer than kFrameHeaderMax bytes, or none, are unread, so after
    // the move there is room to read into.
    std::memmove(input_.data(), input_.data() + inputPos_, inputEnd_ - inputPos_);
    inputEnd_ -= inputPos_;
    inputPos_ = 0;
  }
  const std::int32_t count =
      source_.Read(input_.data() + inputEnd_, static_cast<std::int32_t>(input_.size() - inputEnd_));
  if (count <= 0) {
    sourceEnded_ = true;
    return false;
  }
  inputEnd_ += static_cast<std::size_t>(count);
  return true;
}

void TZstdDecompressionStream::JudgeFrameHeader() {
  while (inputEnd_ - inputPos_ < kFrameHeaderMax && !sourceEnded_) Refill();
  if (inputPos_ == inputEnd_) return;  // the source ended between frames
  const char* header = input_.data() + inputPos_;
  const unsigned long long declared = ZSTD_getFrameContentSize(header, inputEnd_ - inputPos_);
  // Too short to tell: the decoder finds the data cut short.
  if (declared == ZSTD_CONTENTSIZE_ERROR && sourceEnded_ && inputEnd_ - inputPos_ < kFrameHeaderMax) return;
  if (declared == ZSTD_CONTENTSIZE_ERROR) throw EZstdError(Tr("the data is not a zstd frame"));
  // The room is what is left of maxOutput after earlier frames: with maxOutput 1000 and 600
  // delivered, a frame declaring 500 is refused.
  const auto room = static_cast<std::uint64_t>(std::max<std::int64_t>(limits_.maxOutput - delivered_, 0));
  if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > room)
    throw EZstdError(Tr("a zstd frame declares {declared} bytes, more than the {size} the file may have",
                        {{"declared", std::to_string(declared)}, {"size", std::to_string(limits_.maxOutput)}}));
}

std::int32_t TZstdDecompressionStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0) return count;
  ZSTD_outBuffer out{buffer, static_cast<std::size_t>(count), 0};
  while (out.pos < out.size) {
    if (atFrameStart_) JudgeFrameHeader();
    // Within a frame the decoder may still hold output when the input is spent.
    if (inputPos_ == inputEnd_ && !Refill() && atFrameStart_) break;
    ZSTD_inBuffer in{input_.data(), inputEnd_, inputPos_};
    const std::size_t before = out.pos;
    const std::size_t hint = Checked(ZSTD_decompressStream(decoder_, &out, &in), Tr("the zstd data is damaged"));
    // With the source ended, a step that takes no input and gives no output makes no progress.
    // Read stops, and Finished() stays false.
    if (sourceEnded_ && in.pos == inputPos_ && out.pos == before) break;  // cut short
    inputPos_ = in.pos;
    delivered_ += static_cast<std::int64_t>(out.pos - before);
    if (delivered_ > limits_.maxOutput)
      throw EZstdError(Tr("the zstd data decodes to more than the {size} bytes the file may have",
                          {{"size", std::to_string(limits_.maxOutput)}}));
    // A hint of 0 means the frame is complete, so the next step judges a new header.
    atFrameStart_ = hint == 0;
    framesSeen_ = framesSeen_ || atFrameStart_;
    if (OnProgress) OnProgress(*this);
  }
  return static_cast<std::int32_t>(out.pos);
}

std::int32_t TZstdDecompressionStream::Write(const void*, std::int32_t) {
  throw EZstdError("Invalid stream operation");
}

std::int64_t TZstdDecompressionStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (offset != 0 || origin != TSeekOrigin::soCurrent) throw EZstdError("Invalid stream operation");
  // delivered_ is the position in the decoded output.
  return delivered_;
}

}  // namespace orv
