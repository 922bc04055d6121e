// Alone in its file: a test builds it with other build settings.
#include <iterator>

#include "BuildSettings.h"
#include "engine/PassOptions.h"

namespace orv {

TPassBuild TPassBuild::FromBuild() {
  return {settings::ProductTitle,
          {std::begin(settings::PatchUrls), std::end(settings::PatchUrls)},
          settings::BackupSwitch,
          settings::MaxListSize,
          settings::ListPublicKey,
          settings::UseZstd};
}

}  // namespace orv
