/*
 * Writes this program's per-user browser-emulation value: it takes the running program's file
 * name, opens or creates the feature key under HKEY_CURRENT_USER, and stores the document mode
 * there as a DWORD.
 */
#include "ui/win/BrowserEmulation.h"

#include <windows.h>

#include "support/platform/win/RunningProgram.h"

namespace orv::win {

std::wstring OwnProgramFileName() { return platform::RunningProgram().filename().wstring(); }

void AskForNewestDocumentMode() {
  const std::wstring name = OwnProgramFileName();
  // With no file name there is nothing to name the value by, so nothing is written.
  if (name.empty()) return;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kBrowserEmulationKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD mode = kNewestDocumentMode;
  RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof mode);
  RegCloseKey(key);
}

}  // namespace orv::win
