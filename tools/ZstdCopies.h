#pragma once
// The zstd copies of a tree's files, beside their .bz2 files: one frame per
// content, named by the unpacked file's sum under zstd/, listed with its
// size in the side list. Updaters that take them unpack many times faster;
// others never ask for them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/SideList.h"
#include "tools/UpdateList.h"

namespace orv::tools {

// The zstd copy of source (level 19, long-distance matching, a window of
// at most 128 MiB, content size and checksum in the frame, on every core),
// through a temporary file renamed into place; returns its size. Raises
// EInOutError naming the file that cannot be read or written.
std::uintmax_t PackZstdFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Writes the copy of the release file with that sum into the tree out
// unless it lies there already: its name is its content's.
void EnsureZstdCopy(const std::filesystem::path& source, const std::filesystem::path& out, const std::string& sum);

// Lists the copy of every entry in the side list, with its size.
void ListZstdCopies(TSideList& side, const std::filesystem::path& out, const std::vector<TListEntry>& entries);

// Removes the copies of the tree that the side list no longer names.
void RemoveUnlistedZstdCopies(const std::filesystem::path& out, const TSideList& side);

}  // namespace orv::tools
