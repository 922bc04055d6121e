/*
 * Gives the fixed POSIX location of the hosts file.
 */
#include "support/platform/HostsFile.h"

namespace orv::platform {

std::filesystem::path SystemHostsFile() { return "/etc/hosts"; }

}  // namespace orv::platform
