#include "ui/behaviour/FailureLogFile.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

#include "support/platform/LocalTime.h"

namespace orv {

namespace fs = std::filesystem;

std::string FailureTimeNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const std::tm local = platform::LocalTime(now);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local));
}

FailureLogFile::FailureLogFile(fs::path path, std::uintmax_t limit) : path_(std::move(path)), limit_(limit) {}

void FailureLogFile::Append(const std::string& time, const std::string& cause) const {
  std::error_code ignored;
  fs::create_directories(path_.parent_path(), ignored);
  std::string line = time + "  " + cause;
  // One line per cause, whatever the cause holds.
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  {
    std::ofstream log(path_, std::ios::binary | std::ios::app);
    if (!log) return;
    log << line << '\n';
  }
  KeepNewest();
}

void FailureLogFile::KeepNewest() const {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path_, error);
  if (error || size <= limit_) return;
  // The byte before the newest limit_ bytes too: it tells whether they start a line.
  std::string tail(limit_ + 1, '\0');
  {
    std::ifstream log(path_, std::ios::binary);
    log.seekg(static_cast<std::streamoff>(size - limit_ - 1));
    if (!log.read(tail.data(), static_cast<std::streamsize>(tail.size()))) return;
  }
  // Whole lines only; a line longer than the whole limit is kept cut rather
  // than not at all.
  const std::size_t firstBreak = tail.find('\n');
  tail.erase(0, firstBreak != std::string::npos && firstBreak + 1 < tail.size() ? firstBreak + 1 : 1);
  const fs::path fresh = fs::path(path_) += ".new";
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(tail.data(), static_cast<std::streamsize>(tail.size())) || !out.flush()) return;
  }
  fs::rename(fresh, path_, error);
}

}  // namespace orv
