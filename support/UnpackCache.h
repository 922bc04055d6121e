#pragma once
// Remembers the unpacked form of one packed file, so that unpacking the
// very same bytes again (the update list of a pass where nothing changed)
// becomes a copy. One cache file holds the packed bytes, the digest of the
// unpacked ones and the unpacked bytes, so it is never half of one version
// and half of another; it is written whole or not at all.
#include <cstdint>
#include <filesystem>

namespace orv {

class TUnpackCache {
 public:
  // Larger pairs are not remembered.
  static constexpr std::uintmax_t kMaxCachedBytes = std::uintmax_t{64} << 20;

  explicit TUnpackCache(std::filesystem::path cacheFile);

  // Writes the remembered unpacked form of packed to target (replacing it
  // whole) when the cache holds exactly packed's bytes and its unpacked
  // bytes still match their digest; false, with target untouched, otherwise.
  bool Restore(const std::filesystem::path& packed, const std::filesystem::path& target) const noexcept;
  // Remembers unpacked as the unpacked form of packed. Being only a cache,
  // it fails silently.
  void Store(const std::filesystem::path& packed, const std::filesystem::path& unpacked) const noexcept;

 private:
  std::filesystem::path cacheFile_;
};

}  // namespace orv
