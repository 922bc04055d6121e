/*
 * Splits update list entries into their fields and reads the size, the content sum and the list's
 * settings out of them. It raises an Exception that quotes the entry or names the key when a field
 * is missing or not a whole number.
 */
#include "engine/ListEntry.h"

#include <optional>

#include "engine/LstFile.h"
#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/SafeText.h"
#include "support/WholeNumber.h"

namespace orv {

TFieldList EntryFields(const std::string& line) {
  TFieldList fields = SplitFields(line, "|");
  // Fewer than three fields is refused, while extra fields pass and are left to the caller.
  if (fields.size() < 3)
    throw Exception(Tr("The update list entry {entry} does not have the three fields path|md5|size",
                       {{"entry", QuotedForMessage(line)}}));
  return fields;
}

std::int32_t SizeField(const TFieldList& fields, const std::string& line) {
  const std::optional<std::int32_t> size = ParseWholeNumber(fields[0]);
  // A negative size such as "-5" parses but is refused, so callers only ever get 0 or more.
  if (!size || *size < 0)
    throw Exception(Tr("The update list entry {entry} has a size that is not a whole number of bytes",
                       {{"entry", QuotedForMessage(line)}}));
  return *size;
}

std::string ContentKey(const TFieldList& fields) {
  std::string key = fields[1];
  // Only ASCII A-Z is lowered, so "AB12cd" becomes "ab12cd" and every other byte passes unchanged.
  for (char& c : key) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return key;
}

std::int32_t SettingValue(const TListFile& list, const char* key) {
  // The value is read from the "settings" section and is not range-checked, so a negative number
  // passes.
  const std::optional<std::int32_t> value = ParseWholeNumber(list.ReadValue("settings", key));
  if (!value)
    throw Exception(Tr("The update list's setting \"{key}\" is missing or not a whole number", {{"key", key}}));
  return *value;
}

}  // namespace orv
