#pragma once
// Replacing a file's content whole: the new content goes to a temporary file
// beside it, which takes the old file's place only once it is complete, so
// a failure or a killed process leaves the old file as it was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orv::platform {

// The line ending of text files this system writes for its own platform.
#ifdef _WIN32
inline constexpr std::string_view kLineEnding = "\r\n";
#else
inline constexpr std::string_view kLineEnding = "\n";
#endif

// What may stand at the name before the replacement.
enum class TOldName {
  // One of this system's own files in the user's folders, where whoever may
  // write there can plant a link at a name we use: nothing, or a regular
  // file of this user with no other name. The name itself is replaced;
  // anything else there (a link, a hard link, a folder, a device, another
  // user's file) is refused and left as it is.
  Own,
  // A file the system or the operator keeps (the hosts file, a published
  // tree): a symbolic link at the name is followed, the file it names is
  // replaced and the link stays.
  FollowLink,
};

// What Commit does when the system lets no other file take the old one's
// place because the old file is mounted on its own (a bind mount, as
// /etc/hosts is in containers).
enum class TWhenPinned {
  Fail,  // raise; the old file stays as it was
  // Keep the old text in "<file>.previous" beside it, then write the
  // complete new text into the old file itself; when that fails, put the
  // old text back. Meant for small files: both texts are held in memory.
  RewriteInPlace,
};

class TFileReplacement {
 public:
  // Opens the temporary file at once, so that a file we may not change is
  // known before anything is written. The temporary is a new file of its
  // own under a fresh unpredictable name beside the file, never a file or
  // link that was there before. The new file keeps the old one's
  // permissions (and owner, where we may set it). Raises EInOutError naming
  // the file and the reason, also for an old name that oldName refuses.
  explicit TFileReplacement(const std::filesystem::path& path, TOldName oldName = TOldName::Own,
                            TWhenPinned whenPinned = TWhenPinned::Fail);
  // Without Commit the temporary file is removed and the old file stays.
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  void Write(std::string_view content);
  // Puts the complete new file in the old one's place.
  void Commit();

 private:
  void RewriteInPlace();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  long long written_ = 0;  // bytes in the temporary
  TWhenPinned whenPinned_;
};

// The newest maxBytes (or fewer) of one of this system's own files, read
// without following a link; nothing when the name holds no file that
// TOldName::Own would replace, or it cannot be read.
std::optional<std::string> ReadOwnFileTail(const std::filesystem::path& path, std::uintmax_t maxBytes);

}  // namespace orv::platform
