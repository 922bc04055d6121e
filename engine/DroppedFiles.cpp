/*
 * Removes files that a list marks as dropped, but only copies the list can vouch for.
 * ReadDroppedFiles turns each line of the dropped section into a path and its known sums.
 * RemoveDroppedFiles skips any path outside the game folder, any path the list still names, and
 * any file whose digest matches none of the sums; otherwise it backs the file up, removes it and
 * prunes folders left empty. A failure marks the entry failed and the pass goes on.
 */
#include "engine/DroppedFiles.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <set>

#include "engine/ListPath.h"
#include "engine/ListSource.h"
#include "engine/LstFile.h"
#include "engine/PassContext.h"
#include "engine/SideList.h"
#include "i18n/Texts.h"
#include "support/Misc.h"
#include "support/md5.h"
#include "support/platform/AnchoredFolder.h"

namespace orv {

namespace {

// Every path the list names, the updater's own file and the list's name included.
std::set<std::string> NamedPaths(const TListFile& list) {
  std::set<std::string> named{PathCaseKey(kListName)};
  for (const char* section : {"self", "files_critical", "files_normal"}) {
    for (const std::string& line : list.ReadSection(section)) {
      const TFieldList fields = SplitFields(line, "|");
      // The path is the third field; a line with fewer fields names nothing.
      if (fields.size() >= 3) named.insert(PathCaseKey(fields[2]));
    }
  }
  return named;
}

bool HoldsOneOf(const platform::TAnchoredFolder& folder, const std::string& relative,
                const std::vector<std::string>& sums) {
  const std::unique_ptr<TFileStream> file = folder.TryOpenOwnFile(relative);
  if (!file) return false;
  const std::string sum = DigestToHex(FileDigest(*file));
  return std::find(sums.begin(), sums.end(), sum) != sums.end();
}

// The folders on the file's way, innermost first, while each is left empty.
void RemoveEmptyFolders(const platform::TAnchoredFolder& folder, const std::string& relative) {
  // For "a/b/c.txt" this tries "a/b", then "a", then stops; the slash > 0 test keeps slash - 1
  // from wrapping around.
  for (std::size_t slash = relative.rfind('/'); slash != std::string::npos && slash > 0;
       slash = relative.rfind('/', slash - 1)) {
    // The first folder that is not empty ends the walk, since the folders outside it cannot be
    // empty either.
    if (!folder.RemoveEmptyFolder(relative.substr(0, slash))) return;
  }
}

}  // namespace

std::vector<TDroppedFile> ReadDroppedFiles(const TListFile& list) {
  std::vector<TDroppedFile> files;
  for (const std::string& line : list.ReadSection(kDroppedSection)) {
    TFieldList fields = SplitFields(line, "|");
    if (fields.size() < 2) continue;
    // The last field is the path; the fields before it are candidate sums.
    TDroppedFile file{fields.back(), {}};
    fields.pop_back();
    // Sums are taken last first, e.g. "s1|s2|path" gives s2 then s1; fields that are not sum text
    // are dropped.
    std::copy_if(fields.rbegin(), fields.rend(), std::back_inserter(file.sums),
                 [](const std::string& field) { return IsSumText(field); });
    if (!file.sums.empty()) files.push_back(std::move(file));
  }
  return files;
}

std::size_t RemoveDroppedFiles(TPassContext& pass, const TListFile& list, const std::vector<TDroppedFile>& files,
                               const std::function<void(const std::string& relative)>& backUp) {
  const std::set<std::string> named = NamedPaths(list);
  const platform::TAnchoredFolder& folder = pass.Folder();
  std::size_t removed = 0;
  for (const TDroppedFile& file : files) {
    pass.Checkpoint();
    const std::optional<std::string> relative = GameFolderPath(file.path);
    // A path the list still names is never removed, whatever its sums say.
    if (!relative || named.contains(PathCaseKey(*relative))) continue;
    try {
      if (!HoldsOneOf(folder, *relative, file.sums)) continue;
    } catch (const EInOutError&) {
      continue;  // a link on the way: what lies behind it is not the game's
    }
    pass.ShowStatus(Tr("Removing {file}", {{"file", file.path}}));
    try {
      // The backup comes first: if it throws, the file stays, and the count rises only after a
      // removal.
      backUp(*relative);
      folder.RemoveFile(*relative);
      ++removed;
      RemoveEmptyFolders(folder, *relative);
    } catch (const EInOutError& error) {
      pass.MarkEntryFailed();
      pass.ReportFailure(error.what());
    }
  }
  return removed;
}

}  // namespace orv
