// A named mutex per folder: Windows offers no lock on a folder's handle. Its
// name comes from the folder's identity (volume serial number and file
// index), which every path to the folder shares, in the Global namespace,
// so that it holds across sessions too. The system releases it with its
// last handle, also when the holder is killed.
#include "support/platform/FileLock.h"

#include <windows.h>

#include <cstdio>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/platform/win/WindowsError.h"

namespace orv {

namespace {

std::wstring MutexName(const std::filesystem::path& folder) {
  const HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    throw EInOutError(platform::DescribeWindowsError(Tr("Cannot open the folder to lock it \"{file}\": {reason}"),
                                                     folder.string(), GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info);
  const DWORD error = GetLastError();
  CloseHandle(handle);
  if (!known)
    throw EInOutError(platform::DescribeWindowsError(Tr("Cannot lock \"{file}\": {reason}"), folder.string(), error));
  wchar_t name[96];
  std::swprintf(name, sizeof name / sizeof *name, L"Global\\OrvUpdater-folder-%08lx-%08lx%08lx",
                info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
  return name;
}

}  // namespace

// The mutex is held by existing: whoever finds it made already has lost, in
// this same process as in another one, on any thread.
std::unique_ptr<FileLock> FileLock::TryAcquire(const std::filesystem::path& folder) {
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(folder).c_str());
  const DWORD error = GetLastError();
  // Access denied: another user holds it.
  if (!mutex && error == ERROR_ACCESS_DENIED) return nullptr;
  if (!mutex)
    throw EInOutError(platform::DescribeWindowsError(Tr("Cannot lock \"{file}\": {reason}"), folder.string(), error));
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return nullptr;
  }
  return std::unique_ptr<FileLock>(new FileLock(reinterpret_cast<std::intptr_t>(mutex)));
}

FileLock::~FileLock() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

}  // namespace orv
