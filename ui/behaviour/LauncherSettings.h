#pragma once
// The settings the launcher is built with. The window holds one copy for the
// life of the process; tests hand it other servers through the same value.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/PassOptions.h"

namespace orv {

struct TLauncherSettings {
  std::string ProductTitle;
  std::string ShortcutName;
  std::string NewsUrl;
  // The patch servers' base URLs, in the order they are tried.
  std::vector<std::string> PatchUrls;
  // Relative to the game folder, with backslashes as the update list writes paths.
  std::string GameExecutable;
  std::int32_t BackupSwitch = 0;
  // Hex Ed25519 key the update list must be signed with; empty for none.
  std::string ListPublicKey;
  // The largest packed update list taken, in bytes.
  std::int64_t MaxListSize = kDefaultMaxListSize;
  // Whether passes take the zstd copies a patch tree offers.
  bool UseZstd = true;
  // The windows draw the picture buttons' captions in the player's
  // language; off for button pictures that carry words of their own.
  bool ButtonCaptions = true;

  // What every pass of the window is built with.
  TPassBuild PassBuild() const {
    return {ProductTitle, PatchUrls, BackupSwitch, MaxListSize, ListPublicKey, UseZstd};
  }

  // The values fixed by the build (cmake/BuildSettings.cmake).
  static TLauncherSettings FromBuild();
};

}  // namespace orv
