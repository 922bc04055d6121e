// A zstd copy as a hostile server may send it: decoding any bytes either
// gives no more than the bound allows or is refused, and the sum checked in
// the same stream lets through exactly the bytes whose MD5 sum is listed.
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzInput.h"
#include "engine/Unpacking.h"
#include "support/Misc.h"
#include "support/Stream.h"
#include "support/md5.h"

namespace {

using orv::fuzz::Check;

constexpr std::int64_t kMaxOutput = 1 << 20;

// The bytes the data decodes to, or nothing when it is refused.
std::optional<std::string> Decoded(const std::string& data, const std::string& listedSum) {
  orv::TMemoryStream input(data);
  orv::TMemoryStream output;
  try {
    orv::DecompressVerified(input, output, kMaxOutput, listedSum, [](orv::TStream&) {}, orv::TPackedFormat::Zstd);
  } catch (const orv::EWrongSum&) {
    Check(!listedSum.empty());
    return std::nullopt;
  } catch (const orv::Exception&) {
    return std::nullopt;
  }
  Check(static_cast<std::int64_t>(output.Bytes().size()) <= kMaxOutput);
  return output.TakeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string packed(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> unchecked = Decoded(packed, "");
  if (!unchecked) return 0;
  orv::TMD5Context digest;
  digest.Update(unchecked->data(), unchecked->size());
  const std::string sum = orv::DigestToHex(digest.Finish());
  // The right sum passes the same bytes; any other is refused.
  Check(Decoded(packed, sum) == unchecked);
  std::string wrong = sum;
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  Check(!Decoded(packed, wrong));
  return 0;
}
