#pragma once
// Reading line-based 8-bit text files, as the update list and the hosts
// file are.
//
// Reading: a line ends at LF; a CR directly before the LF belongs to the
// line break and a CR anywhere else is dropped, so no CR ever reaches a
// line; a byte 0x1A (Ctrl-Z) ends the text as if the file ended there.
// Lines have no length limit.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Removes all leading and trailing bytes with a value of 0x20 or less
// (blanks, tabs, CR, other control characters). The result views line.
std::string_view TrimLine(std::string_view line);

// Reads a text file line by line through a buffer.
class TTextFileReader {
 public:
  // Opens the file; raises EInOutError "Cannot open file "<path>": <reason>".
  explicit TTextFileReader(const std::filesystem::path& path);
  // Reads text held in memory, which must outlive the reader; name is for
  // messages.
  TTextFileReader(std::string_view text, const std::filesystem::path& name);
  ~TTextFileReader();
  TTextFileReader(const TTextFileReader&) = delete;
  TTextFileReader& operator=(const TTextFileReader&) = delete;

  // Puts the next line, without its line break, into line and returns true;
  // returns false (line empty) at the end of the text. Text after the last
  // LF makes a last line; an LF at the very end adds none. Raises
  // EInOutError "Cannot read file "<path>": <reason>" on a read error.
  bool ReadLine(std::string& line);

 private:
  bool Fill();

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::string_view memory_;     // the text of a reader over memory, until it is handed out
  const char* data_ = nullptr;  // the bytes at hand: buffer_'s, or the memory text
  std::size_t pos_ = 0;   // next unread byte at data_
  std::size_t end_ = 0;   // bytes held at data_
  bool ended_ = false;    // end of the file or a Ctrl-Z was reached
};

}  // namespace orv
