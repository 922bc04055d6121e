#pragma once
// A program's arguments as one Windows command line.
#include <string>
#include <vector>

namespace orv::platform {

// Each argument quoted so that the C runtime's parser (CommandLineToArgvW)
// reads it back as it was; separated by blanks.
std::wstring CommandLine(const std::vector<std::string>& arguments);

}  // namespace orv::platform
