// Windows: the temporary is created exclusively under a fresh random name
// and marked for deletion at once, so that the system removes it when its
// handle closes, also when the process is killed; the mark is taken off
// only for the MoveFileExW that puts it in the old file's place.
#include "support/platform/ReplaceFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After <windows.h>, which it builds on.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/platform/win/RelativeHandles.h"
#include "support/platform/win/WindowsError.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Raise(const std::string& what, const fs::path& path, DWORD error) {
  throw EInOutError(DescribeWindowsError(what, path.string(), error));
}

HANDLE Handle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The file itself where path is a symbolic link to it, so that the link
// stays and the file it names is replaced.
fs::path LinkTarget(const fs::path& path) {
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(path, error))) return fs::absolute(path, error);
  const fs::path target = fs::canonical(path, error);
  return error ? path : target;
}

// "<target>.<16 random hex digits>.new": nobody can place a link or a file
// at the name before we create it.
fs::path FreshName(const fs::path& target) {
  unsigned char random[8];
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    Raise(Tr("Cannot choose a temporary name beside \"{file}\": {reason}"), target, ERROR_GEN_FAILURE);
  char digits[2 * sizeof random + 1];
  for (std::size_t i = 0; i < sizeof random; ++i) std::snprintf(digits + 2 * i, 3, "%02x", random[i]);
  return fs::path(target).concat("." + std::string(digits) + ".new");
}

bool MarkForDeletion(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(deleted)};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// A new temporary, never whatever else holds a name: a name that is taken is
// given up for another. Returns its descriptor and sets name.
int CreateTemporary(const fs::path& target, fs::path& name) {
  for (int attempt = 0;; ++attempt) {
    name = FreshName(target);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS && attempt < 99) continue;
      name.clear();
      Raise(Tr("Cannot change \"{file}\": {reason}"), target, error);
    }
    MarkForDeletion(file, true);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd < 0) {
      CloseHandle(file);
      name.clear();
      Raise(Tr("Cannot change \"{file}\": {reason}"), target, ERROR_TOO_MANY_OPEN_FILES);
    }
    return fd;
  }
}

// 0 when all of text is written from offset, else the error.
DWORD WriteAt(HANDLE file, std::string_view text, long long offset) {
  while (!text.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
    DWORD written = 0;
    const auto block = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    if (!WriteFile(file, text.data(), block, &written, &at)) return GetLastError();
    if (written == 0) return ERROR_DISK_FULL;
    text.remove_prefix(written);
    offset += written;
  }
  return ERROR_SUCCESS;
}

// What file holds from offset on, at most maxBytes of it; the error or ERROR_SUCCESS.
DWORD ReadFrom(HANDLE file, long long offset, std::uintmax_t maxBytes, std::string& text) {
  char buffer[65536];
  while (text.size() < maxBytes) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
    const auto want = static_cast<DWORD>(std::min<std::uintmax_t>(sizeof buffer, maxBytes - text.size()));
    DWORD got = 0;
    if (!ReadFile(file, buffer, want, &got, &at)) {
      const DWORD error = GetLastError();
      return error == ERROR_HANDLE_EOF ? ERROR_SUCCESS : error;
    }
    if (got == 0) break;
    text.append(buffer, got);
    offset += got;
  }
  return ERROR_SUCCESS;
}

std::string ReadWhole(HANDLE file, const fs::path& path) {
  std::string text;
  if (const DWORD error = ReadFrom(file, 0, text.max_size(), text))
    Raise(Tr("Cannot read \"{file}\": {reason}"), path, error);
  return text;
}

// Opens the name itself, never what a link there leads to (an empty handle
// when nothing is there), and sets own when the name holds nothing or a
// plain file with no other name. Wine shows a Linux symbolic link as a
// reparse point only in its folder's listing, so that is asked too. A
// folder that cannot be opened holds nothing to refuse: creating the
// temporary there says what is wrong.
THandle OpenOwnName(const fs::path& path, ACCESS_MASK access, bool& own) {
  own = true;
  const fs::path absolute = fs::absolute(path);
  const HANDLE parent = CreateFileW(absolute.parent_path().c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE, kShareAll,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (parent == INVALID_HANDLE_VALUE) return THandle();
  const THandle folder(parent);
  const std::wstring name = absolute.filename().wstring();
  TOpened opened = OpenRelative(folder.get(), name, access, kShareAll, FILE_OPEN, 0);
  if (!NT_SUCCESS(opened.status)) {
    own = IsMissing(opened.status);
    return THandle();
  }
  BY_HANDLE_FILE_INFORMATION information{};
  own = !IsLink(folder.get(), name, opened.handle.get()) && !IsFolder(opened.handle.get()) &&
        GetFileInformationByHandle(opened.handle.get(), &information) && information.nNumberOfLinks == 1;
  return std::move(opened.handle);
}

// A link planted at one of our own names must not make us replace what it
// names, nor a hard link make our file another's. The user's folders are
// closed to other users by their access rules, so no owner is looked at.
void RequireOwnFile(const fs::path& path) {
  bool own = false;
  const THandle opened = OpenOwnName(path, FILE_READ_ATTRIBUTES, own);
  if (own) return;
  throw EInOutError(Tr("Refused to replace \"{file}\": it is not a plain file of this user with no other name (a "
                       "link, a folder or another user's file); remove it and the updater writes it anew",
                       {{"file", path.string()}}));
}

// Makes the open file hold exactly text; ERROR_SUCCESS or the error.
DWORD Overwrite(HANDLE file, std::string_view text) {
  if (const DWORD error = WriteAt(file, text, 0)) return error;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(text.size());
  if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) || !FlushFileBuffers(file))
    return GetLastError();
  return ERROR_SUCCESS;
}

