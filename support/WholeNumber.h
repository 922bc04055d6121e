#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace orv {

// A signed 32-bit decimal number, blanks around it allowed; nothing when the
// text is empty, holds anything else, or does not fit.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text);

// A count of bytes: decimal digits only, 0 or more, within 63 bits.
std::optional<std::int64_t> ParseByteCount(std::string_view text);

}  // namespace orv
