#pragma once
// The program's command-line arguments as UTF-8 text, its name first.
#include <string>
#include <vector>

namespace orv::platform {

// POSIX hands main the arguments as they are; on Windows main's are in the
// system's code page, so they are taken from the wide command line instead.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace orv::platform
