#pragma once
// Tells whether a path named relative to a folder stays inside it, on disk
// as well as by its text: a symbolic link on the way must not lead out.
// Verdicts on folders are remembered, so checking many files of a few
// folders costs one status query per file.
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace orv {

class TFolderBoundary {
 public:
  // folder: the folder whose inside is allowed; it is resolved now.
  explicit TFolderBoundary(const std::filesystem::path& folder);

  // True when relative ("/"-separated) names a place inside the folder:
  // no root, no drive or stream colon, no step up, no NUL, and no symbolic
  // link leading out. Safe to call from several threads.
  bool Contains(const std::string& relative);

 private:
  bool FolderContains(const std::string& relativeFolder);
  bool Resolves(const std::filesystem::path& path) const;

  const std::filesystem::path root_;  // resolved, ends without a separator
  std::mutex mutex_;
  std::unordered_map<std::string, bool> folders_;
};

}  // namespace orv
