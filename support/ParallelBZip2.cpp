#include "support/ParallelBZip2.h"

#include <algorithm>
#include <bit>
#include <string>

#include "i18n/Texts.h"
#include "support/BZip2.h"
#include "support/ByteUnits.h"
#include "support/platform/Processors.h"

namespace orv {

namespace {

using TKind = TBZip2Marker::TKind;

// Reads small enough to leave the cache to the decoders.
constexpr std::int32_t kReadSize = 64 * 1024;
// Input read ahead for each block on its way: a block at the largest size
// packs to about 900 kB.
constexpr std::uint64_t kReadAheadPerSlot = std::uint64_t{1} << 20;
// A block decoded ahead of the one being written keeps no more output than
// this before its worker moves on; it goes on once it is the one written.
constexpr std::size_t kMaxBufferedAhead = std::size_t{4} << 20;
constexpr int kCrcBits = 32;
// The writing thread is woken once this many pieces of the block it writes
// are ready, not for every one: on a single processor each wake-up is a
// switch away from the decoding.
constexpr std::size_t kPiecesPerWake = 4;
// Blocks on their way for each worker: blocks decoded ahead wait, with their
// output, for the one being written; a worker finding none to start would
// wait too.
constexpr std::size_t kSlotsPerWorker = 3;

EBZCompressionError DecoderError(int code) {
  return EBZCompressionError(Tr("error {code}", {{"code", std::to_string(code)}}));
}

// The 32-bit CRC stored from the given bit, high bit first.
std::uint32_t StoredCrc(const TBZip2PackedInput& packed, std::uint64_t bit) {
  std::uint8_t bytes[kCrcBits / 8];
  packed.CopyBits(bit, sizeof bytes, bytes);
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

EBZOutputLimit::EBZOutputLimit(std::int64_t maxOutput)
    : Exception(Tr("The packed data unpacks to more than {size}: it is not a file of this game",
                   {{"size", ByteCountText(maxOutput)}})) {}

EBZTruncated::EBZTruncated()
    : Exception(Tr("The packed data ends early: the download was cut short or the file is damaged")) {}

TParallelBZip2Decoder::TParallelBZip2Decoder(TStream& input, TStream& output, std::int64_t maxOutput,
                                             std::function<void()> onProgress)
    : input_(input),
      output_(output),
      maxOutput_(maxOutput),
      onProgress_(std::move(onProgress)),
      workerCount_(platform::UsableProcessors()),
      maxSlots_(kSlotsPerWorker * workerCount_ + 2),
      readAhead_((maxSlots_ + 1) * kReadAheadPerSlot) {}

TParallelBZip2Decoder::~TParallelBZip2Decoder() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& [start, slot] : slots_) slot.cancelled = true;
  }
  workerWake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void TParallelBZip2Decoder::Run() {
  for (unsigned i = 0; i < workerCount_; ++i) workers_.emplace_back([this] { Work(); });
  std::unique_lock lock(mutex_);
  Queue(AddSlot(headStart_));
  for (;;) {
    Sweep();
    TSlot& head = slots_.at(headStart_);
    if (!head.pieces.empty()) {
      WriteOutput(head, lock);
    } else if (head.state == TState::kEnded) {
      if (!Advance(head, lock)) return;
    } else if (head.state == TState::kOutputFull) {
      Queue(head);
    } else if (WantsInput(head)) {
      ReadInput(lock);
    } else {
      callerWake_.wait(lock);
    }
  }
}

// ------------------------------------------------------------- workers

void TParallelBZip2Decoder::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workerWake_.wait(lock, [this] { return stopping_ || !runQueue_.empty(); });
    if (stopping_) return;
    TSlot& slot = *runQueue_.front();
    runQueue_.pop_front();
    RunSlot(slot, lock);
    callerWake_.notify_one();
  }
}

