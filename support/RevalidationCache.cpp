/*
 * Keeps one file per URL and scope under folder_, named by the MD5 of the scope, a newline and the
 * URL. The file is six header lines (format, URL, ETag, Last-Modified, body size, body digest),
 * then the body. Store writes it through a file replacement committed last, and Load accepts it
 * only when every line, the size and the digest agree. All three entry points catch exceptions and
 * report nothing.
 */
#include "support/RevalidationCache.h"

#include <algorithm>
#include <fstream>
#include <utility>

#include "support/WholeNumber.h"
#include "support/md5.h"
#include "support/platform/ReplaceFile.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFormatLine = "orv revalidation cache 1";
// The header lines beyond the URL: format, validators, size and digest.
constexpr std::uintmax_t kLongestHeader = 1024;

bool OneLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

}  // namespace

TRevalidationCache::TRevalidationCache(fs::path folder, std::string_view scope)
    : folder_(std::move(folder)), scope_(scope) {}

fs::path TRevalidationCache::FileOf(std::string_view url) const {
  TMD5Context context;
  context.Update(scope_.data(), scope_.size());
  context.Update("\n", 1);
  context.Update(url.data(), url.size());
  return folder_ / ("fetched-" + DigestToHex(context.Finish()) + ".cache");
}

std::optional<TRevalidationCache::TEntry> TRevalidationCache::Load(std::string_view url,
                                                                   std::int64_t maxBytes) const noexcept {
  try {
    const fs::path file = FileOf(url);
    std::error_code error;
    const std::uintmax_t fileSize = fs::file_size(file, error);
    // A file longer than maxBytes plus the URL and kLongestHeader is refused unread; a negative
    // maxBytes refuses every entry.
    if (error || maxBytes < 0 || fileSize > static_cast<std::uintmax_t>(maxBytes) + url.size() + kLongestHeader)
      return std::nullopt;
    std::ifstream cache(file, std::ios::binary);
    std::string format, keptUrl, size, digest;
    TEntry entry;
    // The stored URL must equal the one asked for, so a digest clash between names never hands one
    // URL another's validators; an entry with neither validator is refused, as Store never keeps
    // one.
    if (!std::getline(cache, format) || !std::getline(cache, keptUrl) || !std::getline(cache, entry.etag) ||
        !std::getline(cache, entry.lastModified) || !std::getline(cache, size) || !std::getline(cache, digest) ||
        format != kFormatLine || keptUrl != url || (entry.etag.empty() && entry.lastModified.empty()))
      return std::nullopt;
    const std::optional<std::int64_t> bodySize = ParseByteCount(size);
    if (!bodySize || *bodySize > maxBytes) return std::nullopt;
    entry.body.resize(static_cast<std::size_t>(*bodySize));
    // The body must fill exactly the stated size, with nothing after it, and hash to the stored
    // digest.
    if (!cache.read(entry.body.data(), static_cast<std::streamsize>(entry.body.size())) ||
        cache.peek() != std::char_traits<char>::eof() || HexDigestOf(entry.body) != digest)
      return std::nullopt;
    return entry;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void TRevalidationCache::Store(std::string_view url, const TEntry& entry) const noexcept {
  try {
    // A line break in the URL or a validator would shift the header lines, so such an entry is
    // forgotten rather than stored.
    if ((entry.etag.empty() && entry.lastModified.empty()) || !OneLine(url) || !OneLine(entry.etag) ||
        !OneLine(entry.lastModified)) {
      Forget(url);
      return;
    }
    fs::create_directories(folder_);
    platform::TFileReplacement cache(FileOf(url));
    cache.Write(std::string(kFormatLine) + "\n" + std::string(url) + "\n" + entry.etag + "\n" + entry.lastModified +
                "\n" + std::to_string(entry.body.size()) + "\n" + HexDigestOf(entry.body) + "\n");
    cache.Write(entry.body);
    // Commit comes last, so a failing Write throws before it and ends in the empty catch.
    cache.Commit();
  } catch (const std::exception&) {
  }
}

void TRevalidationCache::Forget(std::string_view url) const noexcept {
  try {
    std::error_code ignored;
    fs::remove(FileOf(url), ignored);
  } catch (const std::exception&) {
  }
}

}  // namespace orv
