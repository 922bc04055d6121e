#include "ui/behaviour/WindowLanguage.h"

#include <exception>

#include "i18n/Catalogue.h"
#include "i18n/LanguageChoice.h"
#include "i18n/PseudoText.h"
#include "i18n/Texts.h"
#include "support/platform/SystemLanguages.h"
#include "ui/behaviour/RevisionSettings.h"

namespace orv {

namespace {

// The languages a player picks from: the pseudo-language is for testing.
std::vector<const i18n::TLanguage*> Offered() {
  std::vector<const i18n::TLanguage*> languages;
  for (const i18n::TLanguage& language : i18n::TCatalogue::Embedded().Languages())
    if (language.code != i18n::kPseudoLanguage) languages.push_back(&language);
  return languages;
}

}  // namespace

void ChooseWindowLanguage(const std::string& productTitle) {
  std::string chosen;
  try {
    chosen = ReadLanguage(productTitle);
  } catch (const std::exception&) {
    // A choice the store cannot give back leaves the system's language:
    // the launcher must still open, and the dialog shows the error.
  }
  if (!chosen.empty() && i18n::TCatalogue::Embedded().Find(chosen) != nullptr)
    SetTextLanguage(chosen);
  else
    SetTextLanguage(i18n::ChooseLanguage(platform::SystemLanguageTags()));
}

std::vector<std::string> LanguageBoxTexts() {
  std::vector<std::string> texts{Tr("System language")};
  for (const i18n::TLanguage* language : Offered()) texts.push_back(language->name);
  return texts;
}

int LanguageItem(const std::string& code) {
  if (code.empty()) return 0;
  const std::vector<const i18n::TLanguage*> languages = Offered();
  for (std::size_t i = 0; i < languages.size(); ++i)
    if (languages[i]->code == code) return static_cast<int>(i + 1);
  return -1;
}

std::string LanguageOfItem(int item) {
  const std::vector<const i18n::TLanguage*> languages = Offered();
  if (item <= 0 || static_cast<std::size_t>(item) > languages.size()) return "";
  return languages[static_cast<std::size_t>(item - 1)]->code;
}

}  // namespace orv
