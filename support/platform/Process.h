#pragma once
// Starting other programs. The interface names no system types; Process.cpp
// holds the POSIX implementation, and a Windows build replaces that file.
#include <string>
#include <vector>

namespace orv::platform {

// Starts the program file as a process of its own that outlives this one:
// it runs in a new session, is never a child of this process (so nothing
// has to wait for it), inherits the current directory and no open files
// beyond standard input, output and error. file is the path of the program,
// absolute or relative to the current directory; argv is what the program
// sees as its arguments, its own name argv[0] included (when argv is empty
// the program gets file as its name). Whether the program could be started
// is not reported.
void SpawnDetached(const std::string& file, const std::vector<std::string>& argv);

}  // namespace orv::platform
