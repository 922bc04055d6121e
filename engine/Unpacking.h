#pragma once
// Unpacking a downloaded .bz2 file into its target: through a part file in
// the updater's working folder that takes the target's place only when it is
// complete and has the listed sum, so the old file survives any failure, a
// killed process included, and no byte the list does not name is installed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>

#include "engine/PackedFormat.h"
#include "support/Stream.h"
#include "support/platform/AnchoredFolder.h"

namespace orv {

class TBytePipe;

// Output beyond this is taken for a bzip2 bomb, not a game file.
inline constexpr std::int64_t kDefaultMaxUnpackedSize = std::int64_t{4} << 30;

// Decompresses all of input into output in 64 KiB steps, calling onStep
// after every step of the decompressor. Raises when the packed data is not
// bzip2, is damaged, ends early, or would unpack to more than maxOutput.
void DecompressInto(TStream& input, TStream& output, std::int64_t maxOutput,
                    const std::function<void(TStream& sender)>& onStep);

// The unpacked file's MD5 sum is not the listed one: a damaged or swapped
// packed file, which is never installed.
class EWrongSum : public Exception {
 public:
  using Exception::Exception;
};

// Unpacks input, in the given format, into output and checks, in the same
// stream, that what came out has the listed MD5 sum (32 lower-case
// hexadecimal digits); raises EWrongSum naming both sums when it has not.
// Unpacked input is copied as it is, within maxOutput.
// An empty listedSum checks nothing. A zstd frame is refused from its header
// when it asks for a window beyond kZstdMaxWindow or declares more than
// maxOutput.
void DecompressVerified(TStream& input, TStream& output, std::int64_t maxOutput, const std::string& listedSum,
                        const std::function<void(TStream& sender)>& onStep,
                        TPackedFormat format = TPackedFormat::Bzip2);

// One queued file unpacked by the shared workers while the pass goes on.
// Every name is relative to the folder.
class TUnpackJob {
 public:
  struct TFiles {
    std::string packed;  // removed once unpacked, and on failure, unless it is another listed file (Unpacked)
    std::string part;    // the unpacking's output until it is moved into place
    std::string target;
    TPackedFormat format = TPackedFormat::Bzip2;
  };

  // Queued for the workers at once. The unpacking stops early when
  // cancelled turns true.
  TUnpackJob(const platform::TAnchoredFolder& folder, TFiles files, std::string listedSum, std::int64_t maxOutput,
             const std::atomic<bool>* cancelled = nullptr);
  // Unpacks the packed file's bytes from a pipe while they download, on a
  // thread of its own: it waits for the network, which would hold a worker
  // that files already here could use. The packed file stays the
  // download's until OwnPacked.
  TUnpackJob(const platform::TAnchoredFolder& folder, TFiles files, std::string listedSum, std::int64_t maxOutput,
             const std::atomic<bool>* cancelled, std::shared_ptr<TBytePipe> streamed);
  // Waits for the unpacking; a part file not moved into place is removed,
  // and the packed file the job owns.
  ~TUnpackJob();
  TUnpackJob(const TUnpackJob&) = delete;
  TUnpackJob& operator=(const TUnpackJob&) = delete;

  const std::string& Target() const { return files_.target; }
  const std::string& Packed() const { return files_.packed; }
  // Waits at most the given time; true once the unpacking has ended.
  bool WaitFor(std::chrono::milliseconds time);
  // Packed bytes consumed so far.
  std::int64_t Consumed() const { return consumed_.load(std::memory_order_relaxed); }
  // Waits for the unpacking, then moves the file into place or raises what
  // went wrong.
  void Commit();
  // The streamed job's packed file is complete: the job removes it at its end.
  void OwnPacked() { ownsPacked_ = true; }

 private:
  // The input is an installed file of the same content, which stays.
  bool BorrowsInput() const { return files_.format == TPackedFormat::Unpacked; }
  void Run() noexcept;
  void Unpack();
  void UnpackFrom(TStream& input);
  void WaitUntilEnded();

  const platform::TAnchoredFolder& folder_;
  const TFiles files_;
  const std::string listedSum_;
  const std::int64_t maxOutput_;
  const std::atomic<bool>* const cancelled_;
  const std::shared_ptr<TBytePipe> streamed_;
  std::atomic<std::int64_t> consumed_{0};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::exception_ptr error_;
  // What is gone already needs no removal at the end.
  bool packedRemoved_ = false;  // set by the worker before it ends
  bool moved_ = false;
  bool ownsPacked_ = true;
  std::thread thread_;  // a streamed job's own
};

}  // namespace orv
