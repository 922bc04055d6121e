/*
 * Cuts a "/"-separated path by plain string search and checks nothing: an empty path gives one
 * empty component, and "a/" gives "a" then "".
 */
#include "support/platform/RelativePath.h"

namespace orv::platform {

std::vector<std::string> PathComponents(const std::string& relative) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = relative.find('/', start);
    parts.push_back(relative.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

TSplitPath SplitPath(const std::string& relative) {
  // The last slash decides: "a/b/c" gives folder "a/b" and leaf "c"; "c" alone gives folder "" and
  // leaf "c".
  const std::size_t slash = relative.rfind('/');
  if (slash == std::string::npos) return {"", relative};
  return {relative.substr(0, slash), relative.substr(slash + 1)};
}

}  // namespace orv::platform
