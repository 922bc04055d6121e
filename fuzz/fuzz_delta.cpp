// A delta and a side list as a hostile server may send them: applying any
// bytes to a file either gives no more than the bound allows or is refused
// as a delta error, and the side list reader keeps only entries whose sums
// can name a delta.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "engine/SideList.h"
#include "support/Stream.h"
#include "support/ZstdDelta.h"

namespace {

using orv::fuzz::Check;
using orv::fuzz::FuzzInput;

constexpr std::int64_t kMaxOutput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::string oldVersion(input.Next());
  const std::string rest(input.Rest());

  orv::TMemoryStream delta(rest);
  orv::TMemoryStream output;
  try {
    orv::ApplyDelta(delta, {reinterpret_cast<const std::uint8_t*>(oldVersion.data()), oldVersion.size()}, output,
                    {std::uint64_t{1} << 20, kMaxOutput}, {});
    Check(static_cast<std::int64_t>(output.Bytes().size()) <= kMaxOutput);
  } catch (const orv::EDeltaError&) {
  }

  if (const std::optional<orv::TSideList> side = orv::TSideList::Parse(rest)) {
    for (const orv::TDelta& entry : side->Deltas()) {
      Check(orv::IsSumText(entry.oldSum) && orv::IsSumText(entry.newSum) && entry.size >= 0);
      Check(orv::DeltaName(entry.oldSum, entry.newSum).size() == std::string("deltas/-.zst").size() + 64);
    }
  }
  return 0;
}
