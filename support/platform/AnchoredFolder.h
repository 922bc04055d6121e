#pragma once
// A folder held open for the object's life, below which every path is
// reached relative to that handle, one component at a time, never through a
// symbolic link, junction or other reparse point. A link placed in the
// folder, or a subfolder swapped for one while work goes on, cannot lead a
// read or a write outside it: the operation meets the link and is refused.
//
// Relative paths are "/"-separated; every component is a plain name (not
// empty, not "." or ".."); anything else is refused before the system is
// asked. POSIX: openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the
// kernel offers it, else O_NOFOLLOW | O_DIRECTORY per component, and the *at
// calls relative to the parent's handle. Windows: handles opened with
// FILE_FLAG_OPEN_REPARSE_POINT, refusing every reparse point.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/Exception.h"
#include "support/Stream.h"

namespace orv::platform {

// A link (or reparse point) stood where a path of the folder was to be read
// or written, at its end or on the way.
class ELinkRefused : public EInOutError {
 public:
  using EInOutError::EInOutError;
};

enum class TEntryKind { Missing, File, Folder, Link, Other };

class TAnchoredFolder {
 public:
  // Opens the folder itself; raises EInOutError when it cannot.
  explicit TAnchoredFolder(const std::filesystem::path& folder);
  ~TAnchoredFolder();
  TAnchoredFolder(const TAnchoredFolder&) = delete;
  TAnchoredFolder& operator=(const TAnchoredFolder&) = delete;

  // The folder as it was opened, absolute: for messages and for programs
  // started there.
  const std::filesystem::path& Path() const;
  // Path() joined with relative, for messages.
  std::string Describe(const std::string& relative) const;

  // What stands at relative; a link at its end is Link, never followed.
  // Missing when a folder on the way is missing or is a file; raises
  // ELinkRefused when a folder on the way is a link.
  TEntryKind KindOf(const std::string& relative) const;

  // An existing regular file, for reading; others may read it but not write
  // it while it is open (as TFileStream's fmOpenRead).
  std::unique_ptr<TFileStream> OpenRead(const std::string& relative) const;
  // As OpenRead, but null when no regular file stands there (nothing, a
  // folder on the way or in place, a device); a link still raises.
  std::unique_ptr<TFileStream> TryOpenRead(const std::string& relative) const;
  // An existing regular file of this user's with no other name (one link),
  // for reading; null for anything else standing there (nothing, a link, a
  // folder, a device, a file linked elsewhere too or someone else's), so
  // that data another name could change, or that names a file outside the
  // folder, is never taken. Windows judges the link count alone. A link on
  // the way still raises.
  std::unique_ptr<TFileStream> TryOpenOwnFile(const std::string& relative) const;
  // The names in a folder, in no order; none when the folder is missing.
  std::vector<std::string> ListNames(const std::string& relative) const;
  // A new file, read and write, that must not exist yet (nothing at its
  // name, not even a link); its folder must exist. executable: the file may
  // be run as a program.
  std::unique_ptr<TFileStream> CreateNew(const std::string& relative, bool executable = false) const;

  // Creates the folder and every missing folder on the way.
  void MakeFolders(const std::string& relative) const;
  // Puts the file from in to's place in one step, replacing a file there.
  void Rename(const std::string& from, const std::string& to) const;
  // As Rename, making to's missing folders, but a file there that this user
  // may not change (a read-only one) is kept, as Windows keeps it, and
  // EInOutError raised: "Cannot replace" it.
  void MoveIntoPlace(const std::string& from, const std::string& to) const;
  // Removes a file, or a link itself; nothing to remove is no error.
  void RemoveFile(const std::string& relative) const;
  // Removes the folder when it holds nothing; false, and nothing done, when
  // it holds anything, is missing, or is no folder (a link to one
  // included). A link on the way still raises.
  bool RemoveEmptyFolder(const std::string& relative) const;
  // Removes a folder with all it holds; links in it are removed, never
  // followed. Nothing to remove is no error.
  void RemoveTree(const std::string& relative) const;

  // Holds the existing folder relative open, so that the entries directly
  // in it are reached from its handle without a walk from the top. The
  // handle stays the folder it was when kept, even if another is later put
  // at its name; removing the folder (RemoveTree of it or above) lets it go.
  void KeepOpen(const std::string& relative) const;

  struct TImpl;

 private:
  std::unique_ptr<TImpl> impl_;
};

}  // namespace orv::platform
