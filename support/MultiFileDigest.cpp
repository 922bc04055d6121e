#include "support/MultiFileDigest.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace orv {

namespace {

constexpr std::size_t kBlock = 64;
constexpr std::uint32_t kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

}  // namespace

TMultiFileDigest::TMultiFileDigest(const TMd5LaneKernel& kernel)
    : kernel_(kernel),
      lanes_(kernel.lanes),
      buffers_(new std::uint8_t[(kernel.lanes + 1) * kPieceSize]),
      state_(new std::uint32_t[4 * kernel.lanes]),
      scratch_(new std::uint32_t[16 * kernel.lanes]) {
  for (std::size_t j = 0; j < lanes_.size(); ++j) lanes_[j].buffer = buffers_.get() + j * kPieceSize;
  std::memset(buffers_.get() + lanes_.size() * kPieceSize, 0, kPieceSize);
}

TMultiFileDigest::~TMultiFileDigest() = default;

std::size_t TMultiFileDigest::Busy() const noexcept {
  return waiting_.size() +
         static_cast<std::size_t>(std::count_if(lanes_.begin(), lanes_.end(), [](const TLane& lane) { return lane.source != nullptr; }));
}

void TMultiFileDigest::Add(std::size_t id, std::unique_ptr<TDigestSource> source) {
  const std::optional<std::uint64_t> length = source->Length();
  waiting_.push_back({id, std::move(source), length});
}

void TMultiFileDigest::Step(std::vector<TFinished>& finished) {
  Settle(finished);
  Hash();
  // Files that ended are handed out now, not a piece later.
  Settle(finished);
}

// Leaves every lane free (and nothing waiting) or with a whole block to hash.
void TMultiFileDigest::Settle(std::vector<TFinished>& finished) {
  for (std::size_t j = 0; j < lanes_.size(); ++j) {
    TLane& lane = lanes_[j];
    for (;;) {
      if (!lane.source && !TakeUp(lane, j, finished)) break;
      if (lane.Waiting() >= kBlock) break;
      if (lane.read == lane.length)
        Finish(lane, j, true, finished);
      else if (!Refill(lane))
        Finish(lane, j, false, finished);
    }
  }
}

// Gives the lane the next waiting source that is a regular file; false when
// none waits.
bool TMultiFileDigest::TakeUp(TLane& lane, std::size_t index, std::vector<TFinished>& finished) {
  while (!waiting_.empty()) {
    TWaiting next = std::move(waiting_.front());
    waiting_.pop_front();
    if (!next.length) {
      finished.push_back({next.id, TMD5Context().Finish()});
      continue;
    }
    lane.id = next.id;
    lane.source = std::move(next.source);
    lane.length = *next.length;
    lane.read = lane.hashed = 0;
    lane.begin = lane.end = 0;
    for (std::size_t w = 0; w < 4; ++w) Word(w, index) = kInitialState[w];
    return true;
  }
  return false;
}

// Moves the bytes not yet hashed to the buffer's start and reads after them;
// false on a read error or a file that shrank.
bool TMultiFileDigest::Refill(TLane& lane) noexcept {
  const std::size_t left = lane.Waiting();
  std::memmove(lane.buffer, lane.buffer + lane.begin, left);
  lane.begin = 0;
  lane.end = left;
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize - left, lane.length - lane.read));
  const long long got = lane.source->ReadAt(lane.buffer + left, want, lane.read);
  if (got <= 0) return false;
  lane.read += static_cast<std::uint64_t>(got);
  lane.end += static_cast<std::size_t>(got);
  return true;
}

void TMultiFileDigest::Finish(TLane& lane, std::size_t index, bool whole, std::vector<TFinished>& finished) {
  TMD5Context context;
  if (whole) {
    context = TMD5Context({Word(0, index), Word(1, index), Word(2, index), Word(3, index)}, lane.hashed);
    context.Update(lane.buffer + lane.begin, lane.Waiting());
  }
  finished.push_back({lane.id, context.Finish()});
  lane.source.reset();
}

// The whole blocks every busy lane has in common go through the kernel at
// once; idle lanes hash zeros, whose result nobody reads. A lane busy alone
// takes the scalar path, which is faster for one message than a vector.
void TMultiFileDigest::Hash() {
  std::size_t busy = 0, alone = 0, count = std::numeric_limits<std::size_t>::max();
  for (std::size_t j = 0; j < lanes_.size(); ++j) {
    if (!lanes_[j].source) continue;
    ++busy;
    alone = j;
    count = std::min(count, lanes_[j].Waiting() / kBlock);
  }
  if (busy == 0) return;
  if (busy == 1) return HashAlone(lanes_[alone], alone);
  const std::uint8_t* blocks[kMaxMd5Lanes];
  const std::uint8_t* const zeros = buffers_.get() + lanes_.size() * kPieceSize;
  for (std::size_t j = 0; j < lanes_.size(); ++j)
    blocks[j] = lanes_[j].source ? lanes_[j].buffer + lanes_[j].begin : zeros;
  kernel_.run(state_.get(), blocks, count, scratch_.get());
  for (TLane& lane : lanes_) {
    if (!lane.source) continue;
    lane.begin += count * kBlock;
    lane.hashed += count * kBlock;
  }
}

void TMultiFileDigest::HashAlone(TLane& lane, std::size_t index) noexcept {
  std::uint32_t state[4];
  for (std::size_t w = 0; w < 4; ++w) state[w] = Word(w, index);
  const std::size_t count = lane.Waiting() / kBlock;
  const std::uint8_t* const blocks[1] = {lane.buffer + lane.begin};
  SupportedMd5Kernels().back()->run(state, blocks, count, nullptr);
  for (std::size_t w = 0; w < 4; ++w) Word(w, index) = state[w];
  lane.begin += count * kBlock;
  lane.hashed += count * kBlock;
}

}  // namespace orv
