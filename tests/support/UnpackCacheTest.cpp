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
  struct Case {
    const char* name;
    std::function<void()> change;  // done after storing, before restoring
    bool restored;
  };
  const Case cases[] = {
      {"the same packed bytes", [] {}, true},
      {"another packed file of the same size", [&] { FlipByteFromEnd(dir / "list.bz2", 3); }, false},
      {"a longer packed file", [&] { WriteFileBytes(dir / "list.bz2", packedBytes + "x"); }, false},
      {"a damaged copy", [&] { FlipByteFromEnd(cacheFile, 5); }, false},
      {"no cache at all", [&] { fs::remove(cacheFile); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "list.bz2", packedBytes);
    WriteFileBytes(dir / "list", unpackedBytes);
    const TUnpackCache cache(cacheFile);
    cache.Store(dir / "list.bz2", dir / "list");
    c.change();
    WriteFileBytes(dir / "target", "old");
    EXPECT_EQ(cache.Restore(dir / "list.bz2", dir / "target"), c.restored);
    EXPECT_EQ(ReadFileBytes(dir / "target"), c.restored ? unpackedBytes : "old");
  }
}

TEST(UnpackCacheTest, CacheThatCannotBeWrittenIsNoError) {
  TempDir dir;
  WriteFileBytes(dir / "list.bz2", "packed");
  WriteFileBytes(dir / "list", "unpacked");
  WriteFileBytes(dir / "file", "a file where the cache folder would be");
  const TUnpackCache cache(dir / "file/list.cache");
  cache.Store(dir / "list.bz2", dir / "list");
  EXPECT_FALSE(cache.Restore(dir / "list.bz2", dir / "target"));
  EXPECT_FALSE(fs::exists(dir / "target"));
}

}  // namespace
}  // namespace orv::test