void TParallelBZip2Decoder::RunSlot(TSlot& slot, std::unique_lock<std::mutex>& lock) {
  try {
    RunUntilStopped(slot, lock);
  } catch (const std::bad_alloc&) {  // reported as libbz2 reports memory it cannot have
    if (!lock.owns_lock()) lock.lock();
    slot.state = TState::kEnded;
    slot.ending = TStop::kDamaged;
    slot.errorCode = BZ_MEM_ERROR;
  }
}

void TParallelBZip2Decoder::RunUntilStopped(TSlot& slot, std::unique_lock<std::mutex>& lock) {
  for (TStop stop = TStop::kCancelled; !slot.cancelled;) {
    slot.state = TState::kRunning;
    const std::uint64_t generation = inputGeneration_;
    lock.unlock();
    stop = slot.job.Run(slot.cancelled);
    lock.lock();
    switch (stop) {
      case TStop::kOutputFull:
        Keep(slot, slot.job.TakeOutput(SparePiece()));
        if (slot.job.Start() != headStart_ && slot.buffered > kMaxBufferedAhead) {
          slot.state = TState::kOutputFull;
          return;
        }
        break;
      case TStop::kNeedsInput:
        if (generation == inputGeneration_) {
          slot.state = TState::kNeedsInput;
          return;
        }
        break;  // more came in while it looked
      case TStop::kCancelled:
        break;
      default:
        Keep(slot, slot.job.TakeOutput({}));
        slot.state = TState::kEnded;
        slot.ending = stop;
        slot.errorCode = slot.job.ErrorCode();
        return;
    }
  }
  slot.state = TState::kEnded;
  slot.ending = TStop::kCancelled;
}

void TParallelBZip2Decoder::Keep(TSlot& slot, std::vector<char> piece) {
  if (piece.empty()) {
    if (piece.capacity() > 0 && sparePieces_.size() < maxSlots_) sparePieces_.push_back(std::move(piece));
    return;
  }
  slot.buffered += piece.size();
  slot.pieces.push_back(std::move(piece));
  if (slot.job.Start() == headStart_ && slot.pieces.size() >= kPiecesPerWake) callerWake_.notify_one();
}

std::vector<char> TParallelBZip2Decoder::SparePiece() {
  if (sparePieces_.empty()) return {};
  std::vector<char> piece = std::move(sparePieces_.back());
  sparePieces_.pop_back();
  return piece;
}

// ------------------------------------------------------- calling thread

// The head block has ended; false once the stream has.
bool TParallelBZip2Decoder::Advance(TSlot& head, std::unique_lock<std::mutex>& lock) {
  switch (head.ending) {
    case TStop::kBlockEnd: {
      // libbz2 checked the block against the CRC stored after its magic.
      combinedCrc_ =
          std::rotl(combinedCrc_, 1) ^ StoredCrc(packed_, head.job.Start() + TBZip2BlockSplitter::kMagicBits);
      const TBZip2Marker end = head.job.End();
      slots_.erase(headStart_);
      if (end.kind == TKind::kEndOfStream) {
        lock.unlock();
        FinishStream(end);
        lock.lock();
        return false;
      }
      headStart_ = end.bit;
      CancelBefore(headStart_);
      packed_.Forget(headStart_);
      if (!slots_.contains(headStart_)) Queue(AddSlot(headStart_));
      AddSlotsAhead();
      return true;
    }
    case TStop::kStreamEnd: {
      const std::uint64_t bytes = head.job.StreamBytes();
      lock.unlock();
      RequireNothingAfter(bytes);
      lock.lock();
      return false;
    }
    case TStop::kCut:
      throw EBZTruncated();
    default:
      throw DecoderError(head.errorCode);
  }
}

