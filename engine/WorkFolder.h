#pragma once
// The updater's own working folder inside the game folder: downloads,
// unpackings in progress, the updater's new version. Its name is one no
// update list entry may take, and every pass starts by emptying it and ends
// by removing it, so whatever a killed or interrupted pass left there is gone
// the next time, and no list file is ever mistaken for a working file.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/platform/AnchoredFolder.h"

namespace orv {

class TWorkFolder {
 public:
  static constexpr std::string_view kName = ".updater-work";

  // Whether a game-folder path ("/"-separated) lies in the working folder,
  // letter case aside (Windows does not tell case apart).
  static bool Holds(std::string_view relative);

  // Empties the folder (a link standing at its name goes itself), then
  // makes it anew.
  explicit TWorkFolder(const platform::TAnchoredFolder& folder);
  // Removes the folder with all it holds.
  ~TWorkFolder();
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;

  // A name for a new working file, unique within the pass: the folder's
  // name, "/", a sequence number and the suffix.
  std::string NewName(std::string_view suffix);

 private:
  const platform::TAnchoredFolder& folder_;
  std::uint64_t sequence_ = 0;
};

}  // namespace orv
