/*
 * Reads line-based text either from a file, through a 64 KB buffer, or from a text in memory that
 * is handed out as a single chunk. Fill loads the next chunk into data_, pos_ and end_. ReadLine
 * scans chunks for LF, CR or Ctrl-Z and joins a line that is split across chunks. TrimLine strips
 * control bytes and blanks from both ends.
 */
#include "support/TextFile.h"

#include <cerrno>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/platform/FileDescriptor.h"

namespace orv {

namespace {

constexpr std::size_t kReadBufferSize = 64 * 1024;
constexpr char kEndOfText = '\x1A';

// Every control byte counts as blank, not only spaces and tabs.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

// For example, "\t a b \r" becomes "a b", and a line of blanks alone becomes empty.
std::string_view TrimLine(std::string_view line) {
  std::size_t first = 0;
  std::size_t last = line.size();
  while (first < last && IsBlank(line[first])) ++first;
  while (last > first && IsBlank(line[last - 1])) --last;
  return line.substr(first, last - first);
}

TTextFileReader::TTextFileReader(const std::filesystem::path& path)
    : path_(path), buffer_(kReadBufferSize) {
  file_ = platform::OpenForReading(path_);
  if (!file_)
    throw EInOutError(DescribeSystemError(Tr("Cannot open file \"{file}\": {reason}"), path_.string(), errno));
}

TTextFileReader::TTextFileReader(std::string_view text, const std::filesystem::path& name)
    : path_(name), memory_(text) {}

TTextFileReader::~TTextFileReader() {
  if (file_) std::fclose(file_);
}

bool TTextFileReader::Fill() {
  pos_ = 0;
  if (!file_) {
    // The memory text is given out once and then cleared, so the next Fill finds nothing and
    // reports the end.
    data_ = memory_.data();
    end_ = memory_.size();
    memory_ = {};
    return end_ != 0;
  }
  data_ = buffer_.data();
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  // A read of zero bytes with no error flag is the end of the file.
  if (end_ == 0 && std::ferror(file_)) {
    const int errnum = errno;
    throw EInOutError(DescribeSystemError(Tr("Cannot read file \"{file}\": {reason}"), path_.string(), errnum));
  }
  return end_ != 0;
}

bool TTextFileReader::ReadLine(std::string& line) {
  line.clear();
  // Whether this line has consumed any byte, a dropped CR included: text
  // after the last LF makes a line of its own, the end right after an LF
  // does not.
  bool started = false;
  while (!ended_) {
    if (pos_ == end_ && !Fill()) {
      ended_ = true;
      break;
    }
    const char* const begin = data_ + pos_;
    const char* const stop = data_ + end_;
    const char* p = begin;
    while (p != stop && *p != '\n' && *p != '\r' && *p != kEndOfText) ++p;
    line.append(begin, p);
    started = started || p != begin;
    pos_ = static_cast<std::size_t>(p - data_);
    // The chunk ran out in the middle of a line: refill and keep appending to the same line.
    if (p == stop) continue;
    ++pos_;
    if (*p == '\n') return true;
    if (*p == kEndOfText) {
      ended_ = true;
      break;
    }
    // "a\rb\n" gives "ab"; for "a\r\n" the CR is dropped and the LF then ends the line "a".
    started = true;  // a CR: dropped, the line goes on
  }
  // At the end of the text, or at a Ctrl-Z, true means the final line had at least one byte: "x"
  // with no LF gives "x", and the next call returns false.
  return started;
}

}  // namespace orv
