/*
 * Reads and edits INI text in place. Locate walks the lines with LineAt and Classify and records
 * where a key's value lies, or where a new entry or section would go. Find, Set and Remove then
 * act on those byte offsets, so no other byte moves. TIniFile loads the whole file for every read
 * or write. A write edits a TIniText and hands its bytes to a TFileReplacement, which takes the
 * file's place only on Commit.
 */
#include "support/IniFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/TextFile.h"
#include "support/WholeNumber.h"
#include "support/platform/ReplaceFile.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One line as offsets into the text.
struct TLine {
  std::size_t begin = 0;
  std::size_t contentEnd = 0;  // where the line break starts
  std::size_t end = 0;         // after the line break

  bool HasBreak() const { return end > contentEnd; }
  std::string_view Break(std::string_view text) const { return text.substr(contentEnd, end - contentEnd); }
};

TLine LineAt(std::string_view text, std::size_t begin) {
  const std::size_t lf = text.find('\n', begin);
  // A last line without LF ends at the end of the text, with an empty break.
  if (lf == std::string_view::npos) return {begin, text.size(), text.size()};
  // The lf > begin test keeps a CR from being taken before the line starts. For example, "a\r\n"
  // gives contentEnd 1 and end 3.
  const bool crlf = lf > begin && text[lf - 1] == '\r';
  return {begin, crlf ? lf - 1 : lf, lf + 1};
}

