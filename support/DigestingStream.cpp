/*
 * Passes every written byte on to the output and adds the count the output accepted to an MD5 sum.
 * The sum is taken on the caller's thread until kBackgroundFrom bytes, then by a TBackgroundDigest
 * built from digest_. Finish returns the sum and resets the state for the next file.
 */
#include "support/DigestingStream.h"

namespace orv {

std::int32_t TDigestingStream::Read(void*, std::int32_t) {
  throw EInOutError("A digesting stream is written, never read");
}

std::int32_t TDigestingStream::Write(const void* buffer, std::int32_t count) {
  const std::int32_t written = output_.Write(buffer, count);
  if (written <= 0) return written;
  // The test runs before each write, so the write that crosses 8 MiB is still summed here and only
  // the next write goes to the background.
  if (!background_ && summed_ >= kBackgroundFrom) background_ = std::make_unique<TBackgroundDigest>(digest_);
  if (background_) {
    background_->Update(buffer, static_cast<std::size_t>(written));
  } else {
    digest_.Update(buffer, static_cast<std::size_t>(written));
    summed_ += written;
  }
  return written;
}

// Only asking for the position is meaningful: the digest covers the bytes in
// the order they came.
std::int64_t TDigestingStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (offset != 0 || origin != TSeekOrigin::soCurrent)
    throw EInOutError("A digesting stream is written in order and cannot seek");
  return output_.Seek(offset, origin);
}

TMD5Digest TDigestingStream::Finish() {
  summed_ = 0;
  if (!background_) return digest_.Finish();
  const TMD5Digest sum = background_->Finish();
  background_.reset();
  digest_.Start();
  return sum;
}

}  // namespace orv
