#pragma once
// Decompresses a bzip2 file on every core: the blocks of a bzip2 stream are
// coded apart from each other, so each is decoded by libbz2 on a worker
// thread (TBZip2BlockJob) while the calling thread reads the packed input,
// finds where blocks may begin, and writes the blocks' output in order.
//
// It gives what the streaming decoder (TBZDecompressionStream) gives for the
// same input: the same output, libbz2's checks of every block's CRC, the
// stream's combined CRC checked here, and the same refusals: "error -5" for
// data that is not bzip2, "error -4" for damage, "error -1" for anything after
// the end of the stream (a second, concatenated stream included). Memory stays
// bounded: a few blocks' worth of input and output at a time.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "support/BZip2BlockJob.h"
#include "support/BZip2PackedInput.h"
#include "support/Exception.h"
#include "support/Stream.h"

namespace orv {

// The output would pass the bound it was given: taken for a bzip2 bomb.
class EBZOutputLimit : public Exception {
 public:
  explicit EBZOutputLimit(std::int64_t maxOutput);
};

// The input ended before the end of the bzip2 stream.
class EBZTruncated : public Exception {
 public:
  EBZTruncated();
};

class TParallelBZip2Decoder {
 public:
  // Below this many packed bytes the streaming decoder is as quick.
  static constexpr std::int64_t kMinPackedSize = std::int64_t{1} << 20;

  // Decoding starts at the input's current position. onProgress is called on
  // the calling thread after every read of the input and every write.
  TParallelBZip2Decoder(TStream& input, TStream& output, std::int64_t maxOutput, std::function<void()> onProgress);
  // Stops the workers; output already written stays written.
  ~TParallelBZip2Decoder();
  TParallelBZip2Decoder(const TParallelBZip2Decoder&) = delete;
  TParallelBZip2Decoder& operator=(const TParallelBZip2Decoder&) = delete;

  // Decodes the whole stream into the output. Raises EBZCompressionError
  // ("error %d") for damaged data or data that is not bzip2, EBZTruncated
  // when the input ends early, EBZOutputLimit beyond maxOutput bytes, and
  // what the streams raise.
  void Run();

 private:
  using TStop = TBZip2BlockJob::TStop;
  enum class TState { kQueued, kRunning, kNeedsInput, kOutputFull, kEnded };

  // One block, or what may be one, on its way through the workers.
  struct TSlot {
    explicit TSlot(const TBZip2PackedInput& input, std::uint64_t start) : job(input, start) {}
    TBZip2BlockJob job;
    TState state = TState::kQueued;
    TStop ending = TStop::kCancelled;  // once kEnded
    int errorCode = 0;                 // once kEnded with kDamaged
    std::atomic<bool> cancelled{false};
    std::deque<std::vector<char>> pieces;  // output not written yet
    std::size_t buffered = 0;              // bytes in pieces
  };

  void Work();
  void RunSlot(TSlot& slot, std::unique_lock<std::mutex>& lock);
  void RunUntilStopped(TSlot& slot, std::unique_lock<std::mutex>& lock);
  void Keep(TSlot& slot, std::vector<char> piece);
  std::vector<char> SparePiece();

  // Calling thread; the mutex is held on entry and exit.
  bool Advance(TSlot& head, std::unique_lock<std::mutex>& lock);
  void WriteOutput(TSlot& head, std::unique_lock<std::mutex>& lock);
  void ReadInput(std::unique_lock<std::mutex>& lock);
  bool WantsInput(const TSlot& head) const;
  TSlot& AddSlot(std::uint64_t start);
  void AddSlotsAhead();
  void Queue(TSlot& slot);
  void CancelBefore(std::uint64_t bit);
  void Sweep();

  // Calling thread, once the last block is written.
  void FinishStream(const TBZip2Marker& end);
  void RequireNothingAfter(std::uint64_t bytes);
  bool ReadChunk();

  TStream& input_;
  TStream& output_;
  const std::int64_t maxOutput_;
  const std::function<void()> onProgress_;
  const unsigned workerCount_;  // one a processor the process may use
  const std::size_t maxSlots_;
  const std::uint64_t readAhead_;

  TBZip2PackedInput packed_;
  std::int64_t written_ = 0;
  std::uint32_t combinedCrc_ = 0;

  std::mutex mutex_;
  std::condition_variable workerWake_;
  std::condition_variable callerWake_;
  std::map<std::uint64_t, TSlot> slots_;  // by start bit
  std::deque<TSlot*> runQueue_;
  std::vector<std::vector<char>> sparePieces_;
  std::uint64_t headStart_ = TBZip2BlockJob::kFirstBlockBit;
  std::uint64_t lastConsidered_ = TBZip2BlockJob::kFirstBlockBit;  // markers up to here have slots or need none
  std::uint64_t inputGeneration_ = 0;  // counts the reads, so a worker knows when its look at the input is stale
  bool inputEnded_ = false;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace orv
