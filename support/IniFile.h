#pragma once
// INI files that belong to someone else (the game's options file): single
// keys are read and written, and every byte a write does not concern stays
// as it was, so the owner's comments, layout and line endings survive.
//
// Format as read: a line ends at LF (a CR before the LF belongs to the line
// break); lines are trimmed of bytes 0x20 or less. "[name]" opens a section;
// "key=value" is an entry of the section above it; a line starting with ';'
// or '#' is a comment; other lines are ignored. Section and key names match
// regardless of ASCII letter case; sections of one name read as one, and
// the first matching entry counts. A UTF-8 byte order mark at the start is
// skipped. The settings store's dialect (TIniDialect::Settings) matches
// names exactly and sets a new section off by an empty line.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orv {

struct TIniDialect {
  bool exactNames = false;              // names match only in the same letter case
  bool emptyLineBeforeSection = false;  // a new section follows an empty line

  // The per-user settings store's file, as Qt's settings writes it.
  static constexpr TIniDialect Settings() { return {true, true}; }
};

// The bytes of one INI file, held whole. Any byte sequence is accepted.
class TIniText {
 public:
  explicit TIniText(std::string bytes = {}, TIniDialect dialect = {})
      : bytes_(std::move(bytes)), dialect_(dialect) {}

  const std::string& Bytes() const { return bytes_; }

  // The trimmed value of key in section; nothing when either is missing.
  // The view lives until the next Set.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

  // Replaces the bytes of the key's value and nothing else. A missing key is
  // added after the last entry of its (first) section, a missing section at the
  // end; new lines take the line break of the line they follow, and a text
  // without a final line break still ends without one. Raises Exception
  // (and changes nothing) when the names or the value would not read back
  // as given: line breaks, '=' in the key, ']' in the section, surrounding
  // blanks.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes the line of the key's entry; nothing when there is none.
  void Remove(std::string_view section, std::string_view key);

 private:
  struct TPlace;
  TPlace Locate(std::string_view section, std::string_view key) const;
  void Insert(const TPlace& place, std::string_view section, std::string_view entry);
  bool SameName(std::string_view a, std::string_view b) const;

  std::string bytes_;
  TIniDialect dialect_;
};

// An integer value: decimal text, or hexadecimal after "0x" (of either
// case) when more follows; hexadecimal is taken as the 32-bit pattern, so
// 0xFFFFFFFF is -1. Any other text gives fallback.
int IniTextToInteger(std::string_view text, int fallback);

// A boolean value: a decimal number other than 0 and "true" are true, 0 and
// "false" are false, letter case aside. Anything else, the empty text
// included, raises Exception "'<text>' is not a valid boolean value".
bool IniTextToBool(std::string_view text);

// One INI file on disk. Every call reads the file afresh and every write
// replaces it at once, so the file always holds what was last written.
class TIniFile {
 public:
  explicit TIniFile(std::filesystem::path fileName) : fileName_(std::move(fileName)) {}

  const std::filesystem::path& FileName() const { return fileName_; }

  // Whether the file is there now (a regular file, or a link to one). A
  // caller that must not create the file asks this before writing.
  bool Exists() const;

  // Reads give the default when the key, its section or the whole file is
  // missing, or when the file cannot be read.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
  // Raises Exception "'<text>' is not a valid boolean value" for a value that
  // is present but no boolean text.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Writes go through a temporary file beside the target that takes its
  // place (keeping its permissions) only when complete. A missing file is
  // created. When the file cannot be read whole or replaced (read-only file
  // or folder, missing folder), raises EInOutError "Unable to write to
  // <file name>" and the file stays as it was.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Decimal text.
  void WriteInteger(std::string_view section, std::string_view key, int value);
  // "true" or "false".
  void WriteBool(std::string_view section, std::string_view key, bool value);

 private:
  // Nothing when the file is there but cannot be read whole; a missing
  // file is an empty text.
  std::optional<TIniText> Load() const;
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  [[noreturn]] void RaiseUnableToWrite() const;

  std::filesystem::path fileName_;
};

}  // namespace orv
