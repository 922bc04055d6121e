// The lookup: a text in the chosen language with its placeholders filled,
// the language a system's settings choose, and the catalogue file reader.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "i18n/LanguageChoice.h"
#include "i18n/PoFile.h"
#include "i18n/TextColumns.h"
#include "i18n/Texts.h"

namespace orv {
namespace {

// Fixture for tests that change the text language, which is state kept between calls and read by
// every later Tr.
class TextsTest : public ::testing::Test {
 protected:
  // Puts English back after each test, whether it passed or failed, so a language set here never
  // reaches the next test.
  void TearDown() override { SetTextLanguage("en"); }
};

TEST_F(TextsTest, TheChosenLanguageShowsAndEnglishStaysTheDefault) {
  // With no SetTextLanguage call English applies, and only the placeholder is replaced: {file}
  // becomes "system/a.dat".
  EXPECT_EQ(Tr("Checking {file}", {{"file", "system/a.dat"}}), "Checking system/a.dat");
  SetTextLanguage("ru");
  EXPECT_EQ(TextLanguage(), "ru");
  EXPECT_EQ(Tr("Checking {file}", {{"file", "system/a.dat"}}), "Проверка system/a.dat");
  // A text the catalogue lacks shows as it is written.
  EXPECT_EQ(Tr("Not in the catalogue"), "Not in the catalogue");
  // "fr" is not among the catalogue's languages, so the choice falls back to "en" and TextLanguage
  // reports that fallback rather than the code it was given.
  SetTextLanguage("fr");
  EXPECT_EQ(TextLanguage(), "en");
  EXPECT_EQ(Tr("Update Failed"), "Update Failed");
}

// Values go in as they are and are never searched for placeholders themselves. In the first case
// {size} becomes "{time}" and the original {time} becomes "2 s", giving "Downloaded {time} in 2
// s". Unknown names and an unclosed brace stay untouched.
TEST_F(TextsTest, PlaceholdersTakeTheirValuesOnceAndAsTheyAre) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Downloaded {size} in {time}", "Downloaded {time} in 2 s"},  // a value is never read for placeholders
      {"{unknown} stays", "{unknown} stays"},
      {"an open { brace", "an open { brace"},
      {"{size}{size}", "{time}{time}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FillPlaceholders(c.text, {{"size", "{time}"}, {"time", "2 s"}}), c.expected) << c.text;
}

// The language part decides, with a few exceptions: a bare "pt" means pt_BR but pt_PT means
// English. zh tags with Hans or CN go to zh_CN, while TW, Hant and HK fall to English. C and POSIX
// mean English.
TEST(LanguageChoiceTest, TagsOfTheSystemChooseACatalogueLanguage) {
  const std::map<std::string, std::string> cases = {
      {"ru_RU.UTF-8", "ru"}, {"ru", "ru"},         {"de-AT", "de"},       {"es_MX.utf8", "es"},
      {"pt_BR", "pt_BR"},    {"pt-BR", "pt_BR"},   {"pt", "pt_BR"},       {"pt_PT.UTF-8", "en"},
      {"zh_CN.UTF-8", "zh_CN"}, {"zh-Hans-TW", "zh_CN"}, {"zh_TW", "en"}, {"zh-Hant", "en"},
      {"zh_HK", "en"},       {"C", "en"},          {"POSIX", "en"},       {"fr_FR", "en"},
      {"en_GB", "en"},       {"qps", "qps"},
  };
  for (const auto& [tag, language] : cases) EXPECT_EQ(i18n::ChooseLanguage({tag}), language) << tag;
  // With several tags the first that maps to a catalogue language wins: neither fr nor pt_PT does,
  // so de_DE gives "de".
  EXPECT_EQ(i18n::ChooseLanguage({"fr", "pt_PT", "de_DE"}), "de");
  EXPECT_EQ(i18n::ChooseLanguage({}), "en");
}

// LANGUAGE's colon-separated list is tried first, then the locale. Of LC_ALL, LC_MESSAGES and LANG
// only the first non-empty one counts, so LC_ALL=C hides LC_MESSAGES=ru_RU and the result is
// English.
TEST(LanguageChoiceTest, TheEnvironmentIsReadInItsOrderOfPrecedence) {
  using Environment = std::map<std::string, std::string>;
  const struct {
    Environment variables;
    std::string language;
  } cases[] = {
      {{{"LANGUAGE", "ru"}}, "ru"},                                    // no locale variable at all
      {{{"LANGUAGE", "ru"}, {"LANG", "C"}}, "ru"},
      {{{"LANGUAGE", "fr:de"}, {"LANG", "es_ES.UTF-8"}}, "de"},        // LANGUAGE's list, in order
      {{{"LANGUAGE", "fr"}, {"LANG", "es_ES.UTF-8"}}, "es"},
      {{{"LANGUAGE", ""}, {"LC_ALL", "zh_CN.UTF-8"}, {"LANG", "ru_RU"}}, "zh_CN"},
      {{{"LC_ALL", "C"}, {"LC_MESSAGES", "ru_RU"}}, "en"},             // the first set one decides
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "pt_BR.UTF-8"}, {"LANG", "de_DE"}}, "pt_BR"},
      {{{"LANG", "de_DE.UTF-8"}}, "de"},
      {{}, "en"},
  };
  for (const auto& c : cases) {
    // EnvironmentLanguageTags reads variables only through this function. A name absent from the
    // case yields nullopt, while one present with "" is passed on as an empty value.
    const auto get = [&](const char* name) -> std::optional<std::string> {
      const auto found = c.variables.find(name);
      if (found == c.variables.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(i18n::ChooseLanguage(i18n::EnvironmentLanguageTags(get)), c.language)
        << ::testing::PrintToString(c.variables);
  }
}

// A msgctxt entry is stored under EntryKey(context, id), never under its bare id. Continued quoted
// lines are joined, escapes are decoded, the empty msgid fills the header, and "#,
// same-as-english" marks an entry in sameAsEnglish.
TEST(PoFileTest, EntriesContextsContinuationsEscapesAndFlags) {
  const i18n::TPoFile po = i18n::ParsePoFile(R"po(# a comment
msgid ""
msgstr ""
"Language: ru\n"
"X-Language-Name: Русский\n"

#, same-as-english
msgid "{value} KB"
msgstr "{value} KB"

msgctxt "button"
msgid "Cancel"
msgstr "Отмена"

msgid "a \"quoted\" "
"line\n"
msgstr ""
"first\t"
"second \\"
)po",
                                             "test");
  EXPECT_EQ(po.header.at("Language"), "ru");
  EXPECT_EQ(po.header.at("X-Language-Name"), "Русский");
  EXPECT_EQ(po.entries.at("{value} KB"), "{value} KB");
  EXPECT_EQ(po.entries.at(i18n::EntryKey("button", "Cancel")), "Отмена");
  EXPECT_FALSE(po.entries.contains("Cancel"));
  EXPECT_EQ(po.entries.at("a \"quoted\" line\n"), "first\tsecond \\");
  EXPECT_EQ(po.sameAsEnglish, std::set<std::string>{"{value} KB"});
}

