#pragma once
// Unit BZip2: a read-only stream that delivers the decompressed
// bytes of a bzip2 stream pulled from another stream, the source.
//
// Typical use, as in the updater's unpack loop:
//
//   TFileStream packed(path, TFileMode::fmOpenRead);
//   TBZDecompressionStream bz(packed);
//   bz.OnProgress = [&](TStream&) { ShowGauge(packed.Position()); };
//   while ((n = bz.Read(buffer, 65536)) > 0) target.WriteBuffer(buffer, n);
//   if (!bz.Finished()) ... the packed file was cut off ...
#include <bzlib.h>

#include <cstdint>
#include <functional>

#include "support/Exception.h"
#include "support/Stream.h"

namespace orv {

// Every error of this unit. "Compression Error %d" is meant for libbz2's
// internal-error hook, which the linked library (built with stdio) does not
// let us supply; the class remains the common base.
class EBZip2Error : public Exception {
 public:
  using Exception::Exception;
};
// BZ2_bzDecompress returned a negative code inside Read: "error %d".
class EBZCompressionError : public EBZip2Error {
 public:
  using EBZip2Error::EBZip2Error;
};
// BZ2_bzDecompressInit / End failed ("error %d"), or a Write or an unserved
// Seek was asked for ("Invalid stream operation").
class EBZDecompressionError : public EBZip2Error {
 public:
  using EBZip2Error::EBZip2Error;
};

class TCustomBZip2Stream : public TStream {
 public:
  static constexpr std::int32_t kInputBufferSize = 0x10000;

  // True once BZ2_bzDecompress has returned BZ_STREAM_END since creation or
  // the last rewind. A Read that returns short with this false met the end of
  // the source before the end of the bzip2 stream: the data was cut off.
  bool Finished() const { return finished_; }

 protected:
  explicit TCustomBZip2Stream(TStream& source);

  // Calls OnProgress(sender) when it is set.
  virtual void DoProgress(TStream& sender);

  TStream& source_;              // not owned
  std::int64_t sourcePosition_;  // source's position right after the last refill

 public:
  // Called with the decompression stream as sender after every decompression
  // step; empty when created.
  std::function<void(TStream& sender)> OnProgress;

 protected:
  bz_stream bz_{};  // total_out is the count of bytes delivered: the position
  bool finished_ = false;
  char inputBuffer_[kInputBufferSize]{};
};

class TBZDecompressionStream : public TCustomBZip2Stream {
 public:
  // Decompression starts at the source's current position. Raises
  // EBZDecompressionError "error %d" when the decompressor cannot start.
  explicit TBZDecompressionStream(TStream& source);
  // Releases the decompressor; leaves the source where it is.
  ~TBZDecompressionStream() override;

  // Delivers exactly count bytes unless the source runs dry.
  std::int32_t Read(void* buffer, std::int32_t count) override;
  // Always raises EBZDecompressionError "Invalid stream operation".
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  // Serves a position query, a rewind (0 from the beginning) and forward
  // moves (by reading); anything else raises "Invalid stream operation".
  std::int32_t Seek(std::int32_t offset, std::uint16_t origin) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

 private:
  std::uint64_t Delivered() const;
  void Rewind();
  void Skip(std::int64_t distance);
};

}  // namespace orv
