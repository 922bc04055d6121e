#include "ui/behaviour/LauncherSettings.h"

#include <iterator>

#include "BuildSettings.h"

namespace orv {

TLauncherSettings TLauncherSettings::FromBuild() {
  return {settings::ProductTitle,
          settings::ShortcutName,
          settings::NewsUrl,
          {std::begin(settings::PatchUrls), std::end(settings::PatchUrls)},
          settings::GameExecutable,
          settings::BackupSwitch,
          settings::ListPublicKey};
}

}  // namespace orv
