#pragma once
// The names Windows will not take for a file or folder, and the names it
// takes for one and the same. Windows players' updaters refuse such names,
// and patch trees are built on any system, so the rule is kept here, apart
// from the Windows layer, for both to use.
#include <string>
#include <string_view>

namespace orv {

// Why Windows programs cannot use name (one step of a path, UTF-8) as a file
// or folder name: an empty, "." or ".." name, a control character, one of
// \ / : * ? " < > |, a trailing dot or blank (Windows drops it), or a device's
// name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9 and LPT0-LPT9, the
// superscript digits ¹ ² ³ too, whatever the case and with any extension,
// blanks before the dot included). Empty when they can.
std::string WindowsNameFault(std::string_view name);

// The name with its letters' case folded as Windows' file systems compare
// names (the Latin, Greek and Cyrillic letters): two names with the same key
// are one file on Windows.
std::string WindowsNameKey(std::string_view name);

}  // namespace orv
