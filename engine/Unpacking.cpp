/*
 * Unpacks bzip2, zstd or uncompressed input into an output while an MD5 digest is taken of the
 * bytes written, then compares that sum with the listed one. TUnpackJob runs this either on the
 * shared worker pool or on its own thread reading from a download pipe. It writes a part file,
 * publishes the packed bytes consumed as it goes, and signals its end through a mutex and
 * condition variable. Callers may poll WaitFor and Consumed, then call Commit, which rethrows any
 * failure or moves the part into the target. The destructor waits for the end and removes any part
 * or owned packed file left over.
 */
#include "engine/Unpacking.h"

#include <vector>

#include "i18n/Texts.h"
#include "support/BZip2.h"
#include "support/BytePipe.h"
#include "support/Misc.h"
#include "support/DigestingStream.h"
#include "support/ParallelBZip2.h"
#include "support/SafeText.h"
#include "support/WorkerPool.h"
#include "support/ZstdStream.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

// Large blocks: each write of the unpacked file is a system call.
constexpr std::int32_t kBlockSize = std::int32_t{1} << 18;

// All of input into output, refused past maxOutput; onBlock runs after
// every block written.
void CopyWithin(TStream& input, TStream& output, std::int64_t maxOutput, const std::function<void()>& onBlock) {
  std::vector<char> buffer(kBlockSize);
  std::int64_t written = 0;
  for (std::int32_t count; (count = input.Read(buffer.data(), kBlockSize)) > 0;) {
    written += count;
    // The limit is tested before the block is written, so the output never exceeds maxOutput. With
    // a 300 KiB limit, for example, the second 256 KiB block brings written to 512 KiB and is
    // refused unwritten.
    if (written > maxOutput) throw EBZOutputLimit(maxOutput);
    output.WriteBuffer(buffer.data(), count);
    if (onBlock) onBlock();
  }
}

void Decompress(TStream& input, TStream& output, std::int64_t maxOutput,
                const std::function<void(TStream& sender)>& onStep) {
  TBZDecompressionStream unpacker(input);
  unpacker.OnProgress = onStep;
  CopyWithin(unpacker, output, maxOutput, {});
  // Without this check, a stream that stops giving bytes before its end marker would pass as a
  // short but complete file.
  if (!unpacker.Finished())
    throw Exception(Tr("The packed data ends early: the download was cut short or the file is damaged"));
}

// Decoding outruns the disk: large writes keep the system calls few.
constexpr std::int32_t kZstdBlockSize = 1 << 20;

void DecompressZstd(TStream& input, TStream& output, std::int64_t maxOutput,
                    const std::function<void(TStream& sender)>& onStep) {
  try {
    TZstdDecompressionStream decoder(input, {kZstdMaxWindow, maxOutput});
    // Progress reports the packed input rather than the decoder, so the consumed position counts
    // packed bytes.
    decoder.OnProgress = [&](TStream&) { onStep(input); };
    std::vector<char> buffer(kZstdBlockSize);
    for (std::int32_t count; (count = decoder.Read(buffer.data(), kZstdBlockSize)) > 0;)
      output.WriteBuffer(buffer.data(), count);
    if (!decoder.Finished())
      throw EZstdError(Tr("the zstd data ends early: the download was cut short or the file is damaged"));
  } catch (const EZstdError& error) {
    // The early-end error thrown just above is caught here too and wrapped like any decoder error.
    throw Exception(Tr("The packed data cannot be used: {cause}", {{"cause", error.what()}}));
  }
}

}  // namespace

void DecompressInto(TStream& input, TStream& output, std::int64_t maxOutput,
                    const std::function<void(TStream& sender)>& onStep) {
  try {
    // Only the packed bytes left from the current position count when choosing between the serial
    // and the parallel decoder.
    if (input.Size() - input.Position() < TParallelBZip2Decoder::kMinPackedSize) {
      Decompress(input, output, maxOutput, onStep);
    } else {
      TParallelBZip2Decoder(input, output, maxOutput, [&] { onStep(input); }).Run();
    }
  } catch (const EBZip2Error& error) {
    throw Exception(Tr(
        "The packed data is damaged or not bzip2 at all ({cause}); the server may have sent an error page in its place",
        {{"cause", error.what()}}));
  }
}

