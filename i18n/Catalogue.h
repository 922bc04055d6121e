#pragma once
// The catalogue as the programs hold it: the English texts, and each
// language's translations of them, read from the embedded files once.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orv::i18n {

struct TLanguage {
  std::string code;   // "ru", "pt_BR", "qps"
  std::string name;   // in the language itself, for the Language box
  // The translation of each English text (keyed as EntryKey makes them).
  std::map<std::string, std::string> texts;
};

class TCatalogue {
 public:
  // The embedded files, read the first time; raises when one cannot be read.
  static const TCatalogue& Embedded();

  // Every English text, as EntryKey keys it.
  const std::set<std::string>& EnglishKeys() const { return english_; }
  // The translations, in the order the Language box offers them, English
  // first (with no texts) and the pseudo-language last.
  const std::vector<TLanguage>& Languages() const { return languages_; }
  // The language of that code; nullptr when the catalogue has none.
  const TLanguage* Find(const std::string& code) const;

 private:
  TCatalogue();

  std::set<std::string> english_;
  std::vector<TLanguage> languages_;
};

}  // namespace orv::i18n
