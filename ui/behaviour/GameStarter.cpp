#include "ui/behaviour/GameStarter.h"

#include <filesystem>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/Misc.h"
#include "support/Utf8Path.h"
#include "support/platform/Process.h"
#include "support/platform/WindowsPrograms.h"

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

}  // namespace

void StartGame(const std::string& gameExecutable) {
  const fs::path file = LocalFile(gameExecutable);
  // Checked here because a program that cannot be started is not reported
  // later, and the launcher would close with nothing started.
  if (!fs::is_regular_file(file))
    throw Exception(
        Tr("The game {file} is missing: press Full Check to restore the game files", {{"file", Text(file)}}));
  // The game runs in its own folder; the launcher stays in the game folder,
  // where its next pass works.
  const std::string folder = Text(file.parent_path());
  if (platform::NeedsWine(file)) {
    const std::string wine = platform::FindWine();
    if (wine.empty())
      throw Exception(Tr("The game {file} is a Windows program: install Wine (the package \"wine\") to start it from "
                         "the launcher",
                         {{"file", file.string()}}));
    platform::SpawnDetached(wine, {"wine", file.string()}, folder);
    return;
  }
  platform::SpawnDetached(Text(file), {Text(file)}, folder);
}

}  // namespace orv
