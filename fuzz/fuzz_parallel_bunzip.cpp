// The block-parallel bzip2 decoder against the streaming one on the same
// bytes: both take the same inputs and give the same output for them, both
// refuse the rest, and both tell data that is not bzip2 at all.
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "MemoryStream.h"
#include "support/BZip2.h"
#include "support/ParallelBZip2.h"

namespace {

using orv::fuzz::Check;
using orv::fuzz::MemorySink;
using orv::fuzz::MemoryStream;

constexpr std::int64_t kMaxOutput = std::int64_t{4} << 20;  // beyond it both refuse, as for a bomb

struct Outcome {
  bool accepted = false;
  bool notBzip2 = false;
  std::string output;
};

bool NotBzip2(const orv::EBZip2Error& error) { return std::string_view(error.what()) == "error -5"; }

// With the unpacking's rules: a cut stream and output past the bound are
// refused too.
Outcome Streaming(const std::uint8_t* data, std::size_t size) {
  MemoryStream packed(data, size);
  Outcome outcome;
  try {
    orv::TBZDecompressionStream unpacker(packed);
    char buffer[65536];
    for (std::int32_t n; (n = unpacker.Read(buffer, sizeof buffer)) > 0;) {
      if (static_cast<std::int64_t>(outcome.output.size()) + n > kMaxOutput) return outcome;
      outcome.output.append(buffer, static_cast<std::size_t>(n));
    }
    outcome.accepted = unpacker.Finished();
  } catch (const orv::EBZip2Error& error) {
    outcome.notBzip2 = NotBzip2(error);
  }
  return outcome;
}

Outcome Parallel(const std::uint8_t* data, std::size_t size) {
  MemoryStream packed(data, size);
  MemorySink sink;
  Outcome outcome;
  try {
    orv::TParallelBZip2Decoder(packed, sink, kMaxOutput, [] {}).Run();
    outcome.accepted = true;
  } catch (const orv::EBZip2Error& error) {
    outcome.notBzip2 = NotBzip2(error);
  } catch (const orv::Exception&) {  // cut short, or past the bound
  }
  outcome.output = std::move(sink.bytes);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Outcome streaming = Streaming(data, size);
  const Outcome parallel = Parallel(data, size);
  Check(parallel.accepted == streaming.accepted);
  Check(!streaming.accepted || parallel.output == streaming.output);
  Check(parallel.notBzip2 == streaming.notBzip2);
  return 0;
}
