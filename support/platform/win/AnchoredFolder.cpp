// Windows implementation of TAnchoredFolder: one handle of the folder for
// the object's life; every other path is opened relative to a folder's
// handle (NtCreateFile with a root directory), one component at a time,
// with FILE_OPEN_REPARSE_POINT, and a reparse point met anywhere is refused.
#include "support/platform/AnchoredFolder.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "i18n/Texts.h"
#include "support/WindowsNames.h"
#include "support/platform/RelativePath.h"
#include "support/platform/win/RelativeHandles.h"
#include "support/platform/win/WideText.h"
#include "support/platform/win/WindowsError.h"

namespace orv::platform {

namespace fs = std::filesystem;

struct TAnchoredFolder::TImpl {
  fs::path path;
  THandle anchor;
  // Folders held open (KeepOpen), by their relative path.
  mutable std::mutex keptMutex;
  std::map<std::string, THandle> kept;

  std::string Describe(const std::string& relative) const {
    return relative.empty() ? path.string() : (path / fs::path(Widen(relative)).make_preferred()).string();
  }

  [[noreturn]] void Fail(const std::string& what, const std::string& relative, NTSTATUS status) const {
    throw EInOutError(DescribeWindowsError(what, Describe(relative), RtlNtStatusToDosError(status)));
  }
  [[noreturn]] void FailWindows(const std::string& what, const std::string& relative, DWORD error) const {
    throw EInOutError(DescribeWindowsError(what, Describe(relative), error));
  }
  [[noreturn]] void RefuseLink(const std::string& relative) const {
    throw ELinkRefused(Tr("a link stands at {file} or on the way to it, and links are never followed",
                          {{"file", Describe(relative)}}));
  }

  void RequirePlain(const std::string& relative) const {
    for (const std::string& part : PathComponents(relative)) {
      if (!WindowsNameFault(part).empty())
        FailWindows(Tr("Refused the path \"{file}\": {reason}"), relative, ERROR_INVALID_NAME);
      if (Widen(part).size() > kLongestName)
        FailWindows(Tr("Refused the path \"{file}\": {reason}"), relative, ERROR_FILENAME_EXCED_RANGE);
    }
  }

  // The folder's handle; missing says that nothing, or a file, stands on
  // the way (an empty handle then). A link on the way raises.
  THandle OpenFolder(const std::string& folder, const std::string& relative, bool create, bool& missing) const {
    missing = false;
    {
      const std::lock_guard lock(keptMutex);
      if (const auto found = kept.find(folder); found != kept.end()) {
        // The folder opened anew through the kept handle, not a copy of it: a
        // listing through a shared handle sees only what its first one saw.
        TOpened own = OpenRelative(found->second.get(), L"", FILE_LIST_DIRECTORY | FILE_TRAVERSE, kShareAll,
                                   FILE_OPEN, FILE_DIRECTORY_FILE);
        if (!NT_SUCCESS(own.status)) Fail(Tr("Cannot open the folder of \"{file}\": {reason}"), relative, own.status);
        return std::move(own.handle);
      }
    }
    THandle current(Duplicate(anchor.get(), relative));
    if (folder.empty()) return current;
    for (const std::string& part : PathComponents(folder)) {
      const std::wstring name = Widen(part);
      TOpened next = OpenRelative(current.get(), name, FILE_LIST_DIRECTORY | FILE_TRAVERSE, kShareAll,
                                  create ? FILE_OPEN_IF : FILE_OPEN, FILE_DIRECTORY_FILE);
      if (!NT_SUCCESS(next.status)) {
        if (IsMissing(next.status) && !create) {
          missing = true;
          return THandle();
        }
        Fail(create ? "Cannot create the folder" : "Cannot open the folder of", relative, next.status);
      }
      if (IsLink(current.get(), name, next.handle.get())) RefuseLink(relative);
      if (!IsFolder(next.handle.get())) {
        if (!create) {
          missing = true;
          return THandle();
        }
        FailWindows(Tr("Cannot create the folder \"{file}\": {reason}"), relative, ERROR_DIRECTORY);
      }
      current = std::move(next.handle);
    }
    return current;
  }

  THandle RequireFolder(const std::string& folder, const std::string& relative) const {
    bool missing = false;
    THandle handle = OpenFolder(folder, relative, false, missing);
    if (missing) FailWindows(Tr("Cannot open the folder of \"{file}\": {reason}"), relative, ERROR_PATH_NOT_FOUND);
    return handle;
  }

  HANDLE Duplicate(HANDLE handle, const std::string& relative) const {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
      FailWindows(Tr("Cannot open the folder of \"{file}\": {reason}"), relative, GetLastError());
    return copy;
  }

