#include "support/UnpackCache.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/md5.h"
#include "support/platform/ReplaceFile.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFormatLine = "orv unpack cache 1";
constexpr std::size_t kChunk = 1 << 16;

// Reads up to count bytes; the number read.
std::size_t ReadChunk(std::ifstream& in, std::vector<char>& buffer, std::size_t count) {
  buffer.resize(count);
  in.read(buffer.data(), static_cast<std::streamsize>(count));
  return static_cast<std::size_t>(in.gcount());
}

bool SameBytesAhead(std::ifstream& cache, const fs::path& packed, std::uintmax_t size) {
  std::ifstream in(packed, std::ios::binary);
  std::vector<char> expected, held;
  for (std::uintmax_t left = size; left > 0;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uintmax_t>(left, kChunk));
    if (ReadChunk(in, expected, count) != count || ReadChunk(cache, held, count) != count || expected != held)
      return false;
    left -= count;
  }
  return true;
}

void CopyAll(std::ifstream& from, platform::TFileReplacement& to, TMD5Context* digest) {
  std::vector<char> buffer;
  for (std::size_t count; (count = ReadChunk(from, buffer, kChunk)) > 0;) {
    to.Write({buffer.data(), count});
    if (digest) digest->Update(buffer.data(), count);
  }
}

}  // namespace

TUnpackCache::TUnpackCache(fs::path cacheFile) : cacheFile_(std::move(cacheFile)) {}

bool TUnpackCache::Restore(const fs::path& packed, const fs::path& target) const noexcept {
  try {
    const std::uintmax_t packedSize = fs::file_size(packed);
    std::ifstream cache(cacheFile_, std::ios::binary);
    std::string format, size, digest;
    if (!std::getline(cache, format) || !std::getline(cache, size) || !std::getline(cache, digest) ||
        format != kFormatLine || size != std::to_string(packedSize) || !SameBytesAhead(cache, packed, packedSize))
      return false;
    platform::TFileReplacement unpacked(target);
    TMD5Context context;
    CopyAll(cache, unpacked, &context);
    if (DigestToHex(context.Finish()) != digest) return false;
    unpacked.Commit();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TUnpackCache::Store(const fs::path& packed, const fs::path& unpacked) const noexcept {
  try {
    const std::uintmax_t packedSize = fs::file_size(packed);
    if (packedSize + fs::file_size(unpacked) > kMaxCachedBytes) return;
    fs::create_directories(cacheFile_.parent_path());
    platform::TFileReplacement cache(cacheFile_);
    cache.Write(std::string(kFormatLine) + "\n" + std::to_string(packedSize) + "\n" +
                DigestToHex(FileDigest(unpacked)) + "\n");
    std::ifstream packedIn(packed, std::ios::binary);
    CopyAll(packedIn, cache, nullptr);
    std::ifstream unpackedIn(unpacked, std::ios::binary);
    CopyAll(unpackedIn, cache, nullptr);
    cache.Commit();
  } catch (const std::exception&) {
  }
}

}  // namespace orv
