#pragma once
// Values from a server, a list or a game folder, made safe to put into a
// message: nothing in them can move a terminal's cursor, change its colours,
// turn text around, hide the rest of a line or flood a log.
#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// The value in double quotes. Control characters (C0, DEL, C1), direction
// overrides and bytes that are no valid UTF-8 are shown escaped: \t \n \r by
// name, other bytes as \xHH (NUL as \x00), direction controls as \u{HHHH}.
// A value longer than maxLength bytes is cut after at most that many bytes,
// at a character's edge, and marked with an ellipsis and its whole length:
// "abc…" (10485760 bytes).
std::string QuotedForMessage(std::string_view value, std::size_t maxLength = 200);

// A whole text escaped as above, without quotes and uncut: for a line printed
// to a terminal or a log that may hold such values.
std::string EscapedForTerminal(std::string_view text);

}  // namespace orv
