/*
 * Builds the list of languages from the embedded PO files once, on first use. The "mendwright"
 * file only adds its keys to the set of English texts. Every other file becomes a language named
 * by its header's X-Language-Name, or by its file name when that is empty. After ranking, the
 * pseudo-language made from the English keys goes last.
 */
#include "i18n/Catalogue.h"

#include <algorithm>

#include "i18n/CatalogueFiles.h"
#include "i18n/PoFile.h"
#include "i18n/PseudoText.h"

namespace orv::i18n {

namespace {

constexpr std::string_view kEnglishFile = "mendwright";
// The Language box's order; a language file not named here comes after them.
constexpr std::string_view kOrder[] = {"en", "de", "es", "pt_BR", "ru", "zh_CN"};

std::size_t Rank(const std::string& code) {
  // The code's index in kOrder, or 6 for any code not listed, so unlisted codes tie: "ru" gives 4,
  // "fr" gives 6.
  return static_cast<std::size_t>(std::find(std::begin(kOrder), std::end(kOrder), code) - std::begin(kOrder));
}

}  // namespace

const TCatalogue& TCatalogue::Embedded() {
  static const TCatalogue catalogue;
  return catalogue;
}

TCatalogue::TCatalogue() {
  languages_.push_back({"en", "English", {}});
  for (const TCatalogueFile& file : CatalogueFiles()) {
    TPoFile po = ParsePoFile(file.text, file.name);
    if (file.name == kEnglishFile) {
      for (const auto& [key, text] : po.entries) english_.insert(key);
      continue;
    }
    const std::string name = po.header["X-Language-Name"];
    languages_.push_back({std::string(file.name), name.empty() ? std::string(file.name) : name, std::move(po.entries)});
  }
  // The sort is stable, so English stays first and unlisted languages keep the files' order after
  // the listed ones.
  std::stable_sort(languages_.begin(), languages_.end(),
                   [](const TLanguage& a, const TLanguage& b) { return Rank(a.code) < Rank(b.code); });
  TLanguage pseudo{kPseudoLanguage, "Pseudo", {}};
  for (const std::string& key : english_) {
    // A key with context is the context, '\4' and the English, and only the English part is made
    // pseudo: "menu\4Open" gives PseudoText("Open").
    const std::size_t context = key.find('\4');
    pseudo.texts[key] = PseudoText(context == std::string::npos ? key : key.substr(context + 1));
  }
  languages_.push_back(std::move(pseudo));
}

const TLanguage* TCatalogue::Find(const std::string& code) const {
  for (const TLanguage& language : languages_)
    if (language.code == code) return &language;
  return nullptr;
}

}  // namespace orv::i18n
