// bunzip_file IN.bz2 OUT
//
// Decompresses IN.bz2 into OUT the way the updater's unpack loop does
// (TFileStream -> TBZDecompressionStream -> TFileStream, 65536-byte reads,
// a progress handler that reads the source position) and prints the seconds
// taken on standard output.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "support/BZip2.h"
#include "support/Stream.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN.bz2 OUT\n", argv[0]);
    return 2;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    std::int64_t written = 0;
    bool finished;
    {
      orv::TFileStream source(argv[1], orv::TFileMode::fmOpenRead);
      orv::TFileStream target(argv[2], orv::TFileMode::fmCreate);
      std::int64_t consumed = 0;
      {
        orv::TBZDecompressionStream bz(source);
        bz.OnProgress = [&](orv::TStream&) { consumed = source.Position(); };
        std::vector<char> buffer(65536);
        std::int32_t n;
        while ((n = bz.Read(buffer.data(), static_cast<std::int32_t>(buffer.size()))) > 0) {
          target.WriteBuffer(buffer.data(), n);
          written += n;
        }
        finished = bz.Finished();
      }
      target.Close();
      (void)consumed;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!finished) {
      std::fprintf(stderr, "%s: compressed data is cut off (%lld bytes written)\n", argv[1],
                   static_cast<long long>(written));
      return 1;
    }
    std::printf("%.3f\n", seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bunzip_file: %s\n", e.what());
    return 1;
  }
}
