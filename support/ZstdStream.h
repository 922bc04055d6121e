#pragma once
// A read-only stream that delivers the decoded bytes of zstd frames pulled
// from a source stream. Built for hostile input: every frame's header is
// judged before a byte of it is decoded, so a frame that declares a window
// or an output beyond the bounds is refused without the memory it asks for
// being taken, and the output as a whole never passes its bound. Frames may
// follow each other, skippable ones among them; each frame's checksum, when
// it has one, is verified by the decoder.
#include <cstdint>
#include <functional>
#include <vector>

#include "support/Exception.h"
#include "support/Stream.h"

struct ZSTD_DCtx_s;

namespace orv {

// The largest window a frame may ask for: the decoder's memory per file.
inline constexpr std::uint64_t kZstdMaxWindow = std::uint64_t{128} << 20;

// Data that is not zstd, is damaged, or asks for more than the bounds.
class EZstdError : public Exception {
 public:
  using Exception::Exception;
};

struct TZstdLimits {
  std::uint64_t maxWindow = kZstdMaxWindow;
  std::int64_t maxOutput = 0;
};

class TZstdDecompressionStream : public TStream {
 public:
  // Decoding starts at the source's current position; the source stays the
  // caller's.
  TZstdDecompressionStream(TStream& source, const TZstdLimits& limits);
  ~TZstdDecompressionStream() override;

  // Called after every step of the decoder, with this stream as sender.
  std::function<void(TStream& sender)> OnProgress;

  // Fills the whole count unless the source ends. Raises EZstdError.
  std::int32_t Read(void* buffer, std::int32_t count) override;
  // Raises: the stream only reads.
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  // Only tells the position (the bytes delivered); any move raises.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  using TStream::Seek;

  // Whether the source ended right after a whole frame: data that ends
  // anywhere else was cut short.
  bool Finished() const { return sourceEnded_ && atFrameStart_ && framesSeen_; }

 private:
  bool Refill();
  // Makes sure the next frame's header is in the buffer, then refuses the
  // frame when its declared output or window is beyond the bounds.
  void JudgeFrameHeader();

  TStream& source_;
  const TZstdLimits limits_;
  ZSTD_DCtx_s* decoder_;
  std::vector<char> input_;
  std::size_t inputPos_ = 0;
  std::size_t inputEnd_ = 0;
  std::int64_t delivered_ = 0;
  bool sourceEnded_ = false;
  bool atFrameStart_ = true;
  bool framesSeen_ = false;
};

}  // namespace orv
