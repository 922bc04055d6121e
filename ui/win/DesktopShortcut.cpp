/*
 * Puts a shell link to the running program on the user's desktop. The link is named ShortcutName
 * plus .lnk, carries Description, and starts in the program's own folder. An empty name, a desktop
 * folder that cannot be found, or a COM call that fails ends the call without a link and without
 * an error.
 */
#include "ui/win/DesktopShortcut.h"

#include <windows.h>
// After <windows.h>, which they build on.
#include <objbase.h>
#include <shlobj.h>

#include <filesystem>

#include "support/platform/win/RunningProgram.h"
#include "support/platform/win/WideText.h"

namespace orv::win {

namespace {

void SaveLink(const std::wstring& file, const std::wstring& target, const std::wstring& folder,
              const std::wstring& description) {
  IShellLinkW* link = nullptr;
  // CoCreateInstance only succeeds when COM is initialized on the calling thread; otherwise it
  // fails and the function returns.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return;
  link->SetDescription(description.c_str());
  link->SetPath(target.c_str());
  link->SetWorkingDirectory(folder.c_str());
  IPersistFile* persist = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
    persist->Save(file.c_str(), FALSE);
    persist->Release();
  }
  link->Release();
}

}  // namespace

void CreateDesktopShortcut(const std::string& ShortcutName, const std::string& Description) {
  if (ShortcutName.empty()) return;
  wchar_t desktop[MAX_PATH + 1] = {};
  if (!SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE)) return;
  const std::wstring program = platform::RunningProgram().wstring();
  const std::wstring folder = std::filesystem::path(program).parent_path().wstring() + L"\\";
  SaveLink(std::wstring(desktop) + L"\\" + platform::Widen(ShortcutName) + L".lnk", program, folder,
           platform::Widen(Description));
}

}  // namespace orv::win
