#include "ui/behaviour/LauncherSettings.h"

#include "BuildSettings.h"

namespace orv {

TLauncherSettings TLauncherSettings::FromBuild() {
  return {settings::ProductTitle, settings::ShortcutName, settings::NewsUrl,
          settings::PatchUrl,     settings::GameExecutable, settings::BackupSwitch,
          settings::ListPublicKey};
}

}  // namespace orv
