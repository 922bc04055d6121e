#pragma once
// A large zstd copy unpacked while it downloads: its bytes, as they reach
// the partial download, go on through a pipe to an unpacking, so the
// transfer, the decoder and the sum run at once, as in a shell pipeline.
// Only an unbroken run of bytes from the copy's start is taken: a body that
// starts anywhere else, a decoder that falls out, or a pipe left full too
// long ends the streaming for that copy, which is then unpacked from the
// disk once it is whole, as any other.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/PackedFetcher.h"

namespace orv {

class TBytePipe;
class TUnpackJob;

class TStreamedUnpack : public TDownloadTap {
 public:
  // Copies smaller than this come whole before they are unpacked: a thread
  // of their own would cost more than it saves.
  static constexpr std::int64_t kStreamFrom = std::int64_t{1} << 20;

  using TStartJob = std::function<std::unique_ptr<TUnpackJob>(std::shared_ptr<TBytePipe>)>;
  explicit TStreamedUnpack(TStartJob startJob);
  // A job not taken stops, and its output goes.
  ~TStreamedUnpack() override;

  void Opened(std::int64_t from) override;
  void Received(const char* data, std::size_t size) override;

  // The copy came whole with size bytes: the unpacking that took every one
  // of them, or null when there is none and the copy is to be unpacked from
  // the disk.
  std::unique_ptr<TUnpackJob> Take(std::int64_t size);

 private:
  void Break();

  const TStartJob startJob_;
  std::shared_ptr<TBytePipe> pipe_;
  std::unique_ptr<TUnpackJob> job_;
  std::int64_t fed_ = 0;
  bool broken_ = false;
};

}  // namespace orv
