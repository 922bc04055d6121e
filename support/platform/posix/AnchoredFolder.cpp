// POSIX implementation of TAnchoredFolder: one descriptor of the folder for
// the object's life; every other path is opened relative to it.
#include "support/platform/AnchoredFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "i18n/Texts.h"
#include "support/platform/RelativePath.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

// Closes its descriptor on every path.
class TFd {
 public:
  // Owns fd from here on; -1 means nothing is owned, and a negative descriptor is never closed.
  explicit TFd(int fd = -1) noexcept : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The moved-from object is left at -1, so only one of the two ever closes the descriptor.
  TFd(TFd&& other) noexcept : fd_(other.release()) {}
  TFd& operator=(TFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int get() const noexcept { return fd_; }
  // The object stops owning the descriptor without closing it, for a descriptor handed on to a
  // TFileStream, to fdopendir or to the caller.
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A component that may be opened as a name of its own: not empty, not "." or "..", and without a
// NUL byte, which would cut the name short at the system call.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
}

// The system's answer to opening a link with O_NOFOLLOW varies (ELOOP,
// ENOTDIR with O_DIRECTORY, EMLINK on some systems): a link is a link.
int LinkAwareError(int folder, const char* name, int error) {
  // The extra look is taken only when the error is not ENOENT; then a name that is a link, seen
  // without following it, turns any error into ELOOP, and every other error passes as it came.
  struct stat st {};
  if (error != ENOENT && ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return ELOOP;
  return error;
}

// Opens one component of a walk as a folder, never through a link.
int OpenSubfolder(int folder, const std::string& name) {
  // O_NOFOLLOW refuses a link at the name and O_DIRECTORY anything but a folder; errno is then
  // rewritten so that a link always reads as ELOOP.
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) errno = LinkAwareError(folder, name.c_str(), errno);
  return fd;
}

// The kernel may lack openat2 (before 5.6) or a sandbox may refuse it;
// then every component is opened on its own.
std::atomic<bool> openat2Missing{false};

int OpenFolderByOpenat2(int anchor, const std::string& relative) {
  // The whole path is resolved in one call: RESOLVE_BENEATH keeps it below anchor (no "..", no
  // absolute path) and RESOLVE_NO_SYMLINKS refuses a link at any component.
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  int fd;
  // A signal during the call gives EINTR, and the call is made again until it ends otherwise.
  do {
    fd = static_cast<int>(::syscall(SYS_openat2, anchor, relative.c_str(), &how, sizeof how));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A folder's descriptor for one operation: shared when it is the anchor's
// or a kept folder's (no walk, no copy), else its own.
class TFolderFd {
 public:
  explicit TFolderFd(TFd own) noexcept : own_(std::move(own)) {}
  explicit TFolderFd(std::shared_ptr<const TFd> shared) noexcept : shared_(std::move(shared)) {}
  // The shared descriptor is used when set, else the owned one, which is -1 when the open failed.
  int get() const noexcept { return shared_ ? shared_->get() : own_.get(); }

 private:
  // Keeps the anchor's or a kept folder's descriptor open for this operation even when LetGoBelow
  // or KeepOpen drops it from the map meanwhile.
  std::shared_ptr<const TFd> shared_;
  TFd own_;
};

int OpenFolderByComponents(int anchor, const std::string& relative) {
  // The walk starts from a duplicate of the anchor, so replacing current closes only the copy,
  // never the anchor itself.
  TFd current(::fcntl(anchor, F_DUPFD_CLOEXEC, 0));
  if (current.get() < 0) return -1;
  // Each component is opened through the one before it: "a/b" opens "a" in the anchor, then "b" in
  // "a", and a link at any step fails with ELOOP.
  for (const std::string& part : PathComponents(relative)) {
    TFd next(OpenSubfolder(current.get(), part));
    if (next.get() < 0) return -1;
    current = std::move(next);
  }
  // Every earlier descriptor closed as current was replaced; the last one goes to the caller open.
  return current.release();
}

}  // namespace

// path serves only messages: every operation goes through anchor, so the folder worked on is the
// one opened at construction, wherever its path later leads.
struct TAnchoredFolder::TImpl {
  fs::path path;
  std::shared_ptr<const TFd> anchor;
  // Folders held open (KeepOpen), by their relative path.
  mutable std::mutex keptMutex;
  // Matched by the exact relative string; an entry lasts until LetGoBelow removes it or KeepOpen
  // replaces it.
  std::map<std::string, std::shared_ptr<const TFd>> kept;

  // The empty relative path names the anchored folder itself.
  std::string Describe(const std::string& relative) const {
    return relative.empty() ? path.string() : (path / relative).string();
  }

  // ELOOP becomes ELinkRefused with its own text; every other error an EInOutError with the
  // system's reason.
  [[noreturn]] void Fail(const std::string& what, const std::string& relative, int error) const {
    if (error == ELOOP)
      throw ELinkRefused(Tr("a link stands at {file} or on the way to it, and links are never followed",
                            {{"file", Describe(relative)}}));
    throw EInOutError(DescribeSystemError(what, Describe(relative), error));
  }

  // Any empty, ".", ".." or NUL-bearing component raises EINVAL before anything is opened, so "",
  // "/a", "a/" and "a/../b" are all refused.
  void RequirePlain(const std::string& relative) const {
    for (const std::string& part : PathComponents(relative)) {
      if (!IsPlainName(part)) Fail(Tr("Refused the path \"{file}\": {reason}"), relative, EINVAL);
    }
  }

  // A new descriptor of the folder, walked to from the anchor, or -1 with
  // errno (ELOOP for a link on the way).
  int WalkToFolder(const std::string& folder) const {
    // After the first ENOSYS or EPERM the flag stays set for the whole process and every later
    // walk goes component by component; relaxed order is enough, since the flag only chooses
    // between the two walks.
    if (!openat2Missing.load(std::memory_order_relaxed)) {
      const int fd = OpenFolderByOpenat2(anchor->get(), folder);
      // EXDEV: the walk would have left the folder.
      if (fd < 0 && errno == EXDEV) errno = ELOOP;
      // Any other failure of openat2 (ENOENT, ENOTDIR, ELOOP) is the answer as it stands; only
      // ENOSYS and EPERM fall back.
      if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
      openat2Missing.store(true, std::memory_order_relaxed);
    }
    return OpenFolderByComponents(anchor->get(), folder);
  }

  // The folder's descriptor: the anchor's or a kept one's as it is, else
  // walked to; -1 with errno when it cannot be had.
  TFolderFd TryOpenFolder(const std::string& folder) const {
    // The empty folder is the anchor itself: shared, no new descriptor.
    if (folder.empty()) return TFolderFd(anchor);
    {
      // The lock covers only the lookup; the shared_ptr copied out keeps the descriptor open after
      // the lock is released.
      const std::lock_guard lock(keptMutex);
      if (const auto found = kept.find(folder); found != kept.end()) return TFolderFd(found->second);
    }
    // A failed walk gives a TFolderFd of -1, with errno left as the walk set it for the caller to
    // read.
    return TFolderFd(TFd(WalkToFolder(folder)));
  }

  TFolderFd OpenFolder(const std::string& folder, const std::string& relative) const {
    TFolderFd fd = TryOpenFolder(folder);
    if (fd.get() < 0) Fail(Tr("Cannot open the folder of \"{file}\": {reason}"), relative, errno);
    return fd;
  }

  // The parent folder's descriptor and the leaf name of a checked path.
  std::pair<TFolderFd, std::string> Parent(const std::string& relative) const {
    RequirePlain(relative);
    TSplitPath split = SplitPath(relative);
    return {OpenFolder(split.folder, relative), std::move(split.leaf)};
  }

  // Creates the folder and every missing one on the way; its descriptor.
  TFolderFd MakeFolder(const std::string& folder, const std::string& relative) const {
    // Starts at the anchor, passing kept folders by, and creates each component with mode 0755
    // before the umask; EEXIST is accepted because the open that follows checks that what stands
    // there is a folder and not a link.
    TFolderFd current(anchor);
    for (const std::string& part : PathComponents(folder)) {
      if (::mkdirat(current.get(), part.c_str(), 0755) != 0 && errno != EEXIST)
        Fail(Tr("Cannot create the folder \"{file}\": {reason}"), relative, errno);
      TFd next(OpenSubfolder(current.get(), part));
      if (next.get() < 0) Fail(Tr("Cannot create the folder \"{file}\": {reason}"), relative, errno);
      current = TFolderFd(std::move(next));
    }
    return current;
  }

  // Lets go of the kept folders at relative or below it.
  void LetGoBelow(const std::string& relative) {
    // Drops relative itself and every key below it, the prefix taken with "/" so that for "a" the
    // keys "a" and "a/b" go but "ab" stays.
    const std::lock_guard lock(keptMutex);
    std::erase_if(kept, [&](const auto& entry) {
      return entry.first == relative || entry.first.starts_with(relative + "/");
    });
  }

  std::vector<std::string> List(int folder, const std::string& relative) const {
    // Opens "." anew rather than handing folder to fdopendir, which takes over the descriptor it
    // gets and whose closedir would close a shared or kept one.
    TFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing.get() < 0) Fail(Tr("Cannot list \"{file}\": {reason}"), relative, errno);
    DIR* dir = ::fdopendir(listing.get());
    if (!dir) Fail(Tr("Cannot list \"{file}\": {reason}"), relative, errno);
    // From here the DIR owns the descriptor, and closedir closes it.
    listing.release();
    std::vector<std::string> names;
    // Names come in the directory's own order, unsorted; "." and ".." are left out.
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
  }

  void RemoveContents(int folder, const std::string& relative) const {
    // Depth first: each entry is removed through the folder's own descriptor, relative growing
    // only for messages.
    for (const std::string& name : List(folder, relative)) RemoveEntry(folder, name, relative + "/" + name);
  }

  void RemoveEntry(int parent, const std::string& name, const std::string& relative) const {
    struct stat st {};
    // Looked at without following: a link is removed as a name and never walked into, so nothing
    // outside the tree is touched.
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // A name already gone counts as removed.
      if (errno == ENOENT) return;
      Fail(Tr("Cannot remove \"{file}\": {reason}"), relative, errno);
    }
    if (S_ISDIR(st.st_mode)) {
      // OpenSubfolder refuses, with ELOOP, a link planted at the name since the look above.
      TFd sub(OpenSubfolder(parent, name));
      if (sub.get() < 0) Fail(Tr("Cannot remove \"{file}\": {reason}"), relative, errno);
      RemoveContents(sub.get(), relative);
      // The folder itself goes only once its contents are gone; ENOENT, the folder removed
      // meanwhile, is accepted.
      if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        Fail(Tr("Cannot remove \"{file}\": {reason}"), relative, errno);
      return;
    }
    if (::unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT)
      Fail(Tr("Cannot remove \"{file}\": {reason}"), relative, errno);
  }
};

