#pragma once
// File names made into the path of a URL, as both HTTP layers send it.
#include <string>
#include <string_view>

namespace orv {

// The "/"-separated path with every byte a URL path may not hold as it is
// percent-encoded (a blank as "%20", "%" as "%25", "?" and "#", bytes
// beyond ASCII), so that any file name makes a valid URL for that very
// file. Letters, digits, "/" and the other bytes a path segment allows stay
// as they are: a name that was a valid URL already is unchanged.
std::string UrlPathText(std::string_view path);

}  // namespace orv
