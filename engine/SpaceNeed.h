#pragma once
// How much free space a queue of downloads needs in the game folder before
// it starts, so a pass that cannot finish is refused before it downloads
// anything.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orv {

// Without a known unpacked size, a packed file is taken to unpack to this
// many times its size: more than most game data packs to, so the estimate
// errs on the safe side.
inline constexpr std::int64_t kUnpackedPerPacked = 4;

// No bzip2 block unpacks to more than about 46 MB (its 900 kB of runs of one
// byte), and none packs to fewer than 16 bytes: no packed file unpacks to
// more than this many times its size.
inline constexpr std::int64_t kMaxUnpackedPerPacked = 3'000'000;

// Where no side list gives a file's exact size, its unpacking stops at the
// larger of these: real game data packs far less tightly than the ratio
// (text and markup reach about 20 times, assets less), and only runs of one
// byte (zero-filled tables, blank images) pack tighter, up to the floor.
// Beyond both, the packed data is taken for a bomb, not a file of the game.
inline constexpr std::int64_t kGameDataPerPacked = 100;
inline constexpr std::int64_t kUnpackFloor = std::int64_t{32} << 20;

// How much a file packed to packed bytes may unpack to with no exact size
// known: kGameDataPerPacked times that, or kUnpackFloor if larger.
std::int64_t GameDataUnpackBound(std::int64_t packed);

// Whether a file packed to packed bytes can unpack to unpacked: no more
// than bzip2 can make of it, and no more than maxUnpacked, beyond which the
// unpacking is refused anyway.
bool PlausibleUnpackedSize(std::int64_t packed, std::int64_t unpacked, std::int64_t maxUnpacked);

struct TQueuedFileSize {
  std::int64_t packed = 0;                  // what the download may take
  std::optional<std::int64_t> unpacked;     // the new version's size, when known
  std::int64_t local = 0;                   // the version it replaces; 0 for none
};

// The bytes the queue needs: what the folder grows by once every file is
// in place, plus the inFlight largest files whose download and unpacked
// copy stand beside the old version at once, plus a copy of every replaced
// file when backups are made.
std::int64_t SpaceNeeded(const std::vector<TQueuedFileSize>& files, std::size_t inFlight, bool backups);

}  // namespace orv
