// The catalogue check: every text the code shows is in the catalogue, every
// language gives all of them with the same placeholders, and no literal
// text reaches a display call around the catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "i18n/Catalogue.h"
#include "i18n/CatalogueFiles.h"
#include "i18n/PoFile.h"
#include "i18n/PseudoText.h"
#include "i18n/TextColumns.h"
#include "ui/behaviour/DialogLayout.h"
#include "ui/behaviour/GameOptions.h"
#include "ui/behaviour/MainWindowLayout.h"
#include "ui/behaviour/MainWindowModel.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using i18n::TCatalogue;
using i18n::TLanguage;

// The product's sources: everything but the tests, benchmarks and tools of the build.
std::vector<fs::path> ProductSources() {
  std::vector<fs::path> files;
  for (const char* folder : {"cli", "engine", "support", "ui"})
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ORV_SOURCE_DIR) / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".cpp" || extension == ".h") files.push_back(entry.path());
    }
  return files;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A C string literal's value (the escapes the sources use).
std::string Unescaped(const std::string& literal) {
  std::string value;
  for (std::size_t i = 0; i < literal.size(); ++i) value += literal[i] == '\\' ? literal[++i] : literal[i];
  return value;
}

// One C string literal, quotes included.
const std::string kLiteral = R"re("(?:[^"\\]|\\.)*")re";

// The value of adjacent literals ("a" "b" reads "ab"), as the compiler joins them.
std::string Joined(const std::string& literals) {
  static const std::regex one(R"re("((?:[^"\\]|\\.)*)")re");
  std::string value;
  for (auto match = std::sregex_iterator(literals.begin(), literals.end(), one); match != std::sregex_iterator(); ++match)
    value += Unescaped((*match)[1]);
  return value;
}

// Each text the product names where no player sees it: file formats, signed
// data, faults of the program itself and the hosts step's checks of the
// input the launcher wrote for it (that step has no console; it answers with
// its exit status only). A literal that may be shown belongs in the catalogue.
const std::set<std::string> kNeverShown = {
    "Mendwright hosts step",
    "#-------- Added by OrvUpdater --------",
    "orv unpack cache 1",
    "orv revalidation cache 1",
    "orv applied list 1",
    "Mendwright signature of ",
    "the input ",
    "the input is no folder that only this user may write",
    "the request does not end with a line break",
    "the request is not one of the updater's",
    "the request holds control characters",
    "the request names no game folder",
    "the request names no channel",
    "the list is not the one the updater last handed over",
    "the list's revision ",
    "the list asks for no hosts entries",
    "an entry of the list ",
    "it takes exactly one input folder",
    "Cannot seek before the start of a memory stream",
    "A digesting stream is written, never read",
    "A digesting stream is written in order and cannot seek",
    "Invalid stream operation",
    // An abandoned streaming ends only an unpacking that is then dropped.
    "The data stopped before its end",
    "A progress gauge cannot have the negative maximum ",
    // Only the operator's tool makes deltas.
    "cannot start the zstd compressor: out of memory",
};

// Every line of the product's sources that matches pattern, its text (the
// pattern's group 1) not in kNeverShown.
std::vector<std::string> ShownLiterals(const std::regex& pattern) {
  std::vector<std::string> found;
  for (const fs::path& file : ProductSources()) {
    std::istringstream lines(Read(file));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      std::smatch match;
      if (std::regex_search(line, match, pattern) && !kNeverShown.contains(Unescaped(match[1])))
        found.push_back(file.string() + ":" + std::to_string(number) + ": " + line);
    }
  }
  return found;
}

std::set<std::string> Placeholders(const std::string& text) {
  std::set<std::string> names;
  static const std::regex placeholder(R"(\{[A-Za-z_]+\})");
  for (auto match = std::sregex_iterator(text.begin(), text.end(), placeholder); match != std::sregex_iterator(); ++match)
    names.insert(match->str());
  return names;
}

std::string Shown(const std::string& key) { return key.substr(key.find('\4') + 1); }

TEST(CatalogueCheckTest, EveryTextTheSourcesNameIsInTheCatalogue) {
  const std::set<std::string>& english = TCatalogue::Embedded().EnglishKeys();
  // Tr("text"...) and TrIn("context", "text"...), a text wrapped over
  // adjacent literals read whole; TText{"text"}, TText name{"text"} and
  // TText name[] = {"text", ...}, each element a text.
  static const std::regex call("\\bTr\\(\\s*((?:" + kLiteral + "\\s*)+)|\\bTrIn\\(\\s*(" + kLiteral +
                               ")\\s*,\\s*((?:" + kLiteral + "\\s*)+)");
  static const std::regex table(R"re(\bTText\b\s*(?:\w+\s*)?(?:\[\s*\]\s*)?(?:=\s*)?\{([^{}]*)\})re");
  static const std::regex element("((?:" + kLiteral + "\\s*)+)");
  std::size_t found = 0;
  for (const fs::path& file : ProductSources()) {
    const std::string text = Read(file);
    std::vector<std::string> keys;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), call); match != std::sregex_iterator(); ++match)
      keys.push_back((*match)[1].matched ? Joined((*match)[1]) : i18n::EntryKey(Joined((*match)[2]), Joined((*match)[3])));
    for (auto match = std::sregex_iterator(text.begin(), text.end(), table); match != std::sregex_iterator(); ++match) {
      const std::string elements = (*match)[1];
      for (auto item = std::sregex_iterator(elements.begin(), elements.end(), element); item != std::sregex_iterator(); ++item)
        keys.push_back(Joined((*item)[1]));
    }
    for (const std::string& key : keys) {
      if (key.empty()) continue;  // a line that starts empty
      ++found;
      EXPECT_TRUE(english.contains(key)) << file.string() << " shows \"" << key
                                         << "\", which i18n/mendwright.pot and the language files lack";
    }
  }
  // The scan itself must see the engine's status texts.
  EXPECT_GT(found, 10u);
}

