#include "support/FolderBoundary.h"

#include <algorithm>
#include <string_view>

namespace orv {

namespace fs = std::filesystem;

namespace {

// No root, no drive or stream colon, no step up, and no NUL, which the
// system would take for the end of the name, so the checked name is the
// one written.
bool StaysBelowByText(std::string_view relative) {
  if (relative.empty() || relative.front() == '/' || relative.find_first_of(std::string_view(":\0", 2)) != relative.npos)
    return false;
  for (std::size_t start = 0; start <= relative.size();) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    if (relative.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool IsWithin(const fs::path& path, const fs::path& folder) {
  const auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folderEnd == folder.end();
}

}  // namespace

TFolderBoundary::TFolderBoundary(const fs::path& folder) : root_(fs::weakly_canonical(folder)) {}

bool TFolderBoundary::Contains(const std::string& relative) {
  if (!StaysBelowByText(relative)) return false;
  const std::size_t slash = relative.rfind('/');
  if (slash != std::string::npos && !FolderContains(relative.substr(0, slash))) return false;
  // The file itself may be a link; only then is it worth resolving.
  const fs::path local = root_ / relative;
  std::error_code error;
  return !fs::is_symlink(fs::symlink_status(local, error)) || Resolves(local);
}

bool TFolderBoundary::FolderContains(const std::string& relativeFolder) {
  {
    std::lock_guard lock(mutex_);
    if (const auto known = folders_.find(relativeFolder); known != folders_.end()) return known->second;
  }
  const bool inside = Resolves(root_ / relativeFolder);
  std::lock_guard lock(mutex_);
  folders_.emplace(relativeFolder, inside);
  return inside;
}

bool TFolderBoundary::Resolves(const fs::path& path) const { return IsWithin(fs::weakly_canonical(path), root_); }

}  // namespace orv
