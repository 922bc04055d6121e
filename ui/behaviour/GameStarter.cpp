#include "ui/behaviour/GameStarter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "support/Exception.h"
#include "support/Misc.h"
#include "support/Utf8Path.h"
#include "support/platform/Process.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

fs::path LocalFile(const std::string& gameExecutable) {
  return fs::current_path() / Utf8Path(ReplaceText(gameExecutable, "\\", "/"));
}

// The platform layer takes paths as UTF-8 text.
std::string Text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

#ifndef _WIN32
// Windows programs begin with the "MZ" of their DOS header.
bool IsWindowsProgram(const fs::path& file) {
  std::ifstream program(file, std::ios::binary);
  char magic[2] = {};
  return program.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

// The first program of that name on PATH that this user may run.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
    std::error_code error;
    if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
      return fs::absolute(candidate).string();
  }
  return {};
}

std::string Wine(const fs::path& game) {
  const std::string wine = FindProgram("wine");
  if (wine.empty())
    throw Exception("The game " + game.string() +
                    " is a Windows program: install Wine (the package \"wine\") to start it from the launcher");
  return wine;
}
#endif

}  // namespace

void StartGame(const std::string& gameExecutable) {
  const fs::path file = LocalFile(gameExecutable);
  // Checked here because a program that cannot be started is not reported
  // later, and the launcher would close with nothing started.
  if (!fs::is_regular_file(file))
    throw Exception("The game " + Text(file) + " is missing: press Full Check to restore the game files");
  // The game runs in its own folder; the launcher stays in the game folder,
  // where its next pass works.
  const std::string folder = Text(file.parent_path());
#ifndef _WIN32
  if (IsWindowsProgram(file)) {
    platform::SpawnDetached(Wine(file), {"wine", file.string()}, folder);
    return;
  }
#endif
  platform::SpawnDetached(Text(file), {Text(file)}, folder);
}

}  // namespace orv
