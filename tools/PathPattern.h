#pragma once
// Shell-style patterns that pick the paths of the files_critical section.
#include <string_view>

namespace orv::tools {

// True when path (folders separated by "/") matches pattern as a whole:
// "*" matches any run of characters, "/" included, and "?" any one.
bool MatchesPattern(std::string_view pattern, std::string_view path);

}  // namespace orv::tools
