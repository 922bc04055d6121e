/*
 * Formats byte counts and durations through Tr, so each language can place the figure and the
 * unit. Parses typed byte rates, refusing overlong figures as soon as they pass the bound.
 */
#include "support/ByteUnits.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

#include "i18n/Texts.h"

namespace orv {

namespace {

constexpr std::int64_t kKilo = 1024;
// A rate no line reaches (1 TB/s): anything above is a typing error.
constexpr std::int64_t kMaxRate = kKilo * kKilo * kKilo * kKilo;

// Each unit is a text of its own: a language may write it before the figure.
std::string UnitText(std::size_t unit, const std::string& value) {
  // The unit counts divisions by 1024 past bytes: 0 is KB, and 3 or more is TB.
  switch (unit) {
    case 0:
      return Tr("{value} KB", {{"value", value}});
    case 1:
      return Tr("{value} MB", {{"value", value}});
    case 2:
      return Tr("{value} GB", {{"value", value}});
    default:
      return Tr("{value} TB", {{"value", value}});
  }
}

}  // namespace

std::string ByteCountText(std::int64_t bytes) {
  if (bytes < kKilo) return Tr("{count} bytes", {{"count", std::to_string(bytes)}});
  constexpr std::size_t kUnits = 4;
  // 1,572,864 bytes gives 1536 KB. That is at least 1023.5, so it becomes 1.5 MB and prints as
  // "1.5 MB".
  double value = static_cast<double>(bytes) / kKilo;
  std::size_t unit = 0;
  // 1023.96 KB would print as "1024 KB".
  while (value >= kKilo - 0.5 && unit + 1 < kUnits) {
    value /= kKilo;
    ++unit;
  }
  char text[32];
  // From 9.95 on, "%.1f" would print "10.0", so whole figures are used.
  std::snprintf(text, sizeof text, value < 9.95 ? "%.1f" : "%.0f", value);
  return UnitText(unit, text);
}

std::string DurationText(std::chrono::seconds duration) {
  // Negative durations show as "0 s". 3725 s gives 1 h 2 min 5 s and prints as "1 h 2 min",
  // dropping the seconds.
  const std::int64_t total = std::max<std::int64_t>(0, duration.count());
  const std::int64_t hours = total / 3600;
  const std::int64_t minutes = total / 60 % 60;
  const std::int64_t seconds = total % 60;
  const std::string h = std::to_string(hours), min = std::to_string(minutes), s = std::to_string(seconds);
  if (hours > 0) return Tr("{hours} h {minutes} min", {{"hours", h}, {"minutes", min}});
  if (minutes > 0) return Tr("{minutes} min {seconds} s", {{"minutes", min}, {"seconds", s}});
  return Tr("{seconds} s", {{"seconds", s}});
}

std::optional<std::int64_t> ParseByteRate(const std::string& text) {
  std::int64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // Checking each digit keeps value at or below 2^40 before the next multiply by 10, so a long
    // digit string cannot overflow.
    if (value > kMaxRate) return std::nullopt;
  }
  // Empty text and text that starts with a sign or a space are refused.
  if (i == 0) return std::nullopt;
  const std::string suffix = text.substr(i);
  if (suffix == "K" || suffix == "k")
    value *= kKilo;
  else if (suffix == "M" || suffix == "m")
    value *= kKilo * kKilo;
  else if (!suffix.empty())
    return std::nullopt;
  // 2^40 times 2^20 still fits in int64, so the bound is checked here. "2M" gives 2,097,152, and
  // "0K" is refused.
  if (value == 0 || value > kMaxRate) return std::nullopt;
  return value;
}

}  // namespace orv
