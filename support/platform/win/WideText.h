#pragma once
// Text crosses into the system's wide (UTF-16) calls here: inside the
// program every text, file names included, is UTF-8.
#include <string>
#include <string_view>

namespace orv::platform {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace orv::platform
