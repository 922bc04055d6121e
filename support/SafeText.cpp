#include "support/SafeText.h"

#include <cstdio>

#include "i18n/Texts.h"

namespace orv {

namespace {

struct Character {
  std::size_t length = 1;  // bytes
  char32_t code = 0;
  bool valid = false;  // false: one byte that starts no valid UTF-8 sequence
};

// The character at the start of text (which is not empty). A stray
// continuation byte, a cut or overlong sequence, a surrogate or anything
// beyond U+10FFFF is no character: its first byte stands alone.
Character CharacterAt(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead, true};
  Character c;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    c = {2, static_cast<char32_t>(lead & 0x1F), true}, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    c = {3, static_cast<char32_t>(lead & 0x0F), true}, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    c = {4, static_cast<char32_t>(lead & 0x07), true}, smallest = 0x10000;
  } else {
    return {};
  }
  if (text.size() < c.length) return {};
  for (std::size_t i = 1; i < c.length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    c.code = (c.code << 6) | (byte(i) & 0x3F);
  }
  if (c.code < smallest || c.code > 0x10FFFF || (c.code >= 0xD800 && c.code <= 0xDFFF)) return {};
  return c;
}

// Characters that reorder the text shown after them.
bool IsDirectionControl(char32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

void AppendHex(std::string& out, const char* format, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, value);
  out += buffer;
}

void AppendBytesEscaped(std::string& out, std::string_view bytes) {
  for (const char b : bytes) AppendHex(out, "\\x%02X", static_cast<unsigned char>(b));
}

// bytes: the character c's own bytes.
void AppendCharacter(std::string& out, std::string_view bytes, const Character& c) {
  if (!c.valid || c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F)) {
    if (c.code == '\t') return void(out += "\\t");
    if (c.code == '\n') return void(out += "\\n");
    if (c.code == '\r') return void(out += "\\r");
    return AppendBytesEscaped(out, bytes);
  }
  if (IsDirectionControl(c.code)) return AppendHex(out, "\\u{%04X}", static_cast<unsigned>(c.code));
  out.append(bytes);
}

}  // namespace

namespace {

// Appends the characters of value that fit in maxLength bytes, escaped.
void AppendEscaped(std::string& out, std::string_view value, std::size_t maxLength) {
  for (std::size_t at = 0; at < value.size();) {
    const Character c = CharacterAt(value.substr(at));
    if (at + c.length > maxLength) return;
    AppendCharacter(out, value.substr(at, c.length), c);
    at += c.length;
  }
}

}  // namespace

std::string QuotedForMessage(std::string_view value, std::size_t maxLength) {
  std::string out = "\"";
  AppendEscaped(out, value, maxLength);
  if (value.size() <= maxLength) return out + "\"";
  return out + "\xE2\x80\xA6\" " + Tr("({size} bytes)", {{"size", std::to_string(value.size())}});
}

std::string EscapedForTerminal(std::string_view text) {
  std::string out;
  AppendEscaped(out, text, text.size());
  return out;
}

}  // namespace orv
