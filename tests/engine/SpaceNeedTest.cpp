// The free space a queue needs, from the sizes of its files.
#include <gtest/gtest.h>

#include "engine/SpaceNeed.h"

namespace orv::test {
namespace {

// Each case's expected need is the sum of packed and unpacked sizes of the files in flight at
// once, plus room for backups. For example, the shrinking file needs 50 + 60 = 110, and the file
// with no unpacked size needs 10 + 4 × 10 = 50.
TEST(SpaceNeedTest, CountsGrowthTheFilesInFlightAndBackups) {
  // The three numbers of each TQueuedFileSize are, going by the case names, the packed size, the
  // unpacked size (nullopt when unknown) and the size of the file it replaces (0 when new).
  struct Case {
    const char* name;
    std::vector<TQueuedFileSize> files;
    std::size_t inFlight;
    bool backups;
    std::int64_t needed;
  };
  // With one transfer in flight, only the largest file counts: 40 + 80 = 120. Adding backups
  // copies both replaced files, 20 + 80, for 120 + 100 = 220.
  const Case cases[] = {
      // The download and the new version stand beside the old one until it goes.
      {"a file replaced by one of its size", {{50, 100, 100}}, 2, false, 150},
      {"a new file", {{50, 100, 0}}, 2, false, 150},
      {"a file that shrinks", {{50, 60, 100}}, 2, false, 110},
      {"no unpacked size: four times the packed one", {{10, std::nullopt, 0}}, 2, false, 50},
      {"only the largest in flight at once", {{10, 20, 20}, {40, 80, 80}, {5, 10, 10}}, 1, false, 120},
      {"backups copy every replaced file", {{10, 20, 20}, {40, 80, 80}}, 1, true, 220},
  };
  for (const Case& c : cases) {
    // Names the failing case in the message, since every case runs inside one test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpaceNeeded(c.files, c.inFlight, c.backups), c.needed);
  }
}

TEST(SpaceNeedTest, UnpackedSizeIsPlausibleWithinBzip2sReachAndTheBound) {
  // The unpacking bound is 4 GiB (4 << 30 bytes), passed explicitly so the cases do not depend on
  // any default.
  constexpr std::int64_t kBound = std::int64_t{4} << 30;
  struct Case {
    const char* name;
    std::int64_t packed;
    std::int64_t unpacked;
    bool plausible;
  };
  // The first two cases sit exactly on and one byte past bzip2's largest ratio. The next two do
  // the same at the bound. The last has a packed size so large that multiplying it by
  // kMaxUnpackedPerPacked would overflow int64, yet it must still be judged by the bound alone.
  const Case cases[] = {
      {"a run of one byte packed as tightly as bzip2 can", 40, 40 * kMaxUnpackedPerPacked, true},
      {"more than bzip2 can make of it", 40, 40 * kMaxUnpackedPerPacked + 1, false},
      {"at the unpacking bound", 1 << 20, kBound, true},
      {"beyond the unpacking bound", 1 << 20, kBound + 1, false},
      {"a packed size whose bzip2 bound overflows", std::int64_t{1} << 60, kBound, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlausibleUnpackedSize(c.packed, c.unpacked, kBound), c.plausible);
  }
}

}  // namespace
}  // namespace orv::test
