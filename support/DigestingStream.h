#pragma once
// A stream that hands every byte written on to another stream and takes its
// MD5 sum on the way, so a file is checked as it is written, without a
// second read.
#include "support/Stream.h"
#include "support/md5.h"

namespace orv {

class TDigestingStream : public TStream {
 public:
  explicit TDigestingStream(TStream& output) : output_(output) {}

  std::int32_t Read(void* buffer, std::int32_t count) override;
  // Digests what the output took, so a short write is never counted whole.
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  using TStream::Seek;

  // The sum of everything written so far; digesting starts afresh.
  TMD5Digest Finish() { return digest_.Finish(); }

 private:
  TStream& output_;
  TMD5Context digest_;
};

}  // namespace orv