// Other programs that hold the file open without letting it be renamed
// (a virus scanner on the hosts file, for one) keep any file from taking
// its place.
bool Pinned(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

}  // namespace

TFileReplacement::TFileReplacement(const fs::path& path, TOldName oldName, TWhenPinned whenPinned)
    : whenPinned_(whenPinned) {
  if (oldName == TOldName::Own) RequireOwnFile(path);
  target_ = oldName == TOldName::FollowLink ? LinkTarget(path) : fs::absolute(path);
  const DWORD attributes = GetFileAttributesW(target_.c_str());
  // A file its owner made read-only is not replaced behind their back, as
  // Windows itself refuses to replace it (Wine lets MoveFileExW do so).
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    Raise(Tr("Cannot change \"{file}\": {reason}"), target_, ERROR_ACCESS_DENIED);
  fd_ = CreateTemporary(target_, temporary_);
}

TFileReplacement::~TFileReplacement() {
  // The temporary goes with its handle, still marked for deletion.
  if (fd_ >= 0) _close(fd_);
}

void TFileReplacement::Write(std::string_view content) {
  if (const DWORD error = WriteAt(Handle(fd_), content, written_))
    Raise(Tr("Cannot write \"{file}\": {reason}"), temporary_, error);
  written_ += static_cast<long long>(content.size());
}

void TFileReplacement::Commit() {
  const HANDLE file = Handle(fd_);
  if (!FlushFileBuffers(file)) Raise(Tr("Cannot write \"{file}\": {reason}"), temporary_, GetLastError());
  if (!MarkForDeletion(file, false)) Raise(Tr("Cannot write \"{file}\": {reason}"), temporary_, GetLastError());
  if (!MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    MarkForDeletion(file, true);
    if (!Pinned(error) || whenPinned_ != TWhenPinned::RewriteInPlace)
      Raise(Tr("Cannot replace \"{file}\": {reason}"), target_, error);
    RewriteInPlace();
    return;  // the destructor removes the temporary
  }
  temporary_.clear();
  _close(fd_);
  fd_ = -1;
}

// Only once the new text is complete, and its old text is safe beside it,
// is the file itself touched.
void TFileReplacement::RewriteInPlace() {
  const std::string newText = ReadWhole(Handle(fd_), temporary_);
  const HANDLE old = CreateFileW(target_.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old == INVALID_HANDLE_VALUE) Raise(Tr("Cannot change \"{file}\": {reason}"), target_, GetLastError());
  try {
    const std::string oldText = ReadWhole(old, target_);
    const fs::path backup = fs::path(target_).concat(".previous");
    {
      TFileReplacement previous(backup, TOldName::Own);
      previous.Write(oldText);
      previous.Commit();
    }
    const DWORD error = Overwrite(old, newText);
    const bool restored = error != ERROR_SUCCESS && Overwrite(old, oldText) == ERROR_SUCCESS;
    if (error != ERROR_SUCCESS && restored)
      throw EInOutError(DescribeWindowsError(Tr("Cannot rewrite \"{file}\": {reason}; it holds its old text again"),
                                             target_.string(), error));
    if (error != ERROR_SUCCESS)
      throw EInOutError(
          Tr("Cannot rewrite \"{file}\": {reason}; its old text is in {backup}",
             {{"file", target_.string()}, {"reason", WindowsErrorText(error)}, {"backup", backup.string()}}));
  } catch (...) {
    CloseHandle(old);
    throw;
  }
  CloseHandle(old);
}

std::optional<std::string> ReadOwnFileTail(const fs::path& path, std::uintmax_t maxBytes) {
  bool own = false;
  const THandle opened = OpenOwnName(path, GENERIC_READ, own);
  LARGE_INTEGER size{};
  if (!own || !opened.get() || !GetFileSizeEx(opened.get(), &size)) return std::nullopt;
  const auto length = static_cast<std::uintmax_t>(size.QuadPart);
  std::string text;
  if (ReadFrom(opened.get(), static_cast<long long>(length > maxBytes ? length - maxBytes : 0), maxBytes, text))
    return std::nullopt;
  return text;
}

}  // namespace orv::platform
