#pragma once
// A stream that hands every byte written on to another stream and takes its
// MD5 sum on the way, so a file is checked as it is written, without a
// second read. Once a file has grown large the sum moves to a thread of its
// own, so that writing and summing go on at once.
#include <cstdint>
#include <memory>

#include "support/BackgroundDigest.h"
#include "support/Stream.h"
#include "support/md5.h"

namespace orv {

class TDigestingStream : public TStream {
 public:
  // Past this many bytes the sum is taken on a thread of its own.
  static constexpr std::int64_t kBackgroundFrom = std::int64_t{8} << 20;

  explicit TDigestingStream(TStream& output) : output_(output) {}

  std::int32_t Read(void* buffer, std::int32_t count) override;
  // Digests what the output took, so a short write is never counted whole.
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  using TStream::Seek;

  // The sum of everything written so far; digesting starts afresh.
  TMD5Digest Finish();

 private:
  TStream& output_;
  TMD5Context digest_;
  std::int64_t summed_ = 0;  // by digest_, before the background took over
  std::unique_ptr<TBackgroundDigest> background_;
};

}  // namespace orv
