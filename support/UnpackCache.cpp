/*
 * Keeps one packed input and its unpacked result in a single file: three text lines (format,
 * packed size, hex digest of the unpacked bytes), then the packed bytes, then the unpacked bytes.
 * Restore accepts the file only when every line, the packed bytes and the digest match, and Store
 * writes all three parts before committing. Both swallow any exception, so a cache failure only
 * costs a fresh unpack.
 */
#include "support/UnpackCache.h"

#include <fstream>
#include <utility>

#include "support/md5.h"
#include "support/platform/ReplaceFile.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFormatLine = "orv unpack cache 1";

}  // namespace

TUnpackCache::TUnpackCache(fs::path cacheFile) : cacheFile_(std::move(cacheFile)) {}

std::optional<std::string> TUnpackCache::Restore(std::string_view packed) const noexcept {
  try {
    std::error_code error;
    const std::uintmax_t cacheSize = fs::file_size(cacheFile_, error);
    // A file larger than the biggest pair Store writes, plus room for the three header lines,
    // cannot be one it wrote, so it is not read.
    if (error || cacheSize > kMaxCachedBytes + 256) return std::nullopt;
    std::ifstream cache(cacheFile_, std::ios::binary);
    std::string format, size, digest;
    if (!std::getline(cache, format) || !std::getline(cache, size) || !std::getline(cache, digest) ||
        format != kFormatLine || size != std::to_string(packed.size()))
      return std::nullopt;
    std::string held(packed.size(), '\0');
    if (!cache.read(held.data(), static_cast<std::streamsize>(held.size())) || held != packed) return std::nullopt;
    // The unpacked bytes are whatever follows the packed ones up to the end of the file.
    std::string unpacked((std::istreambuf_iterator<char>(cache)), std::istreambuf_iterator<char>());
    if (HexDigestOf(unpacked) != digest) return std::nullopt;
    return unpacked;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void TUnpackCache::Store(std::string_view packed, std::string_view unpacked) const noexcept {
  try {
    if (packed.size() + unpacked.size() > kMaxCachedBytes) return;
    fs::create_directories(cacheFile_.parent_path());
    platform::TFileReplacement cache(cacheFile_);
    cache.Write(std::string(kFormatLine) + "\n" + std::to_string(packed.size()) + "\n" + HexDigestOf(unpacked) + "\n");
    cache.Write(packed);
    cache.Write(unpacked);
    cache.Commit();
  } catch (const std::exception&) {
  }
}

}  // namespace orv
