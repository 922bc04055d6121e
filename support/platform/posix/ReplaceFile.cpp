#include "support/platform/ReplaceFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "i18n/Texts.h"
#include "support/Exception.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Raise(const std::string& what, const fs::path& path, int error) {
  throw EInOutError(DescribeSystemError(what, path.string(), error));
}

constexpr std::size_t kRandomDigits = 16;
constexpr std::string_view kTemporarySuffix = ".new";

// "<target>.<16 random hex digits>.new": nobody can place a link or a file
// at the name before we create it.
std::string FreshName(const fs::path& target) {
  unsigned char random[8];
  for (std::size_t got = 0; got < sizeof random;) {
    const ssize_t n = getrandom(random + got, sizeof random - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Raise(Tr("Cannot choose a temporary name beside \"{file}\": {reason}"), target, errno);
    got += static_cast<std::size_t>(n);
  }
  static_assert(2 * sizeof random == kRandomDigits);
  char digits[kRandomDigits + 1];
  for (std::size_t i = 0; i < sizeof random; ++i) std::snprintf(digits + 2 * i, 3, "%02x", random[i]);
  return target.string() + "." + digits + std::string(kTemporarySuffix);
}

bool IsTemporaryName(std::string_view name) {
  const std::size_t tail = 1 + kRandomDigits + kTemporarySuffix.size();
  if (name.size() <= tail || !name.ends_with(kTemporarySuffix) || name[name.size() - tail] != '.') return false;
  const std::string_view digits = name.substr(name.size() - tail + 1, kRandomDigits);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporaries that a killed process of this user left in the
// folder. Every temporary is locked by its owner for as long as it lives,
// so one that can be locked has none. Once per folder and process: the
// first replacement there pays for reading the folder, and the others wait
// for it, so that it never takes a temporary of this process whose lock is
// not yet taken (another process notices, see CreateTemporary).
void SweepAbandonedTemporaries(const fs::path& target) {
  static std::mutex mutex;
  static std::set<fs::path> swept;
  std::error_code error;
  const fs::path folder = fs::absolute(target, error).parent_path();
  const std::lock_guard<std::mutex> lock(mutex);
  if (error || !swept.insert(folder).second) return;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (!IsTemporaryName(entry->path().filename().native())) continue;
    const int fd = open(entry->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat file {};
    if (fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlink(entry->path().c_str());
    close(fd);
  }
}

// Locks a new temporary for its whole life. A sweep of another process
// (SweepAbandonedTemporaries) that came between its creation and the lock
// holds it or has removed it: it is given up then. Where the file system
// has no locks, nothing is swept either.
bool LockedAndStillNamed(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
  struct stat file {};
  return fstat(fd, &file) != 0 || file.st_nlink > 0;
}

// Creates a new file beside target, here and now, never opening whatever
// else holds the name: a name that is taken is given up for another.
// Returns its descriptor and sets name.
int CreateTemporary(const fs::path& target, mode_t mode, fs::path& name) {
  SweepAbandonedTemporaries(target);
  for (int attempt = 0;; ++attempt) {
    name = FreshName(target);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 && LockedAndStillNamed(fd)) return fd;
    const int error = fd >= 0 ? EEXIST : errno;  // one a sweep took counts as a name taken
    if (fd >= 0) close(fd);
    if (error != EEXIST || attempt == 99) {
      name.clear();
      Raise(Tr("Cannot change \"{file}\": {reason}"), target, error);
    }
  }
}

// 0 when all of content is written from offset, else the error.
int WriteAt(int fd, std::string_view content, off_t offset) {
  while (!content.empty()) {
    const ssize_t written = pwrite(fd, content.data(), content.size(), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : ENOSPC;
    content.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return 0;
}

// Makes the open file hold exactly text; 0 or the error.
int Overwrite(int fd, std::string_view text) {
  if (const int error = WriteAt(fd, text, 0)) return error;
  if (ftruncate(fd, static_cast<off_t>(text.size())) != 0 || fsync(fd) != 0) return errno;
  return 0;
}

// What fd holds from offset on, at most maxBytes of it; the error or 0.
int ReadFrom(int fd, off_t offset, std::uintmax_t maxBytes, std::string& text) {
  char buffer[65536];
  while (text.size() < maxBytes) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(sizeof buffer, maxBytes - text.size()));
    const ssize_t got = pread(fd, buffer, want, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  return 0;
}

std::string ReadWhole(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Raise(Tr("Cannot read \"{file}\": {reason}"), path, errno);
  std::string text;
  const int error = ReadFrom(fd, 0, text.max_size(), text);
  close(fd);
  if (error != 0) Raise(Tr("Cannot read \"{file}\": {reason}"), path, error);
  return text;
}

bool IsOwnFile(const struct stat& file) {
  return S_ISREG(file.st_mode) && file.st_uid == geteuid() && file.st_nlink == 1;
}

// Puts text at path through a temporary of its own and a rename, which
// replaces a link at path instead of following it.
void WriteBeside(const fs::path& path, std::string_view text, mode_t mode) {
  fs::path temporary;
  const int fd = CreateTemporary(path, mode, temporary);
  int error = WriteAt(fd, text, 0);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  close(fd);  // only now: the lock keeps a sweep off the named temporary
  if (error != 0) Raise(Tr("Cannot write \"{file}\": {reason}"), path, error);
}

// A link planted at one of our own names must not make us replace what it
// names, nor a hard link make our file another's; the rename would replace
// only the name, but whatever holds it was not put there by us.
void RequireOwnFile(const fs::path& path, const struct stat& old) {
  if (IsOwnFile(old)) return;
  throw EInOutError(Tr("Refused to replace \"{file}\": it is not a plain file of this user with no other name (a "
                       "link, a folder or another user's file); remove it and the updater writes it anew",
                       {{"file", path.string()}}));
}

}  // namespace

TFileReplacement::TFileReplacement(const fs::path& path, TOldName oldName, TWhenPinned whenPinned)
    : whenPinned_(whenPinned) {
  std::error_code ignored;
  const bool follow = oldName == TOldName::FollowLink;
  target_ = follow && fs::exists(path, ignored) ? fs::canonical(path) : path;
  struct stat old {};
  const bool existed = (follow ? stat(target_.c_str(), &old) : lstat(target_.c_str(), &old)) == 0;
  if (existed && !follow) RequireOwnFile(target_, old);
  // A file its owner made read-only is not replaced behind their back.
  if (existed && access(target_.c_str(), W_OK) != 0) Raise(Tr("Cannot change \"{file}\": {reason}"), target_, errno);
  const mode_t mode = existed ? old.st_mode & 07777 : 0644;
  fd_ = CreateTemporary(target_, mode, temporary_);
  fchmod(fd_, mode);  // not narrowed by the umask
  // Only root may give a file to another owner; otherwise it stays ours.
  if (existed && fchown(fd_, old.st_uid, old.st_gid) != 0) errno = 0;
}

TFileReplacement::~TFileReplacement() {
  if (!temporary_.empty()) unlink(temporary_.c_str());
  if (fd_ >= 0) close(fd_);
}

void TFileReplacement::Write(std::string_view content) {
  if (const int error = WriteAt(fd_, content, written_))
    Raise(Tr("Cannot write \"{file}\": {reason}"), temporary_, error);
  written_ += static_cast<long long>(content.size());
}

// The temporary stays open, and so locked, for as long as it has its name.
void TFileReplacement::Commit() {
  if (fsync(fd_) != 0) Raise(Tr("Cannot write \"{file}\": {reason}"), temporary_, errno);
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    const bool pinned = error == EBUSY || error == EXDEV;
    if (!pinned || whenPinned_ != TWhenPinned::RewriteInPlace)
      Raise(Tr("Cannot replace \"{file}\": {reason}"), target_, error);
    RewriteInPlace();
    return;  // the destructor removes the temporary
  }
  temporary_.clear();
  close(fd_);  // its data is on the disk already
  fd_ = -1;
}

// Only once the new text is complete, and its old text is safe beside it,
// is the file itself touched.
void TFileReplacement::RewriteInPlace() {
  const std::string newText = ReadWhole(temporary_);
  const std::string oldText = ReadWhole(target_);
  struct stat old {};
  const fs::path backup = target_.string() + ".previous";
  WriteBeside(backup, oldText, stat(target_.c_str(), &old) == 0 ? old.st_mode & 07777 : 0600);
  const int fd = open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Raise(Tr("Cannot change \"{file}\": {reason}"), target_, errno);
  const int error = Overwrite(fd, newText);
  const bool restored = error != 0 && Overwrite(fd, oldText) == 0;
  const int closeError = close(fd) != 0 ? errno : 0;
  if (error != 0 && restored)
    throw EInOutError(DescribeSystemError(Tr("Cannot rewrite \"{file}\": {reason}; it holds its old text again"),
                                          target_.string(), error));
  if (error != 0)
    throw EInOutError(Tr("Cannot rewrite \"{file}\": {reason}; its old text is in {backup}",
                         {{"file", target_.string()}, {"reason", std::strerror(error)}, {"backup", backup.string()}}));
  if (closeError != 0) Raise(Tr("Cannot write \"{file}\": {reason}"), target_, closeError);
}

// Opened without following a link, and without waiting on a pipe planted at
// the name.
std::optional<std::string> ReadOwnFileTail(const fs::path& path, std::uintmax_t maxBytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat file {};
  if (fstat(fd, &file) == 0 && IsOwnFile(file)) {
    const auto size = static_cast<std::uintmax_t>(file.st_size);
    const std::uintmax_t start = size > maxBytes ? size - maxBytes : 0;
    text.emplace();
    if (ReadFrom(fd, static_cast<off_t>(start), maxBytes, *text) != 0) text.reset();
  }
  close(fd);
  return text;
}

}  // namespace orv::platform
