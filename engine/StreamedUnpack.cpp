#include "engine/StreamedUnpack.h"

#include "engine/Unpacking.h"
#include "support/BytePipe.h"

namespace orv {

namespace {

// What may wait between the transfer and the decoder: a few large blocks.
constexpr std::size_t kPipeBytes = std::size_t{4} << 20;
// A decoder that takes nothing for this long is not waited for: the
// transfer goes on into the disk alone.
constexpr std::chrono::milliseconds kPatience{5000};

}  // namespace

TStreamedUnpack::TStreamedUnpack(TStartJob startJob) : startJob_(std::move(startJob)) {}

TStreamedUnpack::~TStreamedUnpack() { Break(); }

void TStreamedUnpack::Opened(std::int64_t from) {
  if (broken_) return;
  // A body that does not go on from the last byte taken replaces them.
  if (from != fed_) return Break();
  if (job_) return;
  pipe_ = std::make_shared<TBytePipe>(kPipeBytes);
  job_ = startJob_(pipe_);
}

void TStreamedUnpack::Received(const char* data, std::size_t size) {
  if (broken_ || !pipe_) return;
  if (!pipe_->Push(data, size, kPatience)) return Break();
  fed_ += static_cast<std::int64_t>(size);
}

std::unique_ptr<TUnpackJob> TStreamedUnpack::Take(std::int64_t size) {
  if (broken_ || !job_ || fed_ != size) {
    Break();
    return nullptr;
  }
  job_->OwnPacked();
  pipe_->Close();
  pipe_.reset();
  return std::move(job_);
}

// A job taken is left alone: it has every byte.
void TStreamedUnpack::Break() {
  broken_ = true;
  if (pipe_) pipe_->Abandon();
  pipe_.reset();
  job_.reset();
}

}  // namespace orv
