/*
 * Reads what a tree publishes from its packed list: the revision, the entries of the self,
 * files_critical and files_normal sections keyed by path, the updater's own path and the dropped
 * section. A folder without the list yields an empty tree.
 */
#include "tools/PublishedTree.h"

#include "engine/DroppedFiles.h"
#include "support/WholeNumber.h"
#include "tools/UnpackedList.h"

namespace orv::tools {

namespace fs = std::filesystem;

TPublishedTree ReadPublishedTree(const fs::path& out) {
  TPublishedTree tree;
  const fs::path packedList = out / kPackedList;
  if (!fs::exists(packedList)) return tree;
  const TUnpackedList unpacked(packedList);
  tree.revision = ParseWholeNumber(unpacked.List().ReadValue("settings", "Rev"));
  for (const char* section : {"self", "files_critical", "files_normal"}) {
    for (const std::string& line : unpacked.List().ReadSection(section)) {
      const std::optional<TListEntry> entry = TListEntry::Parse(line);
      // Lines that do not parse are skipped, not refused.
      if (!entry) continue;
      // A path given in more than one section keeps the entry read last, in the order self,
      // critical, normal.
      tree.entries[entry->path] = *entry;
      if (section == std::string_view("self")) tree.selfPath = entry->path;
    }
  }
  for (TDroppedFile& file : ReadDroppedFiles(unpacked.List())) tree.dropped[file.path] = std::move(file.sums);
  return tree;
}

}  // namespace orv::tools
