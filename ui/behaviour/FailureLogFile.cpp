#include "ui/behaviour/FailureLogFile.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

#include "support/platform/LocalTime.h"
#include "support/platform/ReplaceFile.h"

namespace orv {

namespace fs = std::filesystem;

std::string FailureTimeNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const std::tm local = platform::LocalTime(now);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local));
}

FailureLogFile::FailureLogFile(fs::path path, std::uintmax_t limit) : path_(std::move(path)), limit_(limit) {}

namespace {

// The newest whole lines of text that fit in limit bytes; a line longer than
// the whole limit is kept cut rather than not at all.
std::string NewestLines(std::string text, std::uintmax_t limit) {
  if (text.size() <= limit) return text;
  // The byte before the newest limit bytes too: it tells whether they start a line.
  text.erase(0, text.size() - limit - 1);
  const std::size_t firstBreak = text.find('\n');
  text.erase(0, firstBreak != std::string::npos && firstBreak + 1 < text.size() ? firstBreak + 1 : 1);
  return text;
}

}  // namespace

// Rewritten whole, as every file of the updater's own in the user's
// folders, so that a link planted at its name is never written through.
void FailureLogFile::Append(const std::string& time, const std::string& cause) const {
  std::error_code ignored;
  fs::create_directories(path_.parent_path(), ignored);
  std::string line = time + "  " + cause;
  // One line per cause, whatever the cause holds.
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  // Only the old text's newest bytes can stay.
  std::string text = platform::ReadOwnFileTail(path_, limit_ + 1).value_or("");
  text += line + '\n';
  try {
    platform::TFileReplacement log(path_);
    log.Write(NewestLines(std::move(text), limit_));
    log.Commit();
  } catch (const std::exception&) {
  }
}

}  // namespace orv
