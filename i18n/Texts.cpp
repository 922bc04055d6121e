/*
 * Tr and TrIn build the catalogue key from the context and the English. They take the chosen
 * language's text for that key, or the English when there is none, then fill in the placeholders.
 * The choice is an atomic pointer into the catalogue that is built once: SetTextLanguage stores it
 * with release order, and readers load it with acquire order.
 */
#include "i18n/Texts.h"

#include <algorithm>
#include <atomic>

#include "i18n/Catalogue.h"
#include "i18n/PoFile.h"

namespace orv {

namespace {

// Set by the front end before its passes start, read by them on their
// worker threads; nullptr is English.
std::atomic<const i18n::TLanguage*> chosenLanguage{nullptr};

std::string Translated(const std::string& key, std::string_view english) {
  const i18n::TLanguage* language = chosenLanguage.load(std::memory_order_acquire);
  if (language != nullptr) {
    const auto found = language->texts.find(key);
    // An empty translation counts as missing, so the English shows.
    if (found != language->texts.end() && !found->second.empty()) return found->second;
  }
  return std::string(english);
}

}  // namespace

std::string Tr(std::string_view english, TTextValues values) { return TrIn("", english, values); }

std::string TrIn(std::string_view context, std::string_view english, TTextValues values) {
  return FillPlaceholders(Translated(i18n::EntryKey(context, english), english), values);
}

void SetTextLanguage(std::string_view code) {
  const i18n::TLanguage* language = i18n::TCatalogue::Embedded().Find(std::string(code));
  // English and unknown codes store nullptr, so lookups are skipped and TextLanguage reports "en".
  chosenLanguage.store(language != nullptr && language->code != "en" ? language : nullptr,
                       std::memory_order_release);
}

std::string TextLanguage() {
  const i18n::TLanguage* language = chosenLanguage.load(std::memory_order_acquire);
  return language != nullptr ? language->code : "en";
}

std::string FillPlaceholders(std::string_view text, TTextValues values) {
  std::string filled;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    // With no '{', or no '}' after it, the rest is copied verbatim below.
    if (close == std::string_view::npos) break;
    filled += text.substr(at, open - at);
    const std::string_view name = text.substr(open + 1, close - open - 1);
    // The first value with a matching name wins; inserted values are not searched for
    // placeholders.
    const auto value = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    // "Downloading {file}" with file = "a.pak" gives "Downloading a.pak"; an unknown name stays
    // with its braces.
    filled += value != values.end() ? value->second : text.substr(open, close - open + 1);
    at = close + 1;
  }
  filled += text.substr(std::min(at, text.size()));
  return filled;
}

}  // namespace orv
