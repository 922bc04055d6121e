/*
 * Keeps the updater's working folder pruned through one anchored game-folder handle: the
 * constructor replaces any non-folder at the name, makes the folder, holds it open and prunes it
 * to partial downloads, and the destructor prunes again and drops the folder once empty. Every
 * pruning runs through RemoveAllBut, which takes a keep predicate and returns the partial download
 * keys among the names it kept. Those keys seed held_, which is read and written only under
 * heldMutex_.
 */
#include "engine/WorkFolder.h"

#include "engine/PartialDownload.h"
#include "support/Misc.h"

namespace orv {

bool TWorkFolder::Holds(std::string_view relative) {
  // With no '/', find gives npos and substr keeps the whole text, so ".Updater-Work" and
  // ".updater-work/x" both match.
  const std::string_view first = relative.substr(0, relative.find('/'));
  return SameTextIgnoringCase(first, kName);
}

TWorkFolder::TWorkFolder(const platform::TAnchoredFolder& folder) : folder_(folder) {
  const std::string name(kName);
  // A file or link standing at the name is removed before the folder is made in its place.
  if (folder_.KindOf(name) != platform::TEntryKind::Folder) folder_.RemoveTree(name);
  folder_.MakeFolders(name);
  // Every working file is reached from this handle, with no walk.
  folder_.KeepOpen(name);
  held_ = RemoveAllButPartials();
}

TWorkFolder::~TWorkFolder() {
  // Nothing may escape a destructor, so filesystem errors are swallowed here.
  try {
    RemoveAllButPartials();
    const std::string name(kName);
    if (folder_.ListNames(name).empty()) folder_.RemoveTree(name);
  } catch (const std::exception&) {
    // emptied by the next pass
  }
}

void TWorkFolder::KeepPartials(const std::set<std::string>& keys) {
  // Names without a key, such as working files, always stay; only partial downloads whose key is
  // not listed go.
  std::set<std::string> kept = RemoveAllBut([&](const std::string& name) {
    const std::optional<std::string> key = TPartialDownload::KeyOf(name);
    return !key || keys.contains(*key);
  });
  const std::lock_guard lock(heldMutex_);
  held_ = std::move(kept);
}

bool TWorkFolder::MayHold(const std::string& key) const {
  const std::lock_guard lock(heldMutex_);
  return held_.contains(key);
}

void TWorkFolder::NoteHeld(const std::string& key) {
  const std::lock_guard lock(heldMutex_);
  held_.insert(key);
}

std::string TWorkFolder::PathOf(std::string_view name) { return std::string(kName) + "/" + std::string(name); }

std::set<std::string> TWorkFolder::HeldPartials() const {
  std::set<std::string> held;
  for (const std::string& name : folder_.ListNames(std::string(kName))) {
    if (TPartialDownload::IsData(name)) held.insert(*TPartialDownload::KeyOf(name));
  }
  return held;
}

std::set<std::string> TWorkFolder::RemoveAllButPartials() const {
  // A note of a source without its data is of no use; a link, a folder or
  // a file with other names at either name is no data of ours.
  const std::string folder(kName);
  const auto own = [&](const std::string& name) { return folder_.TryOpenOwnFile(folder + "/" + name) != nullptr; };
  // First sweep: drops data entries that do not open as our own file.
  RemoveAllBut([&](const std::string& name) { return !TPartialDownload::IsData(name) || own(name); });
  const std::set<std::string> held = HeldPartials();
  // Second sweep: a note stays only if its key's data survived the first sweep.
  return RemoveAllBut([&](const std::string& name) {
    const std::optional<std::string> key = TPartialDownload::KeyOf(name);
    return key && held.contains(*key) && own(name);
  });
}

template <typename Keep>
std::set<std::string> TWorkFolder::RemoveAllBut(Keep keep) const {
  // A set, since a key's data and note both yield the same key once.
  std::set<std::string> keys;
  for (const std::string& name : folder_.ListNames(std::string(kName))) {
    if (!keep(name)) {
      folder_.RemoveTree(PathOf(name));
    } else if (const std::optional<std::string> key = TPartialDownload::KeyOf(name)) {
      keys.insert(*key);
    }
  }
  return keys;
}

// Pre-increment makes the first name of a pass, for suffix ".bz2", ".updater-work/1.bz2".
std::string TWorkFolder::NewName(std::string_view suffix) { return PathOf(std::to_string(++sequence_) + std::string(suffix)); }

}  // namespace orv
