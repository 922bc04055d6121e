#include "ui/qt/LauncherResources.h"

#include <QtCore/QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE names a function outside any namespace.
static void RegisterLauncherResources() { Q_INIT_RESOURCE(launcher); }

namespace orv {

void UseLauncherResources() {
  static std::once_flag once;
  std::call_once(once, RegisterLauncherResources);
}

}  // namespace orv