// A text reaches the catalogue check only where it stands as a literal: Tr
// given a variable or a constant would show a text the scan never saw.
TEST(CatalogueCheckTest, EveryTranslationIsAskedForWithItsLiteral) {
  static const std::regex named("\\bTr\\(\\s*[^\"\\s]|\\bTrIn\\(\\s*(?:" + kLiteral + "\\s*,\\s*)?[^\"\\s]");
  for (const fs::path& file : ProductSources()) {
    const std::string text = Read(file);
    for (auto match = std::sregex_iterator(text.begin(), text.end(), named); match != std::sregex_iterator(); ++match)
      ADD_FAILURE() << file.string() << " translates a text the catalogue check cannot read: " << match->str()
                    << "; name it as a literal, or keep it in a TText";
  }
}

// A named text constant, or a literal given to an exception or a failure
// report, reaches a player around the catalogue: such texts are TText or
// Tr("...") where they are made.
TEST(CatalogueCheckTest, NoConstantOrCauseHoldsAnUntranslatedText) {
  static const std::regex constant(
      R"re((?:const char\s*\*|string_view|std::string|char)\s+k\w*(?:\[\])?\s*=\s*"((?:[^"\\]|\\.)*[A-Za-z]{2,} (?:[^"\\]|\\.)*)")re");
  static const std::regex cause(
      R"re((?:throw\s+[\w:]+\(|:\s*[\w:]*(?:Exception|Error)\(|ReportFailure\(|EndWithFailure\(|MarkFailed\([^;"]*,\s*|lastError_\s*=\s*|End\(Outcome::\w+,\s*)(?:std::string\()?"((?:[^"\\]|\\.)*[A-Za-z]{2,}(?:[^"\\]|\\.)*)")re");
  for (const std::string& line : ShownLiterals(constant))
    ADD_FAILURE() << line << "\n  names a text outside the catalogue: make it a TText, or list it as never shown";
  for (const std::string& line : ShownLiterals(cause))
    ADD_FAILURE() << line << "\n  gives a cause outside the catalogue: write it as Tr(\"...\")";
}

TEST(CatalogueCheckTest, EveryTextOfTheLayoutTablesIsInTheCatalogue) {
  std::vector<TText> texts;
  for (const TCaption& caption : mainlayout::kGaugeCaptions) texts.push_back(caption.text);
  for (const TCaption& caption : {mainlayout::kStatusLine, mainlayout::kDetailsLink, mainlayout::kNewsNotice})
    texts.push_back(caption.text);
  for (const TPictureButton& button : mainlayout::kButtons) texts.push_back(button.caption.text);
  for (const TCaption& caption : dialoglayout::kCaptions) texts.push_back(caption.text);
  for (const TCaption& caption : {dialoglayout::kOptionsTitle, dialoglayout::kDetailsTitle,
                                  dialoglayout::kDetailsHeading, dialoglayout::kLogHeading,
                                  dialoglayout::kChannelCaption})
    texts.push_back(caption.text);
  for (const auto& box : {dialoglayout::kLowDetailBox, dialoglayout::kFullScreenBox, dialoglayout::kBackupBox})
    texts.push_back(box.text);
  for (const TTextButtonLook& button : {dialoglayout::kApplyButton, dialoglayout::kCancelButton, dialoglayout::kCopyButton})
    texts.push_back(button.text);
  for (const TChoice& choice : kColorQualities) texts.push_back(choice.text);
  for (const TChoice& choice : kRefreshRates) texts.push_back(choice.text);
  for (const TChoice& choice : kSpeedLimits) texts.push_back(choice.text);
  for (const TText& rule : kLootRules) texts.push_back(rule);
  texts.push_back(kPausedStatus);

  const std::set<std::string>& english = TCatalogue::Embedded().EnglishKeys();
  for (const TText& text : texts) {
    if (*text.english == '\0') continue;  // a line that starts empty
    EXPECT_TRUE(english.contains(text.english)) << "the layout shows \"" << text.english
                                                  << "\", which i18n/mendwright.pot and the language files lack";
  }
}

