// The options-file text over any bytes: a value set reads back as set, and
// a value of another key is not disturbed by it.
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "support/Exception.h"
#include "support/IniFile.h"

namespace {

using orv::fuzz::Check;
using orv::fuzz::FuzzInput;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::string_view section = input.Next();
  const std::string_view key = input.Next();
  const std::string_view value = input.Next();
  const std::string_view otherKey = input.Next();
  orv::TIniText ini{std::string(input.Rest())};
  const auto otherBefore = ini.Find(section, otherKey);
  const std::string other = otherBefore ? std::string(*otherBefore) : std::string();
  const bool otherThere = otherBefore.has_value();
  (void)orv::IniTextToInteger(value, 0);
  try {
    ini.Set(section, key, value);
  } catch (const orv::Exception&) {
    return 0;
  }
  const auto now = ini.Find(section, key);
  Check(now.has_value() && *now == value);
  if (otherThere && otherKey.size() != key.size()) {
    const auto otherNow = ini.Find(section, otherKey);
    Check(otherNow.has_value() && *otherNow == other);
  }
  return 0;
}
