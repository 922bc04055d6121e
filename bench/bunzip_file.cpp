// bunzip_file [--streaming] IN.bz2 OUT
//
// Decompresses IN.bz2 into OUT the way the updater's unpacking does and
// prints the seconds taken on standard output: through the block-parallel
// decoder, as it does for packed files of 1 MiB and more, or with --streaming
// through the streaming decoder it keeps for smaller ones
// (TFileStream -> TBZDecompressionStream -> TFileStream, 65536-byte reads, a
// progress handler that reads the source position).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "support/BZip2.h"
#include "support/ParallelBZip2.h"
#include "support/Stream.h"

namespace {

// True when the whole stream came.
bool Streaming(orv::TFileStream& source, orv::TFileStream& target) {
  std::int64_t consumed = 0;
  orv::TBZDecompressionStream bz(source);
  bz.OnProgress = [&](orv::TStream&) { consumed = source.Position(); };
  std::vector<char> buffer(65536);
  std::int32_t n;
  while ((n = bz.Read(buffer.data(), static_cast<std::int32_t>(buffer.size()))) > 0) target.WriteBuffer(buffer.data(), n);
  (void)consumed;
  return bz.Finished();
}

void Parallel(orv::TFileStream& source, orv::TFileStream& target) {
  std::int64_t consumed = 0;
  orv::TParallelBZip2Decoder(source, target, std::int64_t{1} << 62, [&] { consumed = source.Position(); }).Run();
  (void)consumed;
}

}  // namespace

int main(int argc, char** argv) {
  const bool streaming = argc == 4 && std::strcmp(argv[1], "--streaming") == 0;
  if (argc != 3 && !streaming) {
    std::fprintf(stderr, "usage: %s [--streaming] IN.bz2 OUT\n", argv[0]);
    return 2;
  }
  const char* in = argv[argc - 2];
  const char* out = argv[argc - 1];
  try {
    const auto start = std::chrono::steady_clock::now();
    bool finished = true;
    {
      orv::TFileStream source(in, orv::TFileMode::fmOpenRead);
      orv::TFileStream target(out, orv::TFileMode::fmCreate);
      if (streaming) {
        finished = Streaming(source, target);
      } else {
        Parallel(source, target);
      }
      target.Close();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!finished) {
      std::fprintf(stderr, "%s: compressed data is cut off\n", in);
      return 1;
    }
    std::printf("%.3f\n", seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bunzip_file: %s\n", e.what());
    return 1;
  }
}
