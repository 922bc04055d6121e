#pragma once
// Replacing a file's content whole: the new content goes to a temporary file
// beside it, which takes the old file's place only once it is complete, so
// a failure or a killed process leaves the old file as it was.
#include <filesystem>
#include <string_view>

namespace orv::platform {

// The line ending of text files this system writes for its own platform.
#ifdef _WIN32
inline constexpr std::string_view kLineEnding = "\r\n";
#else
inline constexpr std::string_view kLineEnding = "\n";
#endif

class TFileReplacement {
 public:
  // Opens the temporary file at once, so that a file we may not change is
  // known before anything is written. A symbolic link is followed: the file
  // it names is replaced and the link stays. The new file keeps the old
  // one's permissions (and owner, where we may set it). Raises EInOutError
  // naming the file and the reason.
  explicit TFileReplacement(const std::filesystem::path& path);
  // Without Commit the temporary file is removed and the old file stays.
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  void Write(std::string_view content);
  // Puts the complete new file in the old one's place.
  void Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
};

}  // namespace orv::platform
