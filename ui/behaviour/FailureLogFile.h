#pragma once
// The file that keeps why update passes failed: one line per cause with its
// time, the newest kFailureLogLimit bytes of them, so a launcher that fails
// on every start for years still keeps a small file.
#include <cstdint>
#include <filesystem>
#include <string>

namespace orv {

inline constexpr std::uintmax_t kFailureLogLimit = 1 << 20;

// The local time now, as the log and the failure details write it
// ("2026-12-12T20:22:00").
std::string FailureTimeNow();

class FailureLogFile {
 public:
  explicit FailureLogFile(std::filesystem::path path, std::uintmax_t limit = kFailureLogLimit);

  // Best effort: a log that cannot be written must not stop an update. When
  // the file grows past the limit only its newest whole lines are kept.
  void Append(const std::string& time, const std::string& cause) const;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::uintmax_t limit_;
};

}  // namespace orv
