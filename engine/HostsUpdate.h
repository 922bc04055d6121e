#pragma once
// The list's host mappings added to the hosts file, which is replaced whole
// once the new text is complete (rewritten in place when mounted on its own).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/PackedList.h"
#include "support/platform/ReplaceFile.h"

namespace orv {

class TPassContext;

// Where the player may not change the system's hosts file, Windows asks for
// administrator rights for one step that changes it (HostsStep.h); when
// that is refused or fails, the pass goes on and reports what was not done.
// list: the packed list the entries were read from, which that step
// verifies again.
void UpdateHostsFile(TPassContext& pass, const std::vector<std::string>& entries, const TPackedList& list);

// What the pass and its elevated step share:
// the hosts file's new lines with the entries added, nothing when all are in
// place; raises, naming the entry, when an entry is not valid.
std::optional<std::vector<std::string>> PatchedHostsLines(const std::filesystem::path& file,
                                                          const std::vector<std::string>& entries);
// The file opened for replacement; raises EInOutError when this user may not
// change it.
std::unique_ptr<platform::TFileReplacement> OpenHostsReplacement(const std::filesystem::path& file);
void WriteHostsLines(platform::TFileReplacement& replacement, const std::vector<std::string>& lines);

}  // namespace orv
