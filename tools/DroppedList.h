#pragma once
// The files a build lists as dropped, for updaters to remove where players
// still have them as a release put them there.
#include <vector>

#include "tools/PublishedTree.h"
#include "tools/UpdateList.h"
#include "tools/VersionStore.h"

namespace orv::tools {

// The files the tree listed before that list does not name, each with the
// sum it listed and the earlier ones versions records (read before this
// build records its own), and the files the tree's list gave as dropped
// that list does not name again, with their sums. A path list names in
// another case of letters is not dropped, since Windows takes both for one
// file; nor is the tree's earlier updater file, which players may be
// running. In list path order.
std::vector<TDroppedEntry> DroppedFiles(const TPublishedTree& tree, const TVersionStore& versions,
                                        const TUpdateList& list);

}  // namespace orv::tools
