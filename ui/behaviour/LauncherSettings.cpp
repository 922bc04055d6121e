/*
 * Fills the launcher settings from the build's constants. The pass-related fields come from
 * TPassBuild::FromBuild.
 */
#include "ui/behaviour/LauncherSettings.h"

#include <utility>

#include "BuildSettings.h"

namespace orv {

TLauncherSettings TLauncherSettings::FromBuild() {
  TPassBuild pass = TPassBuild::FromBuild();
  // The values follow the struct's field order.
  return {std::move(pass.ProductTitle),
          settings::ShortcutName,
          settings::NewsUrl,
          std::move(pass.PatchUrls),
          settings::GameExecutable,
          pass.BackupSwitch,
          std::move(pass.ListPublicKey),
          pass.MaxListSize,
          pass.UseZstd,
          settings::ButtonCaptions};
}

}  // namespace orv
