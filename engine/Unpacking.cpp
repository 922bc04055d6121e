#include "engine/Unpacking.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "support/BZip2.h"
#include "support/Misc.h"
#include "support/ParallelBZip2.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kBlockSize = 65536;

void Decompress(TStream& input, TStream& output, std::int64_t maxOutput,
                const std::function<void(TStream& sender)>& onStep) {
  TBZDecompressionStream unpacker(input);
  unpacker.OnProgress = onStep;
  std::vector<char> buffer(kBlockSize);
  std::int64_t written = 0;
  for (std::int32_t count; (count = unpacker.Read(buffer.data(), kBlockSize)) > 0;) {
    written += count;
    if (written > maxOutput)
      throw Exception("The packed data unpacks to more than " + std::to_string(maxOutput >> 20) +
                      " MiB: it is not a file of this game");
    output.WriteBuffer(buffer.data(), count);
  }
  if (!unpacker.Finished())
    throw Exception("The packed data ends early: the download was cut short or the file is damaged");
}

}  // namespace

void DecompressInto(TStream& input, TStream& output, std::int64_t maxOutput,
                    const std::function<void(TStream& sender)>& onStep) {
  try {
    if (input.Size() - input.Position() < TParallelBZip2Decoder::kMinPackedSize) {
      Decompress(input, output, maxOutput, onStep);
    } else {
      TParallelBZip2Decoder(input, output, maxOutput, [&] { onStep(input); }).Run();
    }
  } catch (const EBZip2Error& error) {
    throw Exception(std::string("The packed data is damaged or not bzip2 at all (") + error.what() +
                    "); the server may have sent an error page in its place");
  }
}

std::string PartFileName(const std::string& target) { return target + ".part"; }

void MoveIntoPlace(const std::string& part, const std::string& target) {
  if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0)
    throw EInOutError(DescribeSystemError("Cannot replace", target, errno));
  std::error_code error;
  fs::rename(part, target, error);
  if (error) throw EInOutError(DescribeSystemError("Cannot replace", target, error.value()));
}

TUnpackJob::TUnpackJob(std::string packed, std::string target, std::int64_t maxOutput)
    : packed_(std::move(packed)), target_(std::move(target)), maxOutput_(maxOutput), thread_([this] { Run(); }) {}

TUnpackJob::~TUnpackJob() {
  if (thread_.joinable()) thread_.join();
  RemoveQuietly(PartFileName(target_));
}

void TUnpackJob::Run() noexcept {
  try {
    TFileStream input(packed_, TFileMode::fmOpenRead);
    try {
      TFileStream part(PartFileName(target_), TFileMode::fmCreate);
      DecompressInto(input, part, maxOutput_,
                     [this, &input](TStream&) { consumed_.store(input.Position(), std::memory_order_relaxed); });
      part.Close();
    } catch (...) {
      RemoveQuietly(packed_);
      throw;
    }
    RemoveQuietly(packed_);
  } catch (...) {
    error_ = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  done_ = true;
  ended_.notify_all();
}

bool TUnpackJob::WaitFor(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  return ended_.wait_for(lock, time, [this] { return done_; });
}

void TUnpackJob::Commit() {
  thread_.join();
  if (error_) std::rethrow_exception(error_);
  MoveIntoPlace(PartFileName(target_), target_);
}

}  // namespace orv
