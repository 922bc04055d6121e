// The kept copies of fetched lists: one per URL and game folder, read back
// only whole and within the bound the caller sets.
#include "support/RevalidationCache.h"

#include <gtest/gtest.h>

#include "fixtures/TempDir.h"

namespace orv::test {
namespace {

TEST(RevalidationCacheTest, AnEntryIsOnlyItsOwnUrlsAndFolders) {
  TempDir folder;
  const TRevalidationCache cache(folder.path(), "/games/one/");
  const std::string url = "http://patch.example/upd/patch/files.lst.bz2";
  const std::string body("BZh9\0packed\n\r", 13);
  cache.Store(url, {"\"abc\"", "Sat, 12 Dec 2026 10:00:00 GMT", body});

  const auto kept = cache.Load(url, static_cast<std::int64_t>(body.size()));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->etag, "\"abc\"");
  EXPECT_EQ(kept->lastModified, "Sat, 12 Dec 2026 10:00:00 GMT");
  EXPECT_EQ(kept->body, body);

  EXPECT_FALSE(cache.Load(url, static_cast<std::int64_t>(body.size()) - 1)) << "over the bound";
  EXPECT_FALSE(cache.Load("http://mirror.example/upd/patch/files.lst.bz2", 1000)) << "another server";
  EXPECT_FALSE(TRevalidationCache(folder.path(), "/games/two/").Load(url, 1000)) << "another game folder";

  // A body without validators cannot be revalidated: the old copy goes.
  cache.Store(url, {"", "", "new bytes"});
  EXPECT_FALSE(cache.Load(url, 1000));
  cache.Store(url, {"\"abc\"", "", body});
  cache.Forget(url);
  EXPECT_FALSE(cache.Load(url, 1000));
}

}  // namespace
}  // namespace orv::test
