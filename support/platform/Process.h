#pragma once
// Starting other programs. The interface names no system types; posix/ and
// win/ hold each system's Process.cpp.
#include <string>
#include <vector>

namespace orv::platform {

// Starts the program file as a process of its own that outlives this one:
// it runs in a new session, is never a child of this process (so nothing
// has to wait for it) and inherits no open files beyond standard input,
// output and error. file is the path of the program, absolute or relative
// to this process's current directory; argv is what the program sees as
// its arguments, its own name argv[0] included (when argv is empty the
// program gets file as its name). workingFolder is the program's current
// directory (absolute, or relative to this process's); empty: this
// process's current directory. This process's own current directory never
// changes. Whether the program could be started, in its folder, is not
// reported.
void SpawnDetached(const std::string& file, const std::vector<std::string>& argv,
                   const std::string& workingFolder = "");

}  // namespace orv::platform
