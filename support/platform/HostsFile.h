#pragma once
// Where the system keeps its host-name mappings.
#include <filesystem>

namespace orv::platform {

// /etc/hosts here; a Windows build answers with the Windows folder's
// system32\drivers\etc\hosts.msn when that exists, else ...\hosts.
std::filesystem::path SystemHostsFile();

}  // namespace orv::platform