void DecompressVerified(TStream& input, TStream& output, std::int64_t maxOutput, const std::string& listedSum,
                        const std::function<void(TStream& sender)>& onStep, TPackedFormat format) {
  // The sum is taken as bytes pass to output, so the unpacked file is never read back.
  TDigestingStream digesting(output);
  if (format == TPackedFormat::Zstd) {
    DecompressZstd(input, digesting, maxOutput, onStep);
  } else if (format == TPackedFormat::Unpacked) {
    // The same content installed under another name: its bytes as they are.
    CopyWithin(input, digesting, maxOutput, [&] { onStep(input); });
  } else {
    DecompressInto(input, digesting, maxOutput, onStep);
  }
  const std::string sum = DigestToHex(digesting.Finish());
  // Letter case aside: an upper-case listed sum names the same bytes.
  if (!listedSum.empty() && !SameTextIgnoringCase(sum, listedSum))
    throw EWrongSum(Tr("the unpacked file's MD5 sum is {sum} where the update list gives {listed}: the packed file on "
                       "the server is damaged or not the one the list names, so it was not installed",
                       {{"sum", sum}, {"listed", QuotedForMessage(listedSum, 64)}}));
}

TUnpackJob::TUnpackJob(const platform::TAnchoredFolder& folder, TFiles files, std::string listedSum,
                       std::int64_t maxOutput, const std::atomic<bool>* cancelled)
    : folder_(folder),
      files_(std::move(files)),
      listedSum_(std::move(listedSum)),
      maxOutput_(maxOutput),
      cancelled_(cancelled),
      ownsPacked_(!BorrowsInput()) {
  // The worker holds this pointer; the destructor's wait keeps the object alive until Run has
  // ended.
  TWorkerPool::Shared().Submit([this] { Run(); });
}

TUnpackJob::TUnpackJob(const platform::TAnchoredFolder& folder, TFiles files, std::string listedSum,
                       std::int64_t maxOutput, const std::atomic<bool>* cancelled,
                       std::shared_ptr<TBytePipe> streamed)
    : folder_(folder),
      files_(std::move(files)),
      listedSum_(std::move(listedSum)),
      maxOutput_(maxOutput),
      cancelled_(cancelled),
      streamed_(std::move(streamed)),
      ownsPacked_(false) {
  // The thread starts in the body, so every member is built before Run begins; the destructor
  // joins it.
  thread_ = std::thread([this] { Run(); });
}

TUnpackJob::~TUnpackJob() {
  WaitUntilEnded();
  if (thread_.joinable()) thread_.join();
  // Until Commit has moved it, the part file holds output that failed, was cancelled, or was never
  // committed.
  if (!moved_) RemoveQuietly(folder_, files_.part);
  if (ownsPacked_ && !packedRemoved_) RemoveQuietly(folder_, files_.packed);
}

void TUnpackJob::Run() noexcept {
  try {
    Unpack();
  } catch (...) {
    error_ = std::current_exception();
  }
  // done_ is set under the lock before the notify, so a waiter cannot miss the end between its
  // check and its wait.
  std::lock_guard lock(mutex_);
  done_ = true;
  ended_.notify_all();
}

void TUnpackJob::Unpack() {
  if (cancelled_ && *cancelled_) throw ECancelled();
  if (streamed_) {
    TPipeInputStream input(*streamed_);
    UnpackFrom(input);
    return;  // the packed file may still be the download's
  }
  UnpackFrom(*folder_.OpenRead(files_.packed));
  if (BorrowsInput()) return;
  // Removed once closed: Windows keeps an open file.
  RemoveQuietly(folder_, files_.packed);
  packedRemoved_ = true;
}

void TUnpackJob::UnpackFrom(TStream& input) {
  const std::unique_ptr<TFileStream> part = folder_.CreateNew(files_.part);
  DecompressVerified(
      input, *part, maxOutput_, listedSum_,
      [this, &input](TStream&) {
        // Checked at every step, so cancelling stops a long unpacking midway; the destructor
        // removes the part file left behind.
        if (cancelled_ && *cancelled_) throw ECancelled();
        consumed_.store(input.Position(), std::memory_order_relaxed);
      },
      files_.format);
  part->Close();
}

bool TUnpackJob::WaitFor(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  return ended_.wait_for(lock, time, [this] { return done_; });
}

void TUnpackJob::WaitUntilEnded() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [this] { return done_; });
}

void TUnpackJob::Commit() {
  WaitUntilEnded();
  if (error_) std::rethrow_exception(error_);
  // A read-only target is kept, as a platform that locks such files keeps it.
  folder_.MoveIntoPlace(files_.part, files_.target);
  // Set only after the move succeeds, so a failed move leaves the part for the destructor to
  // remove.
  moved_ = true;
}

}  // namespace orv
