/*
 * Copies all argc C strings from argv unchanged into std::string values.
 */
#include "support/platform/ProgramArguments.h"

namespace orv::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace orv::platform
