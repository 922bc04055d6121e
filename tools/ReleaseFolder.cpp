/*
 * Walks a release folder and lists its files, refusing anything the updater cannot take before any
 * of it is published. Each entry that is not a plain folder is checked first for its name, and
 * then for being a regular file or a link to one inside the folder's canonical root. The relative
 * paths come back sorted.
 */
#include "tools/ReleaseFolder.h"

#include <algorithm>

#include "tools/ListFieldRules.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

void RequireFileInside(const fs::directory_entry& entry, const fs::path& root, const std::string& relative) {
  // Links are fully resolved. A broken link makes canonical fail, and is refused as leading out.
  if (entry.is_symlink()) {
    std::error_code error;
    const fs::path target = fs::canonical(entry.path(), error);
    if (error || !IsWithinFolder(target, root))
      throw ETreeError("Refused \"" + relative + "\": it is a link that leads out of the release folder");
    if (!fs::is_regular_file(target))
      throw ETreeError("Refused \"" + relative + "\": it is a link to a folder; copy the files instead");
    return;
  }
  if (!entry.is_regular_file())
    throw ETreeError("Refused \"" + relative + "\": it is neither a file nor a folder");
}

}  // namespace

bool IsWithinFolder(const fs::path& path, const fs::path& folder) {
  // Compares whole path components: folder "/a/b" and path "/a/bc/x" differ at "b" against "bc",
  // so the path is not within, although a text prefix would match.
  const auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folderEnd == folder.end();
}

std::vector<std::string> ListReleaseFiles(const fs::path& release) {
  if (!fs::is_directory(release))
    throw ETreeError("The release folder \"" + release.string() + "\" does not exist or is not a folder");
  // A canonical root lets the canonical link targets be compared with it component by component.
  const fs::path root = fs::canonical(release);
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // A link to a folder is not skipped here but reaches RequireFileInside and is refused; the
    // iterator does not enter linked folders.
    if (entry.is_directory() && !entry.is_symlink()) continue;
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    RequireListablePath(relative);
    RequireFileInside(entry, root, relative);
    files.push_back(relative);
  }
  // Sorted by the byte order of the generic "/" strings.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace orv::tools
