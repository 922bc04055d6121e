/*
 * Tells a Windows program by its first two bytes and finds wine: the first executable regular file
 * of that name along PATH, made absolute, or empty if there is none.
 */
#include "support/platform/WindowsPrograms.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace orv::platform {

namespace fs = std::filesystem;

// Windows programs begin with the "MZ" of their DOS header.
bool NeedsWine(const fs::path& file) {
  std::ifstream program(file, std::ios::binary);
  char magic[2] = {};
  // A missing or unreadable file, or one under two bytes, fails the read and counts as no.
  return program.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

std::string FindWine() {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    // An empty entry stands for the current folder.
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / "wine";
    std::error_code error;
    if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
      return fs::absolute(candidate).string();
  }
  return {};
}

}  // namespace orv::platform