  // The leaf itself, for looking at or removing; its status tells when
  // nothing stands there.
  TOpened OpenLeaf(HANDLE parent, const std::string& leaf, ACCESS_MASK access) const {
    return OpenRelative(parent, Widen(leaf), access, kShareAll, FILE_OPEN, 0);
  }

  std::unique_ptr<TFileStream> Stream(THandle handle, const std::string& relative, TFileMode mode) const {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()),
                                   (mode == TFileMode::fmCreate ? _O_RDWR : _O_RDONLY) | _O_BINARY);
    if (fd < 0) FailWindows(Tr("Cannot open file \"{file}\": {reason}"), relative, ERROR_TOO_MANY_OPEN_FILES);
    handle.Release();
    return std::make_unique<TFileStream>(fd, Describe(relative), mode);
  }

  // An existing regular file, to read; null when none stands there. Others
  // may read it but not write it while it is open here; they may delete it,
  // as on POSIX.
  std::unique_ptr<TFileStream> TryOpenFile(const std::string& relative) const {
    RequirePlain(relative);
    const TSplitPath split = SplitPath(relative);
    bool missing = false;
    const THandle parent = OpenFolder(split.folder, relative, false, missing);
    if (missing) return nullptr;
    TOpened file = OpenRelative(parent.get(), Widen(split.leaf), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY);
    if (!NT_SUCCESS(file.status)) {
      if (IsMissing(file.status) || file.status == kIsADirectory) return nullptr;
      Fail(Tr("Cannot open file \"{file}\": {reason}"), relative, file.status);
    }
    if (IsLink(parent.get(), Widen(split.leaf), file.handle.get())) RefuseLink(relative);
    if (GetFileType(file.handle.get()) != FILE_TYPE_DISK) return nullptr;
    return Stream(std::move(file.handle), relative, TFileMode::fmOpenRead);
  }

  void Delete(HANDLE handle, const std::string& relative) const {
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) return;
    DWORD error = GetLastError();
    // Windows keeps a read-only file from going; POSIX does not, nor do we.
    FILE_BASIC_INFO basic{};
    if (error == ERROR_ACCESS_DENIED && GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
      basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
      if (SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) &&
          SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition))
        return;
      error = GetLastError();
    }
    FailWindows(Tr("Cannot remove \"{file}\": {reason}"), relative, error);
  }

  // Puts the file from at leaf in the folder toParent (to for messages);
  // keepReadOnly: a read-only file there is kept.
  void RenameInto(const std::string& from, HANDLE toParent, const std::string& leaf, const std::string& to,
                  bool keepReadOnly) const {
    RequirePlain(from);
    const TSplitPath source = SplitPath(from);
    const THandle fromParent = RequireFolder(source.folder, from);
    TOpened file = OpenLeaf(fromParent.get(), source.leaf, DELETE);
    if (!NT_SUCCESS(file.status)) Fail(Tr("Cannot replace \"{file}\": {reason}"), to, file.status);
    {
      // Closed before the rename: a file open here could not be replaced.
      const TOpened existing = OpenLeaf(toParent, leaf, 0);
      if (NT_SUCCESS(existing.status)) {
        // A rename would replace a link rather than write through it; it is
        // still refused, so that a planted link is reported, not silently
        // healed.
        if (IsLink(toParent, Widen(leaf), existing.handle.get())) RefuseLink(to);
        FILE_BASIC_INFO basic{};
        if (keepReadOnly && !IsFolder(existing.handle.get()) &&
            GetFileInformationByHandleEx(existing.handle.get(), FileBasicInfo, &basic, sizeof basic) &&
            (basic.FileAttributes & FILE_ATTRIBUTE_READONLY))
          throw EInOutError(DescribeSystemError(Tr("Cannot replace \"{file}\": {reason}"), Describe(to), EACCES));
      }
    }
    // The new name relative to its folder's handle, which the system's own
    // call takes (Wine's SetFileInformationByHandle does not).
    const std::wstring name = Widen(leaf);
    std::vector<unsigned char> buffer(sizeof(TRenameInformation) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<TRenameInformation*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = toParent;
    rename->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), rename->FileName);
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtSetInformationFile(file.handle.get(), &io, rename, static_cast<ULONG>(buffer.size()),
                                                 kFileRenameInformation);
    if (!NT_SUCCESS(status)) Fail(Tr("Cannot replace \"{file}\": {reason}"), to, status);
  }

  // Lets go of the kept folders at relative or below it: Windows removes no
  // folder while a handle holds it.
  void LetGoBelow(const std::string& relative) {
    const std::lock_guard lock(keptMutex);
    std::erase_if(kept, [&](const auto& entry) {
      return entry.first == relative || entry.first.starts_with(relative + "/");
    });
  }

  // Removes what stands at name in parent; a folder with all it holds, a
  // link itself.
  // What stands at relative, opened to be removed, beside its folder's
  // handle and its name; a status IsMissing tells when nothing is there.
  struct TRemoval {
    THandle parent;
    std::wstring name;
    TOpened entry;
  };
  TRemoval OpenToRemove(const std::string& relative, ACCESS_MASK access) const {
    RequirePlain(relative);
    const TSplitPath split = SplitPath(relative);
    THandle parent = RequireFolder(split.folder, relative);
    std::wstring name = Widen(split.leaf);
    TOpened entry = OpenRelative(parent.get(), name, access, kShareAll, FILE_OPEN, 0);
    if (!NT_SUCCESS(entry.status) && !IsMissing(entry.status))
      Fail(Tr("Cannot remove \"{file}\": {reason}"), relative, entry.status);
    return {std::move(parent), std::move(name), std::move(entry)};
  }

  void RemoveEntry(HANDLE parent, const std::wstring& name, ULONG listed, const std::string& relative) const {
    // FILE_LIST_DIRECTORY is a file's FILE_READ_DATA: either opens.
    const TOpened entry = OpenRelative(parent, name, DELETE | FILE_LIST_DIRECTORY | FILE_WRITE_ATTRIBUTES, kShareAll,
                                       FILE_OPEN, 0);
    if (!NT_SUCCESS(entry.status)) {
      if (IsMissing(entry.status)) return;
      Fail(Tr("Cannot remove \"{file}\": {reason}"), relative, entry.status);
    }
    const bool link = (listed & FILE_ATTRIBUTE_REPARSE_POINT) || IsReparsePoint(entry.handle.get());
    if (!link && IsFolder(entry.handle.get())) {
      for (const auto& [child, attributes] : List(entry.handle.get()))
        RemoveEntry(entry.handle.get(), child, attributes, relative + "/" + Narrow(child));
    }
    Delete(entry.handle.get(), relative);
  }
};