// The calls that put a text on the screen or the console, given a literal
// with a word in it: such a text would bypass the catalogue.
TEST(CatalogueCheckTest, NoLiteralTextReachesADisplayCall) {
  static const std::regex display(
      R"re(\b(setText|setPlainText|addItem|setToolTip|setWindowTitle|SetStatusText|SetDownloadText|ShowStatus|SetEndStatus|SetWindowTextW|AppendMenuW|printf|fprintf)\((?:[^;"]*,\s*)?L?"[^"]*[A-Za-z]{2,}[^"]*")re");
  // Names for tools and tests, never shown: a window's title that the
  // taskbar does not show (a skin window has no frame) and object names.
  static const std::regex allowed(R"re(setWindowTitle\("Form1"\))re");
  for (const fs::path& file : ProductSources()) {
    const std::string text = Read(file);
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
      if (std::regex_search(line, display) && !std::regex_search(line, allowed))
        ADD_FAILURE() << file.string() << ":" << number << " shows a text outside the catalogue: " << line;
  }
}

TEST(CatalogueCheckTest, EachLanguageTranslatesEveryTextWithItsPlaceholders) {
  const TCatalogue& catalogue = TCatalogue::Embedded();
  std::set<std::string> codes;
  for (const TLanguage& language : catalogue.Languages()) {
    codes.insert(language.code);
    if (language.code == "en") continue;
    for (const std::string& key : catalogue.EnglishKeys()) {
      const auto found = language.texts.find(key);
      if (found == language.texts.end() || found->second.empty()) {
        ADD_FAILURE() << language.code << " lacks \"" << key << "\"";
        continue;
      }
      EXPECT_EQ(Placeholders(found->second), Placeholders(Shown(key)))
          << language.code << " changes the placeholders of \"" << key << "\": \"" << found->second << "\"";
    }
    for (const auto& [key, text] : language.texts)
      EXPECT_TRUE(catalogue.EnglishKeys().contains(key)) << language.code << " translates \"" << key
                                                         << "\", which the code no longer shows";
  }
  EXPECT_EQ(codes, (std::set<std::string>{"en", "de", "es", "pt_BR", "ru", "zh_CN", "qps"}));
}

// An entry left as the English stands out unless its file marks it as
// meant ("#, same-as-english": a unit, a word the language shares).
TEST(CatalogueCheckTest, NoLanguageLeavesATextInEnglishUnmarked) {
  for (const i18n::TCatalogueFile& file : i18n::CatalogueFiles()) {
    if (file.name == "mendwright") continue;
    const i18n::TPoFile po = i18n::ParsePoFile(file.text, file.name);
    EXPECT_FALSE(po.header.at("X-Language-Name").empty()) << file.name;
    for (const auto& [key, text] : po.entries)
      EXPECT_TRUE(text != Shown(key) || po.sameAsEnglish.contains(key))
          << file.name << ".po leaves \"" << key << "\" in English";
  }
}

TEST(CatalogueCheckTest, PseudoTextsAreLongerAccentedAndKeepTheirPlaceholders) {
  const TLanguage* pseudo = TCatalogue::Embedded().Find(i18n::kPseudoLanguage);
  ASSERT_NE(pseudo, nullptr);
  for (const auto& [key, text] : pseudo->texts) {
    const std::string english = Shown(key);
    EXPECT_GE(i18n::CharacterCount(text) * 10, i18n::CharacterCount(english) * 14) << text;
    EXPECT_EQ(Placeholders(text), Placeholders(english)) << text;
  }
  EXPECT_EQ(pseudo->texts.at("Checking {file}"), "[Çĥéçķíñĝ {file}~~~~]");
}

}  // namespace
}  // namespace orv
