/*
 * Measures UTF-8 text. CharacterCount counts the bytes that do not continue a sequence.
 * TextColumns and CutToColumns decode each code point, counting two columns for the wide ranges
 * and one for the rest.
 */
#include "i18n/TextColumns.h"

namespace orv::i18n {

namespace {

bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The code point starting at text[at], and where the next one starts.
char32_t Decode(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  // The lead byte fixes how many continuation bytes follow; a stray continuation byte counts as a
  // character of its own.
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  // "é" is C3 A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
  char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  // Decoding stops at the text's end or at a non-continuation byte, so a broken sequence never
  // reads past the end and at always advances.
  for (int i = 0; i < extra && at < text.size() && Continues(text[at]); ++i)
    code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  return code;
}

// Hangul, CJK, Hiragana to Yi, compatibility ideographs, full-width forms.
bool Wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text)
    if (!Continues(c)) ++count;
  return count;
}

std::size_t TextColumns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) columns += Wide(Decode(text, at)) ? 2 : 1;
  return columns;
}

std::string CutToColumns(std::string_view text, std::size_t columns) {
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = at;
    const std::size_t width = Wide(Decode(text, next)) ? 2 : 1;
    // A character that does not fit is left out: "日本" cut to 3 columns gives "日".
    if (used + width > columns) break;
    used += width;
    at = next;
  }
  return std::string(text.substr(0, at));
}

}  // namespace orv::i18n
