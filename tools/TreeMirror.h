#pragma once
// A served patch tree brought down to a local folder, as players' updaters
// would fetch it, so that it can be checked like a tree on disk.
#include <filesystem>
#include <string>

namespace orv::tools {

class TMirroredTree {
 public:
  // Fetches baseUrl's files.lst.bz2 (and its signature, when served), the
  // packed file of every entry, the side list and the deltas it gives for
  // listed files into a temporary folder, none beyond the size listed for
  // it (the list and the side list beyond the updater's bound), so a
  // hostile server cannot fill the disk. An entry whose path would leave
  // the folder is not fetched; the check then reports its line. With a
  // public key (hex), nothing a list names is fetched, and the list is not
  // unpacked, unless its signature passes. Raises Exception when the list
  // itself cannot be fetched.
  explicit TMirroredTree(std::string baseUrl, const std::string& publicKeyHex = "");
  // Removes the folder with all it holds.
  ~TMirroredTree();
  TMirroredTree(const TMirroredTree&) = delete;
  TMirroredTree& operator=(const TMirroredTree&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

bool IsUrl(const std::string& text);

}  // namespace orv::tools