// The break that new lines get when the line they follow has none.
std::string_view FirstBreak(std::string_view text) {
  const std::size_t lf = text.find('\n');
  // A text with no LF at all gets the platform's line ending.
  if (lf == std::string_view::npos) return platform::kLineEnding;
  return lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameAsciiName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// What one line holds; name and value view the text.
struct TLineContent {
  enum class Kind { Other, Section, Entry } kind = Kind::Other;
  std::string_view name;
  std::string_view value;
};

TLineContent Classify(std::string_view line) {
  using Kind = TLineContent::Kind;
  const std::string_view trimmed = TrimLine(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return {};
  if (trimmed.front() == '[') {
    const std::size_t close = trimmed.find(']');
    if (close == std::string_view::npos) return {};
    // Anything after ']' is ignored, so "[ Main ] x" names the section "Main".
    return {Kind::Section, TrimLine(trimmed.substr(1, close - 1)), {}};
  }
  const std::size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return {};
  // Only the first '=' splits, so "a = b=c" gives the name "a" and the value "b=c".
  return {Kind::Entry, TrimLine(trimmed.substr(0, equals)), TrimLine(trimmed.substr(equals + 1))};
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::optional<std::int32_t> ParseHex(std::string_view digits) {
  std::uint32_t value = 0;
  const char* last = digits.data() + digits.size();
  // Parsing into an unsigned 32-bit value refuses a sign and any value beyond 32 bits. The cast
  // then keeps the bit pattern, so "FFFFFFFF" gives -1.
  const auto [end, error] = std::from_chars(digits.data(), last, value, 16);
  if (error != std::errc() || end != last) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// A decimal number, fractions and exponents included, as boolean text
// allows it.
std::optional<double> ParseDecimal(std::string_view text) {
  // from_chars takes no leading '+', so one is dropped here, but not before a '-', which would
  // make "+-1" parse.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  double value = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  // Text for infinity or NaN parses but is refused here.
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

// Where a key's value is, or where it is to be added: after the anchor line
// (the last entry of its section, or the header), or as a new section after
// the last line of the text.
struct TIniText::TPlace {
  std::size_t lineBegin = 0;  // of the entry found
  std::size_t lineEnd = 0;
  std::size_t valueBegin = 0;
  std::size_t valueEnd = 0;
  bool found = false;
  bool sectionFound = false;
  std::optional<TLine> anchor;
};

TIniText::TPlace TIniText::Locate(std::string_view section, std::string_view key) const {
  using Kind = TLineContent::Kind;
  const std::string_view text = bytes_;
  TPlace place;
  bool inSection = false;       // in a section of that name
  bool inFirstSection = false;  // in the first one, where a new key goes
  std::optional<TLine> last;
  // A byte order mark is skipped only at the very start of the text.
  for (std::size_t at = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0; at < text.size();) {
    const TLine line = LineAt(text, at);
    const TLineContent content = Classify(text.substr(line.begin, line.contentEnd - line.begin));
    if (content.kind == Kind::Section) {
      // Each header sets inSection afresh, so later sections of the same name are searched too.
      // inFirstSection holds only inside the first of them.
      inSection = SameName(content.name, section);
      inFirstSection = inSection && !place.sectionFound;
      place.sectionFound = place.sectionFound || inSection;
    } else if (content.kind == Kind::Entry && inSection && SameName(content.name, key)) {
      place.lineBegin = line.begin;
      place.lineEnd = line.end;
      place.valueBegin = static_cast<std::size_t>(content.value.data() - text.data());
      place.valueEnd = place.valueBegin + content.value.size();
      place.found = true;
      return place;
    }
    // The anchor moves past the header and every entry of the first matching section. A new key
    // therefore lands after the last entry, ahead of any trailing comments or blank lines.
    if (inFirstSection && content.kind != Kind::Other) place.anchor = line;
    last = line;
    at = line.end;
  }
  // With no matching section, the anchor is the last line of the text. It stays empty when the
  // text holds nothing but an optional byte order mark.
  if (!place.sectionFound) place.anchor = last;
  return place;
}

std::optional<std::string_view> TIniText::Find(std::string_view section, std::string_view key) const {
  const TPlace place = Locate(section, key);
  if (!place.found) return std::nullopt;
  return std::string_view(bytes_).substr(place.valueBegin, place.valueEnd - place.valueBegin);
}

bool TIniText::SameName(std::string_view a, std::string_view b) const {
  return dialect_.exactNames ? a == b : SameAsciiName(a, b);
}

void TIniText::Insert(const TPlace& place, std::string_view section, std::string_view entry) {
  std::vector<std::string> lines;
  // The empty line is added only when the anchor line has content, so an empty last line is not
  // doubled.
  const bool setOff = dialect_.emptyLineBeforeSection && place.anchor &&
                      place.anchor->contentEnd > place.anchor->begin;
  if (!place.sectionFound && setOff) lines.emplace_back();
  if (!place.sectionFound) lines.push_back("[" + std::string(section) + "]");
  lines.emplace_back(entry);
  std::string added;
  if (!place.anchor) {
    // There is no anchor only for empty text, so every new line gets the platform's ending.
    for (const std::string& line : lines) added.append(line).append(platform::kLineEnding);
  } else if (place.anchor->HasBreak()) {
    const std::string_view lineBreak = place.anchor->Break(bytes_);
    for (const std::string& line : lines) added.append(line).append(lineBreak);
  } else {
    // The text ends without a line break and keeps ending without one.
    const std::string_view lineBreak = FirstBreak(bytes_);
    // The break goes before each new line. For example, "[a]\nx=1" with y=2 added becomes
    // "[a]\nx=1\ny=2", still without a final break.
    for (const std::string& line : lines) added.append(lineBreak).append(line);
  }
  bytes_.insert(place.anchor ? place.anchor->end : bytes_.size(), added);
}

void TIniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  const TPlace place = Locate(section, key);
  // The edit is made on a copy, so a refused value leaves bytes_ untouched.
  TIniText changed(bytes_, dialect_);
  if (place.found) {
    changed.bytes_.replace(place.valueBegin, place.valueEnd - place.valueBegin, value);
  } else {
    changed.Insert(place, section, std::string(key) + "=" + std::string(value));
  }
  // A name or value that reads back differently would have changed or
  // hidden other lines.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || changed.Find(section, key) != value) {
    throw Exception(Tr("\"{key}={value}\" cannot be written as one line of section [{section}]",
                       {{"key", key}, {"value", value}, {"section", section}}));
  }
  bytes_ = std::move(changed.bytes_);
}

void TIniText::Remove(std::string_view section, std::string_view key) {
  const TPlace place = Locate(section, key);
  // The erased range runs through the line break, so no empty line is left behind.
  if (place.found) bytes_.erase(place.lineBegin, place.lineEnd - place.lineBegin);
}

int IniTextToInteger(std::string_view text, int fallback) {
  // The size > 2 test leaves a bare "0x" to ParseWholeNumber.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHex(text.substr(2)).value_or(fallback);
  }
  return ParseWholeNumber(text).value_or(fallback);
}

bool IniTextToBool(std::string_view text) {
  // Numbers are tried first, so "0.0" and "-0" are false and "2.5" is true.
  if (const std::optional<double> number = ParseDecimal(text)) return *number != 0;
  if (SameAsciiName(text, "true")) return true;
  if (SameAsciiName(text, "false")) return false;
  throw Exception(Tr("'{text}' is not a valid boolean value", {{"text", text}}));
}

bool TIniFile::Exists() const {
  std::error_code ignored;
  return fs::is_regular_file(fileName_, ignored);
}

std::optional<TIniText> TIniFile::Load() const {
  std::error_code error;
  const fs::file_status status = fs::status(fileName_, error);
  // A missing file reads as empty text, so that a write creates it. A failed status query or a
  // non-regular file gives nothing.
  if (status.type() == fs::file_type::not_found) return TIniText();
  if (!fs::is_regular_file(status)) return std::nullopt;
  std::ifstream in(fileName_, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A short read (an error, or the file changing meanwhile) is no base for
  // a write.
  if (!in.is_open() || bytes.size() != fs::file_size(fileName_, error)) return std::nullopt;
  return TIniText(std::move(bytes));
}

std::optional<std::string> TIniFile::Value(std::string_view section, std::string_view key) const {
  const std::optional<TIniText> text = Load();
  if (!text) return std::nullopt;
  const std::optional<std::string_view> value = text->Find(section, key);
  if (!value) return std::nullopt;
  return std::string(*value);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  return Value(section, key).value_or(std::string(fallback));
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
  const std::optional<std::string> value = Value(section, key);
  return value ? IniTextToInteger(*value, fallback) : fallback;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  const std::optional<std::string> value = Value(section, key);
  // The fallback covers only a missing value. A present value that is not boolean raises.
  return value ? IniTextToBool(*value) : fallback;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::optional<TIniText> text = Load();
  // An unreadable file is not rewritten, because that would drop its contents and keep only the
  // new key.
  if (!text) RaiseUnableToWrite();
  // Set may raise before the file is touched.
  text->Set(section, key, value);
  try {
    platform::TFileReplacement file(fileName_);
    file.Write(text->Bytes());
    file.Commit();
  } catch (const EInOutError&) {
    RaiseUnableToWrite();
  } catch (const fs::filesystem_error&) {
    RaiseUnableToWrite();
  }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "true" : "false");
}

void TIniFile::RaiseUnableToWrite() const {
  throw EInOutError(Tr("Unable to write to {file}", {{"file", fileName_.string()}}));
}

}  // namespace orv
