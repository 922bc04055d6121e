#include "support/platform/win/RunningProgram.h"

#include <windows.h>

#include <string>

namespace orv::platform {

std::filesystem::path RunningProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);  // cut off: a longer path than the buffer
  }
}

}  // namespace orv::platform
