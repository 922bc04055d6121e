#include "support/WindowsNames.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace orv {

namespace {

constexpr std::string_view kBlanksAndDots = " .";

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The port number of COMn and LPTn: a digit, or ¹ ² ³ (Windows reads them as
// digits there).
bool IsPortNumber(std::string_view text) {
  return (text.size() == 1 && text[0] >= '0' && text[0] <= '9') || text == "\xC2\xB9" || text == "\xC2\xB2" ||
         text == "\xC2\xB3";
}

bool IsDeviceName(std::string_view name) {
  // Windows drops trailing blanks and dots, then takes the part before the
  // first dot, blanks at its end dropped too ("CON .txt" is CON).
  name = name.substr(0, name.find_last_not_of(kBlanksAndDots) + 1);
  std::string_view base = name.substr(0, name.find('.'));
  base = base.substr(0, base.find_last_not_of(' ') + 1);
  const std::string upper = AsciiUpper(base);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (upper == device) return true;
  }
  return upper.size() > 3 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         IsPortNumber(std::string_view(upper).substr(3));
}

// One character of UTF-8 text: its code point and its length in bytes; a
// byte that starts no valid character counts as itself, one byte long.
std::pair<std::uint32_t, std::size_t> NextCharacter(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  const std::size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  if (length == 1 || text.size() < length) return {lead, 1};
  std::uint32_t point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {lead, 1};
    point = (point << 6) | (byte(i) & 0x3F);
  }
  return {point, length};
}

void AppendUtf8(std::string& text, std::uint32_t point) {
  if (point < 0x80) {
    text += static_cast<char>(point);
  } else if (point < 0x800) {
    text += static_cast<char>(0xC0 | (point >> 6));
    text += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (point >> 12));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// The capital of a small letter of the Latin, Greek and Cyrillic alphabets;
// any other character as it is.
std::uint32_t Capital(std::uint32_t c) {
  const auto inPairs = [&](std::uint32_t first, std::uint32_t last) {  // capital, small, capital, small...
    return c >= first && c <= last && (c - first) % 2 == 1;
  };
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (inPairs(0x100, 0x12F) || inPairs(0x132, 0x137) || inPairs(0x139, 0x148) || inPairs(0x14A, 0x177) ||
      inPairs(0x179, 0x17E))
    return c - 1;
  if (c >= 0x3B1 && c <= 0x3C9) return c - 0x20;  // final sigma too
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

}  // namespace

std::string WindowsNameFault(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return "an empty, \".\" or \"..\" name";
  const auto control = std::find_if(name.begin(), name.end(), [](unsigned char c) { return c < 0x20; });
  if (control != name.end()) return "a control character";
  const std::size_t special = name.find_first_of("\\/:*?\"<>|");
  if (special != std::string_view::npos) return std::string("the character \"") + name[special] + "\"";
  if (kBlanksAndDots.find(name.back()) != std::string_view::npos) return "a trailing dot or blank";
  if (IsDeviceName(name)) return "a device's name";
  return {};
}

std::string WindowsNameKey(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  while (!name.empty()) {
    const auto [point, length] = NextCharacter(name);
    const std::uint32_t capital = length == 1 && point >= 0x80 ? point : Capital(point);
    if (capital == point) {
      key.append(name.substr(0, length));
    } else {
      AppendUtf8(key, capital);
    }
    name.remove_prefix(length);
  }
  return key;
}

}  // namespace orv
