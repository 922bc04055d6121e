#pragma once
// Files a release no longer has: the list's section of them, each line a
// list path and the sums the file had in earlier releases
// ("path|sum|sum..."), and their removal from the game folder where a file
// still holds one of those sums, so that a file the player changed, or one
// the updater never put there, stays.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orv {

class TListFile;
class TPassContext;

// No earlier updater asks for this section, so they pass over it.
inline constexpr const char* kDroppedSection = "files_dropped";

struct TDroppedFile {
  std::string path;  // as the list gives it, backslashes between folders
  std::vector<std::string> sums;
};

// The section's files. A line without a path and a sum is passed over, and
// so is a field that is no sum.
std::vector<TDroppedFile> ReadDroppedFiles(const TListFile& list);

// Removes each file that holds one of its sums, then every folder on its
// way that this leaves empty. A file stays when list names it (in any case
// of letters: Windows takes such names for one file), when it is the
// updater's own, when its path would lead out of the game folder or into
// the working folder, when a link stands at it or on its way, and when it
// is no regular file of this user's with one name. backUp runs before a
// file goes. A file that cannot be removed is reported and marks the pass
// failed. Returns how many files went.
std::size_t RemoveDroppedFiles(TPassContext& pass, const TListFile& list, const std::vector<TDroppedFile>& files,
                               const std::function<void(const std::string& relative)>& backUp);

}  // namespace orv
