#pragma once
// The texts a player sees, in the language chosen for the process. A text
// is named by its English wording, which is also what shows when no
// translation is chosen; named placeholders ("Downloading {file}") take the
// values given, which are never translated. Every English text given here
// must be in i18n/mendwright.pot: the catalogue check of the tests finds
// each one in the sources.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace orv {

using TTextValues = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// The text in the chosen language, its placeholders filled in.
std::string Tr(std::string_view english, TTextValues values = {});
// The same, for an English text that needs two translations: context tells
// which (the catalogue entry's msgctxt).
std::string TrIn(std::string_view context, std::string_view english, TTextValues values = {});

// A text of the catalogue kept in a table, named by its English wording:
// what shows is always its translation, so a table's text cannot reach a
// window untranslated.
struct TText {
  const char* english;
  std::string Shown() const { return Tr(english); }
};

// Chooses the language of every following text: a catalogue language's code
// ("ru", "pt_BR", "qps" for the pseudo-language); English for any other.
void SetTextLanguage(std::string_view code);
// The chosen language's code, "en" for English.
std::string TextLanguage();

// Fills the placeholders of text; a placeholder without a value stays as it
// is, and a value is never read for placeholders.
std::string FillPlaceholders(std::string_view text, TTextValues values);

}  // namespace orv
