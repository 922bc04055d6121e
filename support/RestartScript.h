#pragma once
// The script that puts a new version of the updater in place on Windows
// (Update.bat), and the names of the updater's own file it can hold.
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Whether the updater takes name for its own file: a bare file name without
// blanks, control characters, quotes, folder or drive separators, or the
// characters the command interpreter takes for its own (& ^ | < >).
bool IsBareSelfName(std::string_view name);

// Whether the command interpreter splits name into words where it stands
// unquoted (at "," ";" "="), as updaters before the quoted script wrote it.
bool SplitsCommandWords(std::string_view name);

// The lines of Update.bat for the updater's file name in folder (as the
// system spells it, without a trailing separator):
//   @echo off / taskkill /IM "<name>" /F / ping 127.0.0.1 -n 3 > nul /
//   [del "folder\files.lst" / del "folder\<name>" / rename "<name>.New" "<name>"] /
//   start "" "<name>" / del "Update.bat"
// The bracketed lines only when newVersionExists. Every name is quoted, so
// that the interpreter splits none at "," or "="; each "%" of the name and
// the folder is written "%%", which the interpreter reads as one.
std::vector<std::string> UpdateBatchLines(const std::string& name, const std::string& folder, bool newVersionExists);

}  // namespace orv
