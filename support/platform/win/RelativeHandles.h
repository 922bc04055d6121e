#pragma once
// Files and folders opened through the native calls relative to a folder's
// handle: the name itself, never what a reparse point there leads to; and
// what the system tells of a handle or a folder's listing.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <winternl.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace orv::platform {

inline constexpr NTSTATUS kNameNotFound = static_cast<NTSTATUS>(0xC0000034);
inline constexpr NTSTATUS kPathNotFound = static_cast<NTSTATUS>(0xC000003A);
inline constexpr NTSTATUS kNotADirectory = static_cast<NTSTATUS>(0xC0000103);
inline constexpr NTSTATUS kIsADirectory = static_cast<NTSTATUS>(0xC00000BA);
inline constexpr auto kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
inline constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
inline constexpr ULONG kSynchronous =
    FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT;

// FILE_RENAME_INFORMATION, which MinGW's headers leave out.
struct TRenameInformation {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  ULONG FileNameLength;
  WCHAR FileName[1];
};

inline bool IsMissing(NTSTATUS status) {
  return status == kNameNotFound || status == kPathNotFound || status == kNotADirectory;
}

// Closes its handle on every path.
class THandle {
 public:
  explicit THandle(HANDLE handle = nullptr) noexcept : handle_(handle) {}
  ~THandle() { Reset(); }
  THandle(THandle&& other) noexcept : handle_(other.Release()) {}
  THandle& operator=(THandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = other.Release();
    }
    return *this;
  }
  HANDLE get() const noexcept { return handle_; }
  HANDLE Release() noexcept { return std::exchange(handle_, nullptr); }
  void Reset() noexcept {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// NTFS's longest name, in UTF-16 units.
inline constexpr std::size_t kLongestName = 255;

struct TOpened {
  NTSTATUS status;
  THandle handle;
};

// Opens name relative to the folder handle: the name itself, never what a
// reparse point there leads to.
TOpened OpenRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                     ULONG options);
bool IsReparsePoint(HANDLE handle);
bool IsFolder(HANDLE handle);
// The attributes the folder's listing gives name. Wine shows a Linux
// symbolic link to a folder as a reparse point only there, never on the
// handle opened through it. The listing is asked through a handle of its
// own: a handle's first listing fixes the name it looks for.
ULONG ListedAttributes(HANDLE parent, const std::wstring& name);
// Whether the handle opened at name in folder is a reparse point, as the
// handle or the folder's listing tells.
bool IsLink(HANDLE folder, const std::wstring& name, HANDLE opened);
// The listing of a folder: each name with its attributes.
std::vector<std::pair<std::wstring, ULONG>> List(HANDLE folder);

}  // namespace orv::platform