TAnchoredFolder::TAnchoredFolder(const fs::path& folder) : impl_(std::make_unique<TImpl>()) {
  std::error_code ignored;
  impl_->path = fs::absolute(folder, ignored).lexically_normal();
  if (!impl_->path.empty() && !impl_->path.has_filename() && impl_->path != impl_->path.root_path())
    impl_->path = impl_->path.parent_path();
  // The folder itself may be reached through a link, as a path names it.
  const HANDLE handle = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES |
                                                        SYNCHRONIZE,
                                    kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    throw EInOutError(
        DescribeWindowsError(Tr("Cannot open the folder \"{file}\": {reason}"), folder.string(), GetLastError()));
  impl_->anchor = THandle(handle);
  if (!IsFolder(handle))
    throw EInOutError(
        DescribeWindowsError(Tr("Cannot open the folder \"{file}\": {reason}"), folder.string(), ERROR_DIRECTORY));
}

TAnchoredFolder::~TAnchoredFolder() = default;

const fs::path& TAnchoredFolder::Path() const { return impl_->path; }

std::string TAnchoredFolder::Describe(const std::string& relative) const { return impl_->Describe(relative); }

TEntryKind TAnchoredFolder::KindOf(const std::string& relative) const {
  impl_->RequirePlain(relative);
  const TSplitPath split = SplitPath(relative);
  bool missing = false;
  const THandle parent = impl_->OpenFolder(split.folder, relative, false, missing);
  if (missing) return TEntryKind::Missing;
  const TOpened leaf = impl_->OpenLeaf(parent.get(), split.leaf, 0);
  if (!NT_SUCCESS(leaf.status)) {
    if (IsMissing(leaf.status)) return TEntryKind::Missing;
    impl_->Fail(Tr("Cannot inspect \"{file}\": {reason}"), relative, leaf.status);
  }
  if (IsLink(parent.get(), Widen(split.leaf), leaf.handle.get())) return TEntryKind::Link;
  if (IsFolder(leaf.handle.get())) return TEntryKind::Folder;
  return GetFileType(leaf.handle.get()) == FILE_TYPE_DISK ? TEntryKind::File : TEntryKind::Other;
}

std::unique_ptr<TFileStream> TAnchoredFolder::OpenRead(const std::string& relative) const {
  std::unique_ptr<TFileStream> file = TryOpenRead(relative);
  if (!file) impl_->FailWindows(Tr("Cannot open file \"{file}\": {reason}"), relative, ERROR_FILE_NOT_FOUND);
  return file;
}

std::unique_ptr<TFileStream> TAnchoredFolder::TryOpenRead(const std::string& relative) const {
  return impl_->TryOpenFile(relative);
}

