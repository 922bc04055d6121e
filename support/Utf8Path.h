#pragma once
// Text in this program is UTF-8, file names included. A path made from a
// narrow string reads it in the system's narrow encoding, which on Windows
// is a code page and not UTF-8: every path made from text goes through here.
#include <filesystem>
#include <string>
#include <string_view>

namespace orv {

inline std::filesystem::path Utf8Path(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// The path as UTF-8 text, the other way round.
inline std::string Utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace orv
