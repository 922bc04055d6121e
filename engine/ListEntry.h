#pragma once
// Reading the update list's entries (size|md5|path) and settings, refusing
// what does not parse.
#include <cstdint>
#include <string>

#include "support/Misc.h"

namespace orv {

class TListFile;

TFieldList EntryFields(const std::string& line);
// The entry's size field; line names the entry in the error.
std::int32_t SizeField(const TFieldList& fields, const std::string& line);
std::int32_t SettingValue(const TListFile& list, const char* key);
// What names the entry's content among the list's entries: its sum, letter
// case aside.
std::string ContentKey(const TFieldList& fields);

// How much a packed file listed with this size may take on the way: a
// generous margin for hand-made lists, yet no disk filled by a broken server.
inline std::int64_t BodyLimit(std::int32_t listedSize) { return std::int64_t{listedSize} * 4 + (std::int64_t{1} << 20); }

}  // namespace orv
