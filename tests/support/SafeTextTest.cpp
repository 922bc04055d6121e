#include "support/SafeText.h"

#include <gtest/gtest.h>

namespace orv::test {
namespace {

using namespace std::string_literals;

TEST(QuotedForMessage, ShowsWhatATerminalWouldActOnEscaped) {
  struct Case {
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"system\\orv.exe", "\"system\\orv.exe\""},
      {"a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
      {"nul\0here"s, "\"nul\\x00here\""},
      {"\x01\x1b[31mred\x7f", "\"\\x01\\x1B[31mred\\x7F\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE\""},  // UTF-8 stays
      {"\xC2\x9B" "2J", "\"\\xC2\\x9B2J\""},                                              // C1 control
      {"txt\xE2\x80\xAE" "exe.", "\"txt\\u{202E}exe.\""},                                    // direction override
      {"latin1 \xE9t\xE9", "\"latin1 \\xE9t\\xE9\""},                                     // no UTF-8
      {"\xC0\xAF \xED\xA0\x80 \xE2\x82", "\"\\xC0\\xAF \\xED\\xA0\\x80 \\xE2\\x82\""},  // overlong, surrogate, cut
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedForMessage(c.value), c.shown) << c.shown;
}

// With no bound given, the cut falls after 200 bytes.
TEST(QuotedForMessage, CutsALongValueAtACharacterAndSaysHowLongItWas) {
  const std::string huge(10485760, 'p');
  EXPECT_EQ(QuotedForMessage(huge), "\"" + std::string(200, 'p') + "\xE2\x80\xA6\" (10485760 bytes)");
  EXPECT_EQ(QuotedForMessage("abcd", 4), "\"abcd\"");
  EXPECT_EQ(QuotedForMessage("abcde", 4), "\"abcd\xE2\x80\xA6\" (5 bytes)");
  // A character that would straddle the cut is left out whole.
  EXPECT_EQ(QuotedForMessage("ab\xE2\x82\xAC" "cd", 4), "\"ab\xE2\x80\xA6\" (7 bytes)");
  // The bound counts bytes of the value, not of the escaped text: two newlines fit a bound of 2
  // even though they show as four characters.
  EXPECT_EQ(QuotedForMessage("\n\n\n", 2), "\"\\n\\n\xE2\x80\xA6\" (3 bytes)");
}

}  // namespace
}  // namespace orv::test
