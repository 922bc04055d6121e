#pragma once
// Unpacking a downloaded .bz2 file into its target: through a part file
// beside the target that takes the target's place only when complete, so the
// old file survives any failure, a killed process included.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "support/Stream.h"

namespace orv {

// Output beyond this is taken for a bzip2 bomb, not a game file.
inline constexpr std::int64_t kDefaultMaxUnpackedSize = std::int64_t{4} << 30;

// Decompresses all of input into output in 64 KiB steps, calling onStep
// after every step of the decompressor. Raises when the packed data is not
// bzip2, is damaged, ends early, or would unpack to more than maxOutput.
void DecompressInto(TStream& input, TStream& output, std::int64_t maxOutput,
                    const std::function<void(TStream& sender)>& onStep);

// The part file that an unpacking of target writes.
std::string PartFileName(const std::string& target);

// Puts a complete part file in the target's place. A read-only target is
// kept, as the system would keep it on a platform that locks such files.
void MoveIntoPlace(const std::string& part, const std::string& target);

// One queued file unpacked on a thread of its own while the pass goes on.
class TUnpackJob {
 public:
  // Starts at once. The packed file is deleted once the job has opened it.
  TUnpackJob(std::string packed, std::string target, std::int64_t maxOutput);
  // Waits for the thread; a part file not moved into place is removed.
  ~TUnpackJob();
  TUnpackJob(const TUnpackJob&) = delete;
  TUnpackJob& operator=(const TUnpackJob&) = delete;

  const std::string& Target() const { return target_; }
  // Waits at most the given time; true once the unpacking has ended.
  bool WaitFor(std::chrono::milliseconds time);
  // Packed bytes consumed so far.
  std::int64_t Consumed() const { return consumed_.load(std::memory_order_relaxed); }
  // Waits for the unpacking, then moves the file into place or raises what
  // went wrong.
  void Commit();

 private:
  void Run() noexcept;

  const std::string packed_;
  const std::string target_;
  const std::int64_t maxOutput_;
  std::atomic<std::int64_t> consumed_{0};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace orv
