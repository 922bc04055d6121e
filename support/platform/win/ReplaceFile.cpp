#include "support/platform/ReplaceFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "support/Exception.h"
#include "support/platform/win/WindowsError.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Raise(const char* what, const fs::path& path, DWORD error) {
  throw EInOutError(DescribeWindowsError(what, path.string(), error));
}

// The file itself where path is a symbolic link to it, so that the link
// stays and the file it names is replaced.
fs::path LinkTarget(const fs::path& path) {
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
  const fs::path target = fs::canonical(path, error);
  return error ? path : target;
}

HANDLE Handle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

TFileReplacement::TFileReplacement(const fs::path& path) {
  target_ = LinkTarget(path);
  temporary_ = fs::path(target_).concat(L".new");
  const DWORD attributes = GetFileAttributesW(target_.c_str());
  // A file its owner made read-only is not replaced behind their back, as
  // Windows itself refuses to replace it.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    Raise("Cannot change", target_, ERROR_ACCESS_DENIED);
  const HANDLE file = CreateFileW(temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Raise("Cannot change", target_, GetLastError());
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd_ < 0) {
    CloseHandle(file);
    DeleteFileW(temporary_.c_str());
    Raise("Cannot change", target_, ERROR_TOO_MANY_OPEN_FILES);
  }
}

TFileReplacement::~TFileReplacement() {
  if (fd_ >= 0) _close(fd_);
  if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
}

void TFileReplacement::Write(std::string_view content) {
  while (!content.empty()) {
    const DWORD block = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(Handle(fd_), content.data(), block, &written, nullptr)) Raise("Cannot write", temporary_, GetLastError());
    if (written == 0) Raise("Cannot write", temporary_, ERROR_DISK_FULL);
    content.remove_prefix(written);
  }
}

void TFileReplacement::Commit() {
  DWORD error = FlushFileBuffers(Handle(fd_)) ? ERROR_SUCCESS : GetLastError();
  _close(fd_);
  fd_ = -1;
  if (error != ERROR_SUCCESS) Raise("Cannot write", temporary_, error);
  if (!MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    Raise("Cannot replace", target_, GetLastError());
  temporary_.clear();
}

}  // namespace orv::platform
