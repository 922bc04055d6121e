#pragma once
// The last whole body a server sent for a URL, with the validators it came
// with (ETag, Last-Modified), so that the next request for it can ask only
// whether it changed and an answer "304 Not Modified" reuses the bytes. Each
// URL has a file of its own, named by the URL and a scope (the game folder
// it serves), that holds the URL, the validators, the body's digest and the
// body; it is written whole or not at all, and read back only when every
// part of it holds. Validators are thus never sent for another URL than the
// one they came from. The bytes are trusted no more than the server's:
// whoever reuses them judges them as if they had just arrived.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

class TRevalidationCache {
 public:
  struct TEntry {
    std::string etag;
    std::string lastModified;
    std::string body;
  };

  TRevalidationCache(std::filesystem::path folder, std::string_view scope);

  // The entry kept for url, when there is one, it is whole, and its body is
  // at most maxBytes long; nothing otherwise.
  std::optional<TEntry> Load(std::string_view url, std::int64_t maxBytes) const noexcept;
  // Keeps body as url's, with the validators it came with; with neither
  // validator, forgets url instead, as nothing could revalidate it. Being
  // only a cache, it fails silently.
  void Store(std::string_view url, const TEntry& entry) const noexcept;
  // Forgets what is kept for url, so that it is fetched whole next time.
  void Forget(std::string_view url) const noexcept;

 private:
  std::filesystem::path FileOf(std::string_view url) const;

  std::filesystem::path folder_;
  std::string scope_;
};

}  // namespace orv
