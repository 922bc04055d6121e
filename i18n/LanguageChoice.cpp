/*
 * Maps system language tags to catalogue codes. TagParts drops the encoding and modifier, splits
 * the rest at '_' and '-', and lowercases each part. CatalogueLanguage turns the first part into a
 * code, with special cases for C, POSIX, Portuguese and Chinese, and accepts the code only when
 * the catalogue has it. ChooseLanguage takes the first accepted tag.
 */
#include "i18n/LanguageChoice.h"

#include <algorithm>
#include <cctype>

#include "i18n/Catalogue.h"

namespace orv::i18n {

namespace {

// "ru_RU.UTF-8@euro" -> the parts "ru", "RU", lower and upper case as written.
std::vector<std::string> TagParts(const std::string& tag) {
  const std::string bare = tag.substr(0, tag.find_first_of(".@"));
  std::vector<std::string> parts;
  std::size_t start = 0;
  // "<=" keeps an empty last part and gives an empty tag one empty part, so parts is never empty.
  while (start <= bare.size()) {
    const std::size_t end = std::min(bare.find_first_of("_-", start), bare.size());
    parts.push_back(bare.substr(start, end - start));
    start = end + 1;
  }
  for (std::string& part : parts)
    std::transform(part.begin(), part.end(), part.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return parts;
}

bool Has(const std::vector<std::string>& parts, const std::string& part) {
  // Searching starts after the first part, the language, so only region and script parts match.
  return std::find(parts.begin() + 1, parts.end(), part) != parts.end();
}

}  // namespace

std::optional<std::string> CatalogueLanguage(const std::string& tag) {
  const std::vector<std::string> parts = TagParts(tag);
  const std::string& language = parts.front();
  if (language == "c" || language == "posix") return "en";
  std::string code = language;
  if (language == "pt") {
    // Only Brazil's Portuguese is translated.
    if (parts.size() > 1 && !Has(parts, "br")) return std::nullopt;
    code = "pt_BR";
  } else if (language == "zh") {
    // Only the simplified script is translated: Taiwan's, Hong Kong's and
    // Macau's Chinese is written in the traditional one.
    if (Has(parts, "hant") || (!Has(parts, "hans") && (Has(parts, "tw") || Has(parts, "hk") || Has(parts, "mo"))))
      return std::nullopt;
    code = "zh_CN";
  }
  // Any other tag keeps only its lowercased language part, so "ru_RU" tries "ru".
  if (TCatalogue::Embedded().Find(code) == nullptr) return std::nullopt;
  return code;
}

std::string ChooseLanguage(const std::vector<std::string>& tags) {
  for (const std::string& tag : tags)
    if (const auto language = CatalogueLanguage(tag)) return *language;
  return "en";
}

std::vector<std::string> EnvironmentLanguageTags(
    const std::function<std::optional<std::string>(const char*)>& get) {
  std::vector<std::string> tags;
  // LANGUAGE is a colon-separated list, and empty items are skipped: "de::fr" gives "de" and "fr".
  if (const auto list = get("LANGUAGE")) {
    std::size_t start = 0;
    while (start <= list->size()) {
      const std::size_t end = std::min(list->find(':', start), list->size());
      if (end > start) tags.push_back(list->substr(start, end - start));
      start = end + 1;
    }
  }
  // Only the first of these variables that is set and non-empty counts.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const auto value = get(variable);
    if (value && !value->empty()) {
      tags.push_back(*value);
      break;
    }
  }
  return tags;
}

}  // namespace orv::i18n
