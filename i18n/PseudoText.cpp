/*
 * Makes a pseudo-translation. Each ASCII letter outside braces becomes an accented look-alike from
 * Accented's tables. The result is wrapped in square brackets and padded with '~' until it has at
 * least 1.4 times as many code points as the English.
 */
#include "i18n/PseudoText.h"

#include <cmath>

#include "i18n/TextColumns.h"

namespace orv::i18n {

namespace {

// An accented look-alike of each ASCII letter, in UTF-8.
const char* Accented(char c) {
  static constexpr const char* kLower[] = {"á", "ƀ", "ç", "đ", "é", "ƒ", "ĝ", "ĥ", "í", "ĵ", "ķ", "ĺ", "ɱ",
                                           "ñ", "ö", "þ", "ǫ", "ŕ", "š", "ţ", "ü", "ṽ", "ŵ", "ẋ", "ý", "ž"};
  static constexpr const char* kUpper[] = {"Å", "Ɓ", "Ç", "Đ", "É", "Ƒ", "Ĝ", "Ĥ", "Í", "Ĵ", "Ķ", "Ĺ", "Ṁ",
                                           "Ñ", "Ö", "Þ", "Ǫ", "Ŕ", "Š", "Ţ", "Û", "Ṽ", "Ŵ", "Ẋ", "Ý", "Ž"};
  if (c >= 'a' && c <= 'z') return kLower[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kUpper[c - 'A'];
  return nullptr;
}

}  // namespace

std::string PseudoText(std::string_view english) {
  // An empty text stays empty, with no brackets.
  if (english.empty()) return "";
  std::string pseudo = "[";
  bool inPlaceholder = false;
  for (const char c : english) {
    // Text from '{' through the next '}' is copied unchanged, braces included, so FillPlaceholders
    // still finds the name.
    if (c == '{') inPlaceholder = true;
    const char* accented = inPlaceholder ? nullptr : Accented(c);
    pseudo += accented != nullptr ? std::string(accented) : std::string(1, c);
    if (c == '}') inPlaceholder = false;
  }
  // Brackets and padding together make the text at least 40 % longer.
  const auto wanted = static_cast<std::size_t>(std::ceil(CharacterCount(english) * 1.4));
  while (CharacterCount(pseudo) + 1 < wanted) pseudo += "~";
  return pseudo + "]";
}

}  // namespace orv::i18n
