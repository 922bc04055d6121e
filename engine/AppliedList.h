#pragma once
// The files of the list a pass last applied in full to a game folder, with
// the release channel it came from, kept in the user's cache folder: a pass
// on another channel learns from it which files the folder was given that
// its own list does not name. Being a cache it may go at any time; then
// nothing is known to remove.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/DroppedFiles.h"

namespace orv {

class TListFile;

class TAppliedList {
 public:
  // Empty cacheFolder: nothing is kept or known.
  TAppliedList(const std::string& cacheFolder, const std::string& gameFolder);

  // The files the kept list names, each with the sum it had there, when it
  // came from a channel other than this one; none when it came from this
  // one, or when no whole kept list is at hand.
  std::vector<TDroppedFile> FilesOfOtherChannel(const std::string& channel) const;
  // Keeps the files list names as applied on channel. Being only a cache,
  // it fails silently.
  void Keep(const std::string& channel, const TListFile& list) const noexcept;

 private:
  std::filesystem::path file_;
};

}  // namespace orv
