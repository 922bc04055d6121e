#pragma once
// Remembers the unpacked form of one packed file, so that unpacking the
// very same bytes again (the update list of a pass where nothing changed)
// becomes a copy. One cache file holds the packed bytes, the digest of the
// unpacked ones and the unpacked bytes, so it is never half of one version
// and half of another; it is written whole or not at all.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

class TUnpackCache {
 public:
  // Larger pairs are not remembered.
  static constexpr std::uintmax_t kMaxCachedBytes = std::uintmax_t{64} << 20;

  explicit TUnpackCache(std::filesystem::path cacheFile);

  // The remembered unpacked form of packed, when the cache holds exactly
  // these packed bytes and its unpacked bytes still match their digest;
  // nothing otherwise.
  std::optional<std::string> Restore(std::string_view packed) const noexcept;
  // Remembers unpacked as the unpacked form of packed. Being only a cache,
  // it fails silently.
  void Store(std::string_view packed, std::string_view unpacked) const noexcept;

 private:
  std::filesystem::path cacheFile_;
};

}  // namespace orv
