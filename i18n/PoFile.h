#pragma once
// Reading a catalogue file in the PO format translators' tools write:
// entries of msgctxt (optional), msgid and msgstr, each a run of quoted C
// strings. Plural forms are not used by the launcher's texts and are refused.
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace orv::i18n {

struct TPoFile {
  // The header's fields ("Language", "X-Language-Name", ...).
  std::map<std::string, std::string> header;
  // msgstr by key: the msgid, or msgctxt, '\4' and the msgid, as gettext keys them.
  std::map<std::string, std::string> entries;
  // The keys of entries flagged "same-as-english": written as in English
  // on purpose (a unit, a word the language shares), not left untranslated.
  std::set<std::string> sameAsEnglish;
};

// Raises std::runtime_error naming the line for a file it cannot read.
TPoFile ParsePoFile(std::string_view text, std::string_view fileName);

// The key of an entry with the given context ("" for none).
std::string EntryKey(std::string_view context, std::string_view english);

}  // namespace orv::i18n
