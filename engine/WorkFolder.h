#pragma once
// The updater's own working folder inside the game folder: downloads,
// unpackings in progress, the updater's new version. Its name is one no
// update list entry may take. Every pass starts by emptying it of all but
// partial downloads (see TPartialDownload), keeps of those only what its
// list still asks for, and ends by removing all else, so whatever a killed
// or interrupted pass left there is gone the next time, a download cut off
// goes on where it stopped, and no list file is ever mistaken for a working
// file.
#include <cstdint>
#include <mutex>
#include <set>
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

  // Empties the folder of all but partial downloads (a link or file
  // standing at its name goes itself), making it where it is missing, and
  // holds it open for the pass.
  explicit TWorkFolder(const platform::TAnchoredFolder& folder);
  // Removes all but partial downloads, and the folder when nothing stays.
  ~TWorkFolder();
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;

  // The keys (TPartialDownload::KeyFor) of the partial downloads held.
  std::set<std::string> HeldPartials() const;
  // Removes the partial downloads whose key (TPartialDownload::KeyFor) is
  // not among these.
  void KeepPartials(const std::set<std::string>& keys);

  // Whether files of the partial download with this key may stand in the
  // folder: those kept when the pass began and those noted since. One that
  // may not needs no look and no removal.
  bool MayHold(const std::string& key) const;
  // Files of the partial download with this key are about to be written.
  void NoteHeld(const std::string& key);

  const platform::TAnchoredFolder& Folder() const { return folder_; }
  // The path in the game folder of a name in this folder.
  static std::string PathOf(std::string_view name);

  // A name for a new working file, unique within the pass: the folder's
  // name, "/", a sequence number and the suffix.
  std::string NewName(std::string_view suffix);

 private:
  // Removes every entry of the folder but partial data and the notes of
  // its source; the keys of those kept.
  std::set<std::string> RemoveAllButPartials() const;
  // Removes every entry of the folder but those whose name keep accepts;
  // the partial download keys among the names kept.
  template <typename Keep>
  std::set<std::string> RemoveAllBut(Keep keep) const;

  const platform::TAnchoredFolder& folder_;
  std::uint64_t sequence_ = 0;
  mutable std::mutex heldMutex_;
  std::set<std::string> held_;  // the keys MayHold accepts
};

}  // namespace orv