void TParallelBZip2Decoder::WriteOutput(TSlot& head, std::unique_lock<std::mutex>& lock) {
  std::vector<char> piece = std::move(head.pieces.front());
  head.pieces.pop_front();
  head.buffered -= piece.size();
  lock.unlock();
  written_ += static_cast<std::int64_t>(piece.size());
  if (written_ > maxOutput_) throw EBZOutputLimit(maxOutput_);
  output_.WriteBuffer(piece.data(), static_cast<std::int32_t>(piece.size()));
  onProgress_();
  lock.lock();
  piece.clear();
  Keep(head, std::move(piece));
}

void TParallelBZip2Decoder::ReadInput(std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  const bool more = ReadChunk();
  onProgress_();
  lock.lock();
  inputEnded_ = !more;
  ++inputGeneration_;
  for (auto& [start, slot] : slots_) {
    if (slot.state == TState::kNeedsInput) Queue(slot);
  }
  AddSlotsAhead();
}

bool TParallelBZip2Decoder::WantsInput(const TSlot& head) const {
  if (inputEnded_) return false;
  return head.state == TState::kNeedsInput || packed_.State().bytes < headStart_ / 8 + readAhead_;
}

TParallelBZip2Decoder::TSlot& TParallelBZip2Decoder::AddSlot(std::uint64_t start) {
  lastConsidered_ = std::max(lastConsidered_, start);
  return slots_.try_emplace(start, packed_, start).first->second;
}

// Starts decoding at the block markers ahead, as far as slots are free.
void TParallelBZip2Decoder::AddSlotsAhead() {
  while (slots_.size() < maxSlots_) {
    const std::optional<TBZip2Marker> marker = packed_.MarkerAfter(lastConsidered_).marker;
    if (!marker) return;
    lastConsidered_ = marker->bit;
    if (marker->kind == TKind::kBlock) Queue(AddSlot(marker->bit));
  }
}

void TParallelBZip2Decoder::Queue(TSlot& slot) {
  slot.state = TState::kQueued;
  runQueue_.push_back(&slot);
  workerWake_.notify_one();
}

// The slots that began at markers inside the blocks written.
void TParallelBZip2Decoder::CancelBefore(std::uint64_t bit) {
  for (auto it = slots_.begin(); it != slots_.end() && it->first < bit; ++it) it->second.cancelled = true;
}

// Lets go of cancelled slots that no worker holds.
void TParallelBZip2Decoder::Sweep() {
  std::erase_if(slots_, [](const auto& entry) {
    const TSlot& slot = entry.second;
    return slot.cancelled && slot.state != TState::kQueued && slot.state != TState::kRunning;
  });
}

void TParallelBZip2Decoder::FinishStream(const TBZip2Marker& end) {
  const std::uint64_t crcBit = end.bit + TBZip2BlockSplitter::kMagicBits;
  const std::uint64_t streamBytes = (crcBit + kCrcBits + 7) / 8;
  while (packed_.State().bytes < streamBytes && ReadChunk()) onProgress_();
  if (packed_.State().bytes < streamBytes) throw EBZTruncated();
  if (StoredCrc(packed_, crcBit) != combinedCrc_) throw DecoderError(BZ_DATA_ERROR);
  RequireNothingAfter(streamBytes);
}

// As the streaming decoder: a byte after the end of the stream is refused.
void TParallelBZip2Decoder::RequireNothingAfter(std::uint64_t bytes) {
  while (packed_.State().bytes <= bytes && ReadChunk()) onProgress_();
  if (packed_.State().bytes > bytes) throw DecoderError(BZ_SEQUENCE_ERROR);
}

bool TParallelBZip2Decoder::ReadChunk() {
  if (packed_.State().ended) return false;
  std::vector<std::uint8_t> chunk = packed_.SpareBuffer();
  chunk.resize(kReadSize);
  const std::int32_t got = input_.Read(chunk.data(), kReadSize);
  if (got <= 0) {
    packed_.End();
    return false;
  }
  chunk.resize(static_cast<std::size_t>(got));
  packed_.Append(std::move(chunk));
  return true;
}

}  // namespace orv
