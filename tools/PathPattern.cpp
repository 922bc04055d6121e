#include "tools/PathPattern.h"

namespace orv::tools {

bool MatchesPattern(std::string_view pattern, std::string_view path) {
  std::size_t p = 0, s = 0;
  // Where the last "*" stood, and the path position it has swallowed up to.
  std::size_t star = std::string_view::npos, resume = 0;
  while (s < path.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == path[s])) {
      ++p;
      ++s;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = s;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      s = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace orv::tools
