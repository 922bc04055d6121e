#pragma once
// Free-standing text and file helpers that know nothing of the update pass:
// splitting list lines into fields, searching and replacing text, removing a
// folder tree. Texts are 8-bit strings; positions are 1-based.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

namespace platform {
class TAnchoredFolder;
}

// The fields of one line, counted from its right-hand end: index 0 is the
// rightmost field.
using TFieldList = std::vector<std::string>;

// Cuts text at every character of delimiters, working from the right, and
// returns the non-empty fields in reverse order of the text ("a|b|c" gives
// c, b, a; "a||b|" gives b, a; "" and "|||" give none). A NUL character is
// never a delimiter, even when delimiters holds one.
TFieldList SplitFields(std::string_view text, std::string_view delimiters);

// Boyer-Moore-Horspool search over bytes, case-sensitive: the 1-based
// position of the leftmost occurrence of pattern that begins at or after
// start, or 0 when there is none. An empty pattern is found nowhere (0); a
// start below 1 counts as 1. Only the first INT_MAX bytes of text are
// searched, so every position fits the result.
int FindText(int start, std::string_view text, std::string_view pattern);

// Replaces every occurrence of oldText, left to right and without overlap;
// inserted text is not searched again. An empty oldText occurs nowhere.
std::string ReplaceText(std::string_view text, std::string_view oldText, std::string_view newText);

// The parts one after another, the separator between each two.
std::string JoinText(const std::vector<std::string>& parts, std::string_view separator);

// Whether the texts are equal when ASCII letter case is set aside.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// Deletes the folder with everything in it, for good and without questions.
// Does nothing when the path names no folder (missing, or a plain file).
// Symbolic links are removed themselves and never followed, also when the
// path itself is a link to a folder. Reports nothing and never throws; what
// cannot be deleted stays.
void RemoveDirTree(const std::filesystem::path& folder) noexcept;

// Deletes one file if it is there; what cannot be deleted stays, unreported.
void RemoveQuietly(const std::filesystem::path& file) noexcept;
// The same for a file below a held folder, reached without following links.
void RemoveQuietly(const platform::TAnchoredFolder& folder, const std::string& relative) noexcept;

}  // namespace orv
