// The bzip2 decompression stream against libbz2's own one-shot buffer
// decompression of the same bytes: the same output for good data, an error
// for damaged data, and a short read without error for data cut off.
#include <bzlib.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "MemoryStream.h"
#include "support/BZip2.h"

namespace {

using orv::fuzz::Check;
using orv::fuzz::MemoryStream;

constexpr unsigned kOutputCap = 1 << 20;  // larger outputs are compared up to here

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> expected(kOutputCap);
  unsigned expectedSize = kOutputCap;
  std::vector<char> source(data, data + size);
  const int code = BZ2_bzBuffToBuffDecompress(expected.data(), &expectedSize, source.data(),
                                              static_cast<unsigned>(size), 0, 0);
  MemoryStream packed(data, size);
  std::string got;
  bool raised = false;
  bool finished = false;
  try {
    orv::TBZDecompressionStream unpacker(packed);
    char buffer[65536];
    for (std::int32_t n; got.size() <= kOutputCap && (n = unpacker.Read(buffer, sizeof buffer)) > 0;)
      got.append(buffer, static_cast<std::size_t>(n));
    finished = unpacker.Finished();
  } catch (const orv::EBZip2Error&) {
    raised = true;
  }
  switch (code) {
    case BZ_OK:
      // Bytes after the end of the stream are refused as damage, after
      // the output that came before them.
      if (raised) {
        Check(std::string_view(expected.data(), expectedSize).starts_with(got));
      } else {
        Check(finished && got == std::string(expected.data(), expectedSize));
      }
      break;
    case BZ_OUTBUFF_FULL:
      Check(raised || got.compare(0, kOutputCap, expected.data(), kOutputCap) == 0);
      break;
    case BZ_UNEXPECTED_EOF:
      Check(!finished);
      break;
    default:  // damaged data, or not bzip2 at all
      Check(raised || !finished);
  }
  return 0;
}
