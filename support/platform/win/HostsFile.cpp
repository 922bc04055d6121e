#include "support/platform/HostsFile.h"

#include <windows.h>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/platform/win/WindowsError.h"

namespace orv::platform {

namespace fs = std::filesystem;

// hosts.msn, where it exists, is the file the system reads in place of hosts.
fs::path SystemHostsFile() {
  wchar_t folder[MAX_PATH + 1];
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH)
    throw EInOutError(Tr("The Windows folder is unknown, so the hosts file cannot be found: {reason}",
                         {{"reason", WindowsErrorText(GetLastError())}}));
  const fs::path etc = fs::path(folder) / L"system32" / L"drivers" / L"etc";
  std::error_code ignored;
  if (fs::is_regular_file(etc / L"hosts.msn", ignored)) return etc / L"hosts.msn";
  return etc / L"hosts";
}

}  // namespace orv::platform
