#pragma once
// Makes the binary deltas of a build and the side list that names them,
// from the versions the tree has kept.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/SideList.h"
#include "tools/UpdateList.h"
#include "tools/VersionStore.h"

namespace orv::tools {

struct TDeltaSettings {
  // How many earlier versions of each file get a delta to the new one; 0
  // for none (the side list still gives the files' sizes).
  std::size_t versions = 3;
  // zstd's compression level for deltas.
  int level = 9;
};

struct TDeltaReport {
  std::size_t made = 0;     // deltas made by this build
  std::size_t listed = 0;   // deltas the side list names
};

// The side list of the listed files (read from the release folder) with
// revision: their unpacked sizes, and a delta from each recorded earlier
// version to the new one, made where missing and kept only when smaller
// than the packed file. Deltas are written under out before the side list
// names them.
TSideList MakeSideList(const std::filesystem::path& release, const std::filesystem::path& out, std::int32_t revision,
                       const std::vector<TListEntry>& entries, TVersionStore& versions, const TDeltaSettings& settings,
                       TDeltaReport& report);

// Removes the deltas of the tree that the side list no longer names.
void RemoveUnlistedDeltas(const std::filesystem::path& out, const TSideList& side);

}  // namespace orv::tools
