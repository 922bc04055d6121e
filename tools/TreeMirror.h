#pragma once
// A served patch tree brought down to a local folder, as players' updaters
// would fetch it, so that it can be checked like a tree on disk.
#include <filesystem>
#include <string>

namespace orv::tools {

class TMirroredTree {
 public:
  // Fetches baseUrl's files.lst.bz2 (and its signature, when served) and
  // the packed file of every entry into a temporary folder. An entry whose
  // path would leave the folder is not fetched; the check then reports its
  // line. Raises Exception when the list itself cannot be fetched.
  explicit TMirroredTree(std::string baseUrl);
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
