/*
 * Works out the dropped section of a new update list from the tree published before it. Every file
 * the old tree listed gets its listed sum plus the older sums the version store holds, and the old
 * tree's own dropped entries are carried over. Anything the new list names, in any letter case, is
 * left out. The results collect in a map keyed by path, so they come out in path order with each
 * sum at most once per path.
 */
#include "tools/DroppedList.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "engine/ListPath.h"

namespace orv::tools {

namespace {

// The case keys of everything the new list names, its updater file included.
std::set<std::string> NamedKeys(const TUpdateList& list) {
  std::set<std::string> named;
  if (list.self) named.insert(PathCaseKey(list.self->path));
  for (const std::vector<TListEntry>* section : {&list.critical, &list.normal})
    for (const TListEntry& entry : *section) named.insert(PathCaseKey(entry.path));
  return named;
}

// Appends each sum not yet present and keeps first-seen order; the search is linear per sum.
void AddSums(std::vector<std::string>& sums, const std::vector<std::string>& more) {
  for (const std::string& sum : more)
    if (std::find(sums.begin(), sums.end(), sum) == sums.end()) sums.push_back(sum);
}

}  // namespace

std::vector<TDroppedEntry> DroppedFiles(const TPublishedTree& tree, const TVersionStore& versions,
                                        const TUpdateList& list) {
  const std::set<std::string> named = NamedKeys(list);
  std::map<std::string, std::vector<std::string>> dropped;
  for (const auto& [path, entry] : tree.entries) {
    // The earlier updater file is never listed as dropped, even when the new list no longer names
    // it.
    if (path == tree.selfPath || named.contains(PathCaseKey(path))) continue;
    std::vector<std::string>& sums = dropped[path];
    AddSums(sums, {entry.sum});
    AddSums(sums, versions.Versions(path));
  }
  // A path dropped before and named again by the new list leaves the dropped section.
  for (const auto& [path, sums] : tree.dropped)
    if (!named.contains(PathCaseKey(path))) AddSums(dropped[path], sums);
  std::vector<TDroppedEntry> entries;
  for (auto& [path, sums] : dropped) entries.push_back({path, std::move(sums)});
  return entries;
}

}  // namespace orv::tools
