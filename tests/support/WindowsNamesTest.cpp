/*
 * Checks WindowsNameFault, which returns an empty text for a name Windows accepts and otherwise a
 * message, and WindowsNameKey, which must give one key to names that differ only in letter case.
 * Refused names include device names in any case and with any extension, blanks before the dot, or
 * a superscript digit; reserved characters; control bytes; a trailing dot or blank; and names that
 * are empty or only dots. Case folding covers Latin, Greek and Cyrillic letters in UTF-8, but
 * leaves non-letters, ß and stray bytes distinct.
 */
#include "support/WindowsNames.h"

#include <gtest/gtest.h>

namespace orv::test {
namespace {

TEST(WindowsNames, RefusesDevicesReservedCharactersAndTrailingDotsOrBlanks) {
  struct Case {
    std::string name;
    std::string fault;  // empty: Windows takes it
  };
  // Device names match only the whole stem with digits 0 to 9 or superscripts ¹ ² ³, so "COM10",
  // "xCON", "CONSOLE.txt" and "LPT¹0.log" pass while "COM0" and "COM¹.txt" do not.
  const Case cases[] = {
      {"readme.txt", ""},
      {"CONSOLE.txt", ""},
      {"COM10", ""},
      {"LPT\xC2\xB9" "0.log", ""},
      {"xCON", ""},
      {".hidden", ""},
      {"caf\xC3\xA9.txt", ""},
      {"", "an empty"},
      {"..", "an empty"},
      {"tab\t", "control"},
      {"a*b.txt", "\"*\""},
      {"q\"uote.txt", "\"\"\""},
      {"lt<gt>.txt", "\"<\""},
      {"pipe|", "\"|\""},
      {"c:d", "\":\""},
      {"trail.", "trailing"},
      {"trail ", "trailing"},
      {"con", "device"},
      {"aux.txt", "device"},
      {"COM1.log", "device"},
      {"Nul.tar.gz", "device"},
      {"CON .txt", "device"},
      {"NUL .dat", "device"},
      {"PRN  ..txt", "device"},
      {"COM\xC2\xB9.txt", "device"},
      {"LPT\xC2\xB2.log", "device"},
      {"com\xC2\xB3", "device"},
      {"CONIN$", "device"},
      {"conout$.txt", "device"},
      {"COM0", "device"},
      {"LPT0", "device"},
      {"lpt9.x", "device"},
  };
  for (const Case& c : cases) {
    const std::string fault = WindowsNameFault(c.name);
    // For a refused name only the expected fragment is checked, so the rest of the message may
    // change without breaking the test.
    if (c.fault.empty()) {
      EXPECT_EQ(fault, "") << c.name;
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
    }
  }
}

TEST(WindowsNames, NamesDifferingOnlyInCaseShareAKey) {
  const std::pair<std::string, std::string> same[] = {
      {"readme.txt", "README.TXT"},
      {"Data/a.txt", "data/A.txt"},
      {"\xC3\xA4rger.txt", "\xC3\x84RGER.txt"},                 // ärger, ÄRGER
      {"\xC5\x93uvre", "\xC5\x92UVRE"},                         // œuvre, ŒUVRE
      {"\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92"},                 // αβ, ΑΒ
      {"\xD0\xB4\xD0\xB0\xD1\x91", "\xD0\x94\xD0\x90\xD0\x81"},  // даё, ДАЁ
  };
  // Keys are compared, not the names, so "Data/a.txt" and "data/A.txt" show that every part of a
  // path is folded.
  for (const auto& [a, b] : same) EXPECT_EQ(WindowsNameKey(a), WindowsNameKey(b)) << a << " " << b;
  const std::pair<std::string, std::string> different[] = {
      {"a.txt", "b.txt"},
      {"\xC3\xB7", "\xC3\x97"},  // ÷ and × are no letters
      {"ss", "\xC3\x9F"},        // ß is no "SS" to Windows
      {"a\xFF", "A\xC3\xBF"},    // a stray byte is no ÿ
  };
  // "a\xFF" against "A\xC3\xBF" shows that an invalid byte is kept as it is rather than read as
  // the letter ÿ and folded.
  for (const auto& [a, b] : different) EXPECT_NE(WindowsNameKey(a), WindowsNameKey(b)) << a << " " << b;
}

}  // namespace
}  // namespace orv::test
