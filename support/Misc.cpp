#include "support/Misc.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <system_error>

#include "support/platform/AnchoredFolder.h"

namespace orv {

namespace fs = std::filesystem;

TFieldList SplitFields(std::string_view text, std::string_view delimiters) {
  const auto isDelimiter = [delimiters](char c) {
    return c != '\0' && delimiters.find(c) != std::string_view::npos;
  };
  TFieldList fields;
  std::size_t end = text.size();  // the rest is text[0, end)
  for (;;) {
    std::size_t p = end;  // 1-based position of the rest's last delimiter, 0 when none
    while (p > 0 && !isDelimiter(text[p - 1])) --p;
    if (end > p) fields.emplace_back(text.substr(p, end - p));
    if (p == 0) return fields;
    end = p - 1;
  }
}

int FindText(int start, std::string_view text, std::string_view pattern) {
  // 1-based positions, as 64-bit numbers so that start + m cannot overflow.
  const std::int64_t m = static_cast<std::int64_t>(pattern.size());
  const std::int64_t n =
      std::min<std::int64_t>(static_cast<std::int64_t>(text.size()), std::numeric_limits<int>::max());
  if (m == 0 || m > n) return 0;
  const auto at = [](std::string_view s, std::int64_t position) {
    return static_cast<unsigned char>(s[static_cast<std::size_t>(position - 1)]);
  };

  // Shift by byte value: m for bytes not in the pattern, else the distance
  // of the byte's rightmost occurrence from the end (0 for the last byte,
  // which is never used to shift).
  std::array<std::int64_t, 256> skip;
  skip.fill(m);
  for (std::int64_t k = m; k >= 1; --k) {
    std::int64_t& entry = skip[at(pattern, k)];
    if (entry == m) entry = m - k;
  }

  const unsigned char last = at(pattern, m);
  std::int64_t i = std::max(start, 1) + m - 1;  // text position under the pattern's last byte
  while (i <= n) {
    const unsigned char c = at(text, i);
    if (c != last) {
      i += skip[c];
      continue;
    }
    if (m == 1) return static_cast<int>(i);
    std::int64_t k = m - 1;
    while (k >= 1 && at(text, i - m + k) == at(pattern, k)) --k;
    if (k == 0) return static_cast<int>(i - m + 1);
    ++i;
  }
  return 0;
}

std::string ReplaceText(std::string_view text, std::string_view oldText, std::string_view newText) {
  if (oldText.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t rest = 0;
  for (std::size_t found; (found = text.find(oldText, rest)) != std::string_view::npos;
       rest = found + oldText.size()) {
    result.append(text.substr(rest, found - rest));
    result.append(newText);
  }
  result.append(text.substr(rest));
  return result;
}

std::string JoinText(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

void RemoveQuietly(const fs::path& file) noexcept {
  std::error_code ignored;
  fs::remove(file, ignored);
}

void RemoveQuietly(const platform::TAnchoredFolder& folder, const std::string& relative) noexcept {
  try {
    folder.RemoveFile(relative);
  } catch (const std::exception&) {
  }
}

void RemoveDirTree(const fs::path& folder) noexcept {
  try {
    std::error_code ec;
    // is_directory follows a link, remove_all does not: a link to a folder
    // counts as a folder, and only the link goes.
    if (fs::is_directory(folder, ec)) fs::remove_all(folder, ec);
  } catch (...) {
    // Reports nothing, not even a failed allocation.
  }
}

}  // namespace orv