std::unique_ptr<TFileStream> TAnchoredFolder::TryOpenOwnFile(const std::string& relative) const {
  std::unique_ptr<TFileStream> stream;
  try {
    stream = impl_->TryOpenFile(relative);
  } catch (const ELinkRefused&) {
    if (KindOf(relative) == TEntryKind::Link) return nullptr;  // the leaf itself: not taken
    throw;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (stream && (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(stream->Descriptor())),
                                             &information) ||
                 information.nNumberOfLinks != 1))
    return nullptr;
  return stream;
}

std::vector<std::string> TAnchoredFolder::ListNames(const std::string& relative) const {
  impl_->RequirePlain(relative);
  bool missing = false;
  const THandle folder = impl_->OpenFolder(relative, relative, false, missing);
  if (missing) return {};
  std::vector<std::string> names;
  for (const auto& [name, attributes] : List(folder.get())) names.push_back(Narrow(name));
  return names;
}

// Windows runs any file as a program: executable needs nothing more.
std::unique_ptr<TFileStream> TAnchoredFolder::CreateNew(const std::string& relative, bool) const {
  impl_->RequirePlain(relative);
  const TSplitPath split = SplitPath(relative);
  const THandle parent = impl_->RequireFolder(split.folder, relative);
  TOpened file = OpenRelative(parent.get(), Widen(split.leaf), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_CREATE, FILE_NON_DIRECTORY_FILE);
  if (!NT_SUCCESS(file.status)) impl_->Fail(Tr("Cannot create file \"{file}\": {reason}"), relative, file.status);
  return impl_->Stream(std::move(file.handle), relative, TFileMode::fmCreate);
}

void TAnchoredFolder::MakeFolders(const std::string& relative) const {
  impl_->RequirePlain(relative);
  bool missing = false;
  impl_->OpenFolder(relative, relative, true, missing);
}

void TAnchoredFolder::Rename(const std::string& from, const std::string& to) const {
  impl_->RequirePlain(to);
  const TSplitPath target = SplitPath(to);
  const THandle toParent = impl_->RequireFolder(target.folder, to);
  impl_->RenameInto(from, toParent.get(), target.leaf, to, false);
}

void TAnchoredFolder::MoveIntoPlace(const std::string& from, const std::string& to) const {
  impl_->RequirePlain(to);
  const TSplitPath target = SplitPath(to);
  bool missing = false;
  const THandle toParent = impl_->OpenFolder(target.folder, to, true, missing);
  impl_->RenameInto(from, toParent.get(), target.leaf, to, true);
}

void TAnchoredFolder::RemoveFile(const std::string& relative) const {
  const TImpl::TRemoval removal = impl_->OpenToRemove(relative, DELETE | FILE_WRITE_ATTRIBUTES);
  if (IsMissing(removal.entry.status)) return;
  const HANDLE file = removal.entry.handle.get();
  if (IsFolder(file) && !IsLink(removal.parent.get(), removal.name, file))
    impl_->FailWindows(Tr("Cannot remove \"{file}\": {reason}"), relative, ERROR_ACCESS_DENIED);
  impl_->Delete(file, relative);
}

bool TAnchoredFolder::RemoveEmptyFolder(const std::string& relative) const {
  impl_->LetGoBelow(relative);
  const TImpl::TRemoval removal = impl_->OpenToRemove(relative, DELETE | FILE_READ_ATTRIBUTES);
  if (IsMissing(removal.entry.status)) return false;
  const HANDLE folder = removal.entry.handle.get();
  if (!IsFolder(folder) || IsLink(removal.parent.get(), removal.name, folder)) return false;
  // Windows refuses to mark a folder that holds anything for deletion.
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (SetFileInformationByHandle(folder, FileDispositionInfo, &disposition, sizeof disposition)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_DIR_NOT_EMPTY) return false;
  impl_->FailWindows(Tr("Cannot remove \"{file}\": {reason}"), relative, error);
}

void TAnchoredFolder::RemoveTree(const std::string& relative) const {
  impl_->RequirePlain(relative);
  impl_->LetGoBelow(relative);
  const TSplitPath split = SplitPath(relative);
  bool missing = false;
  const THandle parent = impl_->OpenFolder(split.folder, relative, false, missing);
  if (missing) return;
  const std::wstring name = Widen(split.leaf);
  impl_->RemoveEntry(parent.get(), name, ListedAttributes(parent.get(), name), relative);
}

void TAnchoredFolder::KeepOpen(const std::string& relative) const {
  impl_->RequirePlain(relative);
  THandle handle = impl_->RequireFolder(relative, relative);
  const std::lock_guard lock(impl_->keptMutex);
  impl_->kept.insert_or_assign(relative, std::move(handle));
}

}  // namespace orv::platform
