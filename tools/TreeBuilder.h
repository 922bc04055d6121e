#pragma once
// Publishes a release folder as the patch tree the updater reads.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/ListSignature.h"
#include "tools/DeltaMaker.h"
#include "tools/PublishedTree.h"
#include "tools/UpdateList.h"

namespace orv::tools {

struct TBuildOptions {
  std::filesystem::path release;
  std::filesystem::path out;
  // Release paths ("/" between folders) matching one of these go to
  // files_critical, checked on every pass; the others to files_normal.
  std::vector<std::string> criticalPatterns;
  // The updater's own file at the top of the release; empty for none.
  std::string selfName;
  std::vector<THostEntry> hosts;
  // Default: 1 when there are hosts entries, else 0.
  std::optional<std::int32_t> modHosts;
  // Default: one more than the tree's current revision, or 1.
  std::optional<std::int32_t> revision;
  bool writePlainList = false;
  // The secret key file that signs the list; empty: the list is not signed.
  std::filesystem::path secretKeyFile;
  // The release channel whose tree out is (its lists are signed for it);
  // empty for the root's.
  std::string channel;
  TDeltaSettings deltas;
  // Whether every listed file also gets its zstd copy.
  bool zstd = true;
  // Leave the files dropped since earlier releases out of the list, so
  // that updaters keep them.
  bool keepDropped = false;
};

struct TBuildReport {
  std::int32_t revision = 0;
  std::size_t files = 0;              // entries listed, the updater's own file included
  std::vector<std::string> packed;    // release paths packed by this build
  TDeltaReport deltas;
  std::size_t zstd = 0;  // zstd copies the side list names
  std::size_t dropped = 0;  // files listed as dropped, for updaters to remove
};

// Writes a packed list (or any signed file) and, with a key, its signature
// as that kind of file of that channel; without one, an old signature is
// removed, since it would describe an older list.
void WriteSigned(const std::filesystem::path& file, const std::string& packed, const std::string& secretKey,
                 TSignedKind kind, const std::string& channel);

// Refuses a release the updater cannot take before anything is written;
// then packs what is new or changed (a file whose sum the tree's current
// list already gives, with its packed file in place, is not packed again),
// keeping the versions it replaces to make deltas from, makes the deltas
// and the side list, and writes the list last, each file through a
// temporary file and rename; deltas and kept versions no longer needed go
// after that.
// Raises ETreeError or EInOutError with a message that names the cause.
TBuildReport BuildTree(const TBuildOptions& options);

}  // namespace orv::tools
