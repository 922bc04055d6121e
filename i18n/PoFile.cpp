/*
 * Reads a PO file line by line. ParsePoFile numbers each line from 1 and feeds it to a TPoReader.
 * The reader holds the entry being read and the field that a bare quoted line extends. A msgctxt,
 * a new msgid or a flag line ends the entry in progress. End stores an entry only once its msgstr
 * was read, and takes the one with an empty msgid and no msgctxt as the header. Finish stores the
 * final entry. Each error throws std::runtime_error prefixed with the file name and line number.
 */
#include "i18n/PoFile.h"

#include <stdexcept>

namespace orv::i18n {

namespace {

enum class TField { None, Context, Id, Text };

struct TEntry {
  std::string context;
  std::string id;
  std::string text;
  bool hasContext = false;
  bool sameAsEnglish = false;
};

[[noreturn]] void Fail(std::string_view fileName, int line, const std::string& what) {
  throw std::runtime_error(std::string(fileName) + ":" + std::to_string(line) + ": " + what);
}

// The value of a quoted C string, from its opening quote to the line's end.
std::string Unquoted(std::string_view quoted, std::string_view fileName, int line) {
  // A keyword with nothing after it arrives here as an empty string and fails.
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') Fail(fileName, line, "a quoted text was expected");
  std::string value;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '"') Fail(fileName, line, "an unescaped quote");
    if (c == '\\') {
      // The escaped character must come before the closing quote: in "a\" the backslash is
      // followed only by that quote.
      if (i + 2 >= quoted.size()) Fail(fileName, line, "an escape at the text's end");
      switch (quoted[++i]) {
        case 'n': c = '\n'; break;
        case 't': c = '\t'; break;
        case '"': c = '"'; break;
        case '\\': c = '\\'; break;
        default: Fail(fileName, line, "an unknown escape");
      }
    }
    value += c;
  }
  return value;
}

// Splits each header line at its first colon and drops the spaces after it: "Language: ru" gives
// Language → ru. Lines without a colon are skipped, and a repeated name keeps its last value.
std::map<std::string, std::string> HeaderFields(const std::string& text) {
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      const std::size_t valueStart = line.find_first_not_of(' ', colon + 1);
      fields[line.substr(0, colon)] = valueStart == std::string::npos ? "" : line.substr(valueStart);
    }
    start = end + 1;
  }
  return fields;
}

class TPoReader {
 public:
  explicit TPoReader(std::string_view fileName) : fileName_(fileName) {}

  void Line(std::string_view line, int number) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(' ');
    // Blank lines are skipped and do not end an entry.
    if (first == std::string_view::npos) return;
    line.remove_prefix(first);
    if (line.starts_with("#,")) {
      // A flag line closes the entry in progress, so its flags belong to the next entry; several
      // flag lines add up.
      if (field_ != TField::None) End();
      entry_.sameAsEnglish = entry_.sameAsEnglish || line.find("same-as-english") != std::string_view::npos;
      return;
    }
    if (line.front() == '#') return;
    if (line.front() == '"') return Continue(Unquoted(line, fileName_, number), number);
    const std::size_t space = line.find(' ');
    const std::string_view keyword = line.substr(0, space);
    // msgid_plural and any other unknown keyword fail below, which is how plural forms are
    // refused.
    const std::string value = Unquoted(space == std::string_view::npos ? "" : line.substr(space + 1), fileName_, number);
    if (keyword == "msgctxt") {
      if (field_ != TField::None) End();
      Start(TField::Context, value);
      entry_.hasContext = true;
    } else if (keyword == "msgid") {
      // A msgid after a msgctxt keeps that context. After another msgid or a msgstr, it starts a
      // new entry, dropping an msgid that had no msgstr.
      if (field_ == TField::Id || field_ == TField::Text) End();
      Start(TField::Id, value);
    } else if (keyword == "msgstr") {
      if (field_ != TField::Id) Fail(fileName_, number, "msgstr without its msgid");
      Start(TField::Text, value);
    } else {
      Fail(fileName_, number, "unknown keyword " + std::string(keyword));
    }
  }

  TPoFile Finish() {
    End();
    return std::move(file_);
  }

 private:
  void Start(TField field, const std::string& value) {
    field_ = field;
    Current() = value;
  }
  void Continue(const std::string& value, int number) {
    if (field_ == TField::None) Fail(fileName_, number, "a text outside an entry");
    Current() += value;
  }
  std::string& Current() {
    return field_ == TField::Context ? entry_.context : field_ == TField::Id ? entry_.id : entry_.text;
  }
  void End() {
    if (field_ == TField::Text) {
      if (entry_.id.empty() && !entry_.hasContext)
        file_.header = HeaderFields(entry_.text);
      else
        file_.entries[EntryKey(entry_.context, entry_.id)] = entry_.text;
      if (entry_.sameAsEnglish) file_.sameAsEnglish.insert(EntryKey(entry_.context, entry_.id));
    }
    entry_ = TEntry{};
    field_ = TField::None;
  }

  std::string_view fileName_;
  TPoFile file_;
  TEntry entry_;
  TField field_ = TField::None;
};

}  // namespace

std::string EntryKey(std::string_view context, std::string_view english) {
  // "menu" and "Open" give "menu\4Open"; with no context the key is just "Open".
  return context.empty() ? std::string(english) : std::string(context) + '\4' + std::string(english);
}

TPoFile ParsePoFile(std::string_view text, std::string_view fileName) {
  TPoReader reader(fileName);
  int number = 0;
  std::size_t start = 0;
  // "<=" also reads a last line that has no newline.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    reader.Line(text.substr(start, end - start), ++number);
    start = end + 1;
  }
  return reader.Finish();
}

}  // namespace orv::i18n