TAnchoredFolder::TAnchoredFolder(const fs::path& folder) : impl_(std::make_unique<TImpl>()) {
  std::error_code ignored;
  // Absolute and normalized for messages; a trailing separator leaves an empty filename, so
  // "/x/y/" becomes "/x/y", while the root stays as it is.
  impl_->path = fs::absolute(folder, ignored).lexically_normal();
  if (!impl_->path.empty() && !impl_->path.has_filename() && impl_->path != impl_->path.root_path())
    impl_->path = impl_->path.parent_path();
  // The anchor is opened by its full path with links followed; only paths below it are held to the
  // rule against links.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    throw EInOutError(DescribeSystemError(Tr("Cannot open the folder \"{file}\": {reason}"), folder.string(), errno));
  impl_->anchor = std::make_shared<const TFd>(fd);
}

TAnchoredFolder::~TAnchoredFolder() = default;

const fs::path& TAnchoredFolder::Path() const { return impl_->path; }

std::string TAnchoredFolder::Describe(const std::string& relative) const { return impl_->Describe(relative); }

TEntryKind TAnchoredFolder::KindOf(const std::string& relative) const {
  impl_->RequirePlain(relative);
  const TSplitPath split = SplitPath(relative);
  // A parent that is missing or not a folder makes the entry Missing, not an error.
  const TFolderFd parent = impl_->TryOpenFolder(split.folder);
  if (parent.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return TEntryKind::Missing;
    impl_->Fail(Tr("Cannot open the folder of \"{file}\": {reason}"), relative, errno);
  }
  struct stat st {};
  // Without following, a link reports as Link whatever it points to, even nothing; devices, FIFOs
  // and sockets come out as Other.
  if (::fstatat(parent.get(), split.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return TEntryKind::Missing;
    impl_->Fail(Tr("Cannot inspect \"{file}\": {reason}"), relative, errno);
  }
  if (S_ISLNK(st.st_mode)) return TEntryKind::Link;
  if (S_ISREG(st.st_mode)) return TEntryKind::File;
  if (S_ISDIR(st.st_mode)) return TEntryKind::Folder;
  return TEntryKind::Other;
}

// Each nullptr of TryOpenRead becomes a raise with the errno it left: ENOENT, ENOTDIR, EISDIR or
// EINVAL.
std::unique_ptr<TFileStream> TAnchoredFolder::OpenRead(const std::string& relative) const {
  std::unique_ptr<TFileStream> file = TryOpenRead(relative);
  if (!file) impl_->Fail(Tr("Cannot open file \"{file}\": {reason}"), relative, errno);
  return file;
}

std::unique_ptr<TFileStream> TAnchoredFolder::TryOpenRead(const std::string& relative) const {
  impl_->RequirePlain(relative);
  const TSplitPath split = SplitPath(relative);
  const TFolderFd parent = impl_->TryOpenFolder(split.folder);
  if (parent.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return nullptr;
    impl_->Fail(Tr("Cannot open the folder of \"{file}\": {reason}"), relative, errno);
  }
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  TFd fd(::openat(parent.get(), split.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    // A link raises rather than giving nullptr, so that a planted link is reported; a missing name
    // or a folder gives nullptr with errno set.
    const int error = LinkAwareError(parent.get(), split.leaf.c_str(), errno);
    if (error == ELOOP) impl_->Fail(Tr("Cannot open file \"{file}\": {reason}"), relative, error);
    if (error == ENOENT || error == ENOTDIR || error == EISDIR) {
      errno = error;
      return nullptr;
    }
    impl_->Fail(Tr("Cannot open file \"{file}\": {reason}"), relative, error);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) impl_->Fail(Tr("Cannot open file \"{file}\": {reason}"), relative, errno);
  if (!S_ISREG(st.st_mode)) {
    // A folder opened read-only passes openat, so fstat sorts it out: EISDIR for a folder, EINVAL
    // for a FIFO, device or socket.
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  // The descriptor is back to blocking reads, O_NONBLOCK having served the open alone; the stream
  // gets the released descriptor.
  return std::make_unique<TFileStream>(fd.release(), impl_->Describe(relative), TFileMode::fmOpenRead);
}

std::unique_ptr<TFileStream> TAnchoredFolder::TryOpenOwnFile(const std::string& relative) const {
  // Unlike TryOpenRead, a missing parent raises here, through Parent.
  const auto [parent, leaf] = impl_->Parent(relative);
  TFd fd(::openat(parent.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = LinkAwareError(parent.get(), leaf.c_str(), errno);
    // A link, a folder or a missing name is not an own file: nullptr, nothing raised.
    if (error == ENOENT || error == EISDIR || error == ELOOP) return nullptr;
    impl_->Fail(Tr("Cannot open file \"{file}\": {reason}"), relative, error);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) impl_->Fail(Tr("Cannot open file \"{file}\": {reason}"), relative, errno);
  // Only a regular file with a single name owned by the effective user is taken; a hard-linked or
  // another user's file gives nullptr, its descriptor closed by TFd.
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid()) return nullptr;
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<TFileStream>(fd.release(), impl_->Describe(relative), TFileMode::fmOpenRead);
}

std::vector<std::string> TAnchoredFolder::ListNames(const std::string& relative) const {
  impl_->RequirePlain(relative);
  const TFolderFd folder = impl_->TryOpenFolder(relative);
  if (folder.get() < 0) {
    // A missing folder lists as empty.
    if (errno == ENOENT || errno == ENOTDIR) return {};
    impl_->Fail(Tr("Cannot list \"{file}\": {reason}"), relative, errno);
  }
  return impl_->List(folder.get(), relative);
}

std::unique_ptr<TFileStream> TAnchoredFolder::CreateNew(const std::string& relative, bool executable) const {
  const auto [parent, leaf] = impl_->Parent(relative);
  // O_EXCL fails on any name already there, a link included, so only a new file is ever created;
  // the modes are taken before the umask.
  TFd fd(::openat(parent.get(), leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  executable ? 0755 : 0644));
  if (fd.get() < 0)
    impl_->Fail(Tr("Cannot create file \"{file}\": {reason}"), relative,
                LinkAwareError(parent.get(), leaf.c_str(), errno));
  return std::make_unique<TFileStream>(fd.release(), impl_->Describe(relative), TFileMode::fmCreate);
}

void TAnchoredFolder::MakeFolders(const std::string& relative) const {
  impl_->RequirePlain(relative);
  // The path is both the folders to make and the name in messages.
  impl_->MakeFolder(relative, relative);
}

void TAnchoredFolder::Rename(const std::string& from, const std::string& to) const {
  const auto [fromParent, fromLeaf] = impl_->Parent(from);
  const auto [toParent, toLeaf] = impl_->Parent(to);
  struct stat st {};
  // A rename would replace a link rather than write through it; it is still
  // refused, so that a planted link is reported, not silently healed.
  if (::fstatat(toParent.get(), toLeaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    impl_->Fail(Tr("Cannot replace \"{file}\": {reason}"), to, ELOOP);
  // Both parents are opened and both paths checked before anything moves; renameat replaces a file
  // already at to.
  if (::renameat(fromParent.get(), fromLeaf.c_str(), toParent.get(), toLeaf.c_str()) != 0)
    impl_->Fail(Tr("Cannot replace \"{file}\": {reason}"), to, errno);
}

void TAnchoredFolder::MoveIntoPlace(const std::string& from, const std::string& to) const {
  const auto [fromParent, fromLeaf] = impl_->Parent(from);
  impl_->RequirePlain(to);
  const TSplitPath target = SplitPath(to);
  // The folders are made only when the target's folder cannot be opened.
  TFolderFd toParent = impl_->TryOpenFolder(target.folder);
  if (toParent.get() < 0) {
    if (errno != ENOENT && errno != ENOTDIR) impl_->Fail(Tr("Cannot open the folder of \"{file}\": {reason}"), to, errno);
    // MakeFolder walks from the anchor again, creating what is missing: for "a/b/c" with only "a"
    // present it makes "a/b" and opens it.
    toParent = impl_->MakeFolder(target.folder, to);
  }
  const char* leaf = target.leaf.c_str();
  // A new file needs no look at what stands in its place: the rename says.
  if (::renameat2(fromParent.get(), fromLeaf.c_str(), toParent.get(), leaf, RENAME_NOREPLACE) == 0) return;
  // EINVAL, ENOSYS: a file system or kernel that cannot keep from replacing.
  if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) impl_->Fail(Tr("Cannot replace \"{file}\": {reason}"), to, errno);
  // Reached only when the name is taken or the system cannot refuse to replace: a link raises
  // ELOOP, a regular file without write permission EACCES, before the plain renameat replaces the
  // old file.
  struct stat st {};
  if (::fstatat(toParent.get(), leaf, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // Replacing a link would not write through it; it is still refused, so
    // that a planted link is reported, not silently healed.
    if (S_ISLNK(st.st_mode)) impl_->Fail(Tr("Cannot replace \"{file}\": {reason}"), to, ELOOP);
    // The old file's own write permission is required beyond what the rename needs; faccessat with
    // flags 0 checks it for the real user.
    if (S_ISREG(st.st_mode) && ::faccessat(toParent.get(), leaf, W_OK, 0) != 0)
      impl_->Fail(Tr("Cannot replace \"{file}\": {reason}"), to, EACCES);
  }
  if (::renameat(fromParent.get(), fromLeaf.c_str(), toParent.get(), leaf) != 0)
    impl_->Fail(Tr("Cannot replace \"{file}\": {reason}"), to, errno);
}

void TAnchoredFolder::RemoveFile(const std::string& relative) const {
  const auto [parent, leaf] = impl_->Parent(relative);
  // A missing name is not an error; without AT_REMOVEDIR a folder is not removed.
  if (::unlinkat(parent.get(), leaf.c_str(), 0) != 0 && errno != ENOENT)
    impl_->Fail(Tr("Cannot remove \"{file}\": {reason}"), relative, errno);
}

bool TAnchoredFolder::RemoveEmptyFolder(const std::string& relative) const {
  impl_->RequirePlain(relative);
  // Kept descriptors at and below the folder are dropped first, so none stays held for a folder
  // about to go.
  impl_->LetGoBelow(relative);
  const auto [parent, leaf] = impl_->Parent(relative);
  struct stat st {};
  // False, nothing removed, when the name is missing, cannot be looked at or is not a folder; a
  // link to a folder counts as not a folder.
  if (::fstatat(parent.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (::unlinkat(parent.get(), leaf.c_str(), AT_REMOVEDIR) == 0) return true;
  // ENOTEMPTY and EEXIST (both can mean a folder with contents) and ENOENT give false; any other
  // error raises.
  if (errno == ENOTEMPTY || errno == EEXIST || errno == ENOENT) return false;
  impl_->Fail(Tr("Cannot remove \"{file}\": {reason}"), relative, errno);
}

void TAnchoredFolder::RemoveTree(const std::string& relative) const {
  impl_->RequirePlain(relative);
  impl_->LetGoBelow(relative);
  const TSplitPath split = SplitPath(relative);
  const TFolderFd parent = impl_->TryOpenFolder(split.folder);
  if (parent.get() < 0) {
    // A missing parent leaves nothing to remove.
    if (errno == ENOENT || errno == ENOTDIR) return;
    impl_->Fail(Tr("Cannot remove \"{file}\": {reason}"), relative, errno);
  }
  // A file, a link or a whole folder at the leaf is removed alike.
  impl_->RemoveEntry(parent.get(), split.leaf, relative);
}

void TAnchoredFolder::KeepOpen(const std::string& relative) const {
  impl_->RequirePlain(relative);
  // Walks anew each time; insert_or_assign replaces a descriptor already kept for the path, which
  // stays open while an operation still holds a shared copy.
  auto fd = std::make_shared<const TFd>(impl_->WalkToFolder(relative));
  if (fd->get() < 0) impl_->Fail(Tr("Cannot open the folder \"{file}\": {reason}"), relative, errno);
  const std::lock_guard lock(impl_->keptMutex);
  impl_->kept.insert_or_assign(relative, std::move(fd));
}

}  // namespace orv::platform
