/*
 * Packs data to bzip2 and unpacks it again. TBZCompressor wraps one compression stream: Put feeds
 * input in BZ_RUN steps, Finish repeats BZ_FINISH until the stream ends, and every step hands its
 * output to a Sink callback. PackFile writes through a file replacement and PackBytes appends to a
 * string, both with the same compressor code. UnpackFile reads in 64 KiB blocks and refuses data
 * that stops before the bzip2 stream ends.
 */
#include "tools/PackedFile.h"

#include <bzlib.h>

#include <vector>

#include "support/BZip2.h"
#include "support/Exception.h"
#include "support/Stream.h"
#include "support/md5.h"
#include "support/platform/ReplaceFile.h"

namespace orv::tools {

namespace {

// The size of each read block and of the compressor's output buffer (64 KiB).
constexpr std::int32_t kBlockSize = 65536;

using Sink = std::function<void(const char*, std::size_t)>;

// One bzip2 compression run; the library's state is released on every path.
class TBZCompressor {
 public:
  TBZCompressor() {
    // Block size 9 (900 KB, the best compression), verbosity 0 and work factor 0, the library's
    // default.
    const int result = BZ2_bzCompressInit(&bz_, 9, 0, 0);
    if (result != BZ_OK) throw Exception("The bzip2 compressor cannot start (error " + std::to_string(result) + ")");
  }
  // Also runs when Put or Finish throws, so the library's state is always released.
  ~TBZCompressor() { BZ2_bzCompressEnd(&bz_); }
  TBZCompressor(const TBZCompressor&) = delete;
  TBZCompressor& operator=(const TBZCompressor&) = delete;

  void Put(const char* data, std::size_t size, const Sink& sink) {
    bz_.next_in = const_cast<char*>(data);  // the library never writes through it
    bz_.avail_in = static_cast<unsigned>(size);
    while (bz_.avail_in > 0) Step(BZ_RUN, sink);
  }
  void Finish(const Sink& sink) {
    // BZ_FINISH returns BZ_FINISH_OK while output remains, so steps repeat until BZ_STREAM_END.
    while (Step(BZ_FINISH, sink) != BZ_STREAM_END) {
    }
  }

 private:
  // Each step reuses the whole buffer from its start; the sink gets only the bytes produced, which
  // may be zero.
  int Step(int action, const Sink& sink) {
    bz_.next_out = output_.data();
    bz_.avail_out = static_cast<unsigned>(output_.size());
    const int result = BZ2_bzCompress(&bz_, action);
    // bzlib's error codes are negative; BZ_RUN_OK, BZ_FINISH_OK and BZ_STREAM_END are positive.
    if (result < 0) throw Exception("The bzip2 compressor failed (error " + std::to_string(result) + ")");
    sink(output_.data(), output_.size() - bz_.avail_out);
    return result;
  }

  bz_stream bz_{};
  std::vector<char> output_ = std::vector<char>(kBlockSize);
};

}  // namespace

std::uintmax_t PackFile(const std::filesystem::path& source, const std::filesystem::path& target) {
  TFileStream input(source, TFileMode::fmOpenRead);
  platform::TFileReplacement output(target, platform::TOldName::FollowLink);
  std::uintmax_t packedSize = 0;
  // packedSize counts exactly the bytes handed to output, which is the returned size.
  const Sink write = [&](const char* data, std::size_t size) {
    output.Write(std::string_view(data, size));
    packedSize += size;
  };
  TBZCompressor compressor;
  std::vector<char> block(kBlockSize);
  // Reading stops when Read returns 0 or less.
  for (std::int32_t count; (count = input.Read(block.data(), kBlockSize)) > 0;)
    compressor.Put(block.data(), static_cast<std::size_t>(count), write);
  compressor.Finish(write);
  // The packed data takes target's name only here, after the stream is finished.
  output.Commit();
  return packedSize;
}

std::string PackBytes(std::string_view bytes) {
  std::string packed;
  const Sink append = [&](const char* data, std::size_t size) { packed.append(data, size); };
  TBZCompressor compressor;
  // Empty input still yields a complete bzip2 stream, from Finish.
  compressor.Put(bytes.data(), bytes.size(), append);
  compressor.Finish(append);
  return packed;
}

void UnpackFile(const std::filesystem::path& packed, const Sink& sink) {
  TFileStream input(packed, TFileMode::fmOpenRead);
  TBZDecompressionStream unpacker(input);
  std::vector<char> block(kBlockSize);
  for (std::int32_t count; (count = unpacker.Read(block.data(), kBlockSize)) > 0;)
    sink(block.data(), static_cast<std::size_t>(count));
  // An unfinished stream here means the file ran out in the middle of its packed data.
  if (!unpacker.Finished()) throw Exception("the packed data ends before the end of its bzip2 stream");
}

}  // namespace orv::tools
