/*
 * Turns an update list path into a game-folder path with "/" separators. It refuses colons, NUL,
 * empty, "." or ".." components, and paths the working folder holds. It also builds a case-folded
 * key for comparing list paths.
 */
#include "engine/ListPath.h"

#include <algorithm>

#include "engine/WorkFolder.h"
#include "support/Misc.h"

namespace orv {

namespace {

bool IsPlainComponent(std::string_view part) { return !part.empty() && part != "." && part != ".."; }

}  // namespace

std::optional<std::string> GameFolderPath(std::string_view listPath) {
  std::string relative = ReplaceText(listPath, "\\", "/");
  // NUL would end the name the system sees, so the checked name would not be
  // the one written.
  if (relative.find_first_of(std::string_view(":\0", 2)) != std::string::npos) return std::nullopt;
  // The loop runs while start <= size so the last component is checked too: "a/" leaves an empty
  // last part and fails, and an empty path fails at once.
  for (std::size_t start = 0; start <= relative.size();) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    if (!IsPlainComponent(std::string_view(relative).substr(start, end - start))) return std::nullopt;
    start = end + 1;
  }
  if (TWorkFolder::Holds(relative)) return std::nullopt;
  return relative;
}

std::string PathCaseKey(std::string_view listPath) {
  std::string key = ReplaceText(listPath, "\\", "/");
  // Only ASCII letters are lowered; taking unsigned char keeps bytes above 127 as they are.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return key;
}

}  // namespace orv
