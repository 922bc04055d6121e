/*
 * Parses decimal numbers with std::from_chars, which takes a leading "-" but no "+" and no blanks;
 * the whole text must be consumed.
 */
#include "support/WholeNumber.h"

#include <charconv>

namespace orv {

std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars takes no "+", so one is dropped here: "+7" gives 7, while "+-7" keeps its "+" and
  // fails.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ParseByteCount(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // For a signed type from_chars would take "-5" and "-0", so a leading minus is refused first;
  // blanks are not allowed here.
  if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace orv
