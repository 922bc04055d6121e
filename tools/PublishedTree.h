#pragma once
// What a tree publishes now, as the next build starts from it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/UpdateList.h"

namespace orv::tools {

inline constexpr const char* kPackedList = "files.lst.bz2";

struct TPublishedTree {
  std::optional<std::int32_t> revision;
  std::map<std::string, TListEntry> entries;  // by list path, the updater's own file included
  std::string selfPath;                       // the updater's own file; empty for none
  // The files its list gives as dropped, with their sums, by list path.
  std::map<std::string, std::vector<std::string>> dropped;
};

// The tree in folder; nothing when it holds no list yet.
TPublishedTree ReadPublishedTree(const std::filesystem::path& folder);

}  // namespace orv::tools