// Each failure throws std::runtime_error reading "name:line: reason", with lines counted from 1.
// An unterminated quote is reported on the line where it opens.
TEST(PoFileTest, AFileItCannotReadIsNamedWithTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"msgid \"a\"\nmsgstr[0] \"b\"\n", "test:2: unknown keyword msgstr[0]"},
      {"msgstr \"b\"\n", "test:1: msgstr without its msgid"},
      {"msgid \"a\nmsgstr \"b\"\n", "test:1: a quoted text was expected"},
      {"msgid \"a\\q\"\n", "test:1: an unknown escape"},
      {"\"stray\"\n", "test:1: a text outside an entry"},
  };
  for (const auto& c : cases) {
    try {
      i18n::ParsePoFile(c.text, "test");
      ADD_FAILURE() << c.text << " was read";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
}

// Columns, not bytes: Cyrillic letters take one column each and CJK characters two, so "总计 10%" is
// 2·2 + 4 = 8. CutToColumns never splits a wide character: with a limit of 3 only one 总 fits,
// since two would need 4.
TEST(TextColumnsTest, WideCharactersTakeTwoColumnsAndNoneIsCut) {
  EXPECT_EQ(i18n::TextColumns("Всего 10%"), 9u);
  EXPECT_EQ(i18n::TextColumns("总计 10%"), 8u);
  EXPECT_EQ(i18n::CutToColumns("Всего", 3), "Все");
  EXPECT_EQ(i18n::CutToColumns("总计总", 3), "总");
  EXPECT_EQ(i18n::CutToColumns("abc", 10), "abc");
}

}  // namespace
}  // namespace orv
