// The remembered unpacked copy: given back only for the very same packed
// bytes, and only while it is intact.
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/TempDir.h"
#include "support/UnpackCache.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// Flips one byte of a file at offset from its end.
void FlipByteFromEnd(const fs::path& file, std::size_t fromEnd) {
  std::string bytes = ReadFileBytes(file);
  bytes[bytes.size() - fromEnd] ^= 0x20;
  WriteFileBytes(file, bytes);
}

TEST(UnpackCacheTest, GivesBackTheCopyOnlyForTheSamePackedBytesWhileIntact) {
  TempDir dir;
  const fs::path cacheFile = dir / "cache/list.cache";
  const std::string packedBytes = "packed bytes of the list";
  const std::string unpackedBytes = "[settings]\nRev|7\n[/settings]\n";
  std::string asked;  // the packed bytes a pass has in hand
  struct Case {
    const char* name;
    std::function<void()> change;  // done after storing, before restoring
    bool restored;
  };
  const Case cases[] = {
      {"the same packed bytes", [] {}, true},
      {"another packed file of the same size", [&] { asked[asked.size() - 3] ^= 0x20; }, false},
      {"a longer packed file", [&] { asked += "x"; }, false},
      {"a damaged copy", [&] { FlipByteFromEnd(cacheFile, 5); }, false},
      {"no cache at all", [&] { fs::remove(cacheFile); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asked = packedBytes;
    const TUnpackCache cache(cacheFile);
    cache.Store(packedBytes, unpackedBytes);
    c.change();
    const std::optional<std::string> restored = cache.Restore(asked);
    EXPECT_EQ(restored.has_value(), c.restored);
    EXPECT_EQ(restored.value_or("nothing"), c.restored ? unpackedBytes : "nothing");
  }
}

TEST(UnpackCacheTest, CacheThatCannotBeWrittenIsNoError) {
  TempDir dir;
  WriteFileBytes(dir / "file", "a file where the cache folder would be");
  const TUnpackCache cache(dir / "file/list.cache");
  cache.Store("packed", "unpacked");
  EXPECT_FALSE(cache.Restore("packed"));
}

}  // namespace
}  // namespace orv::test
