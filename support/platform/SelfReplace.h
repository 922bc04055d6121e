#pragma once
// Putting the updater's verified new version in the place of the running
// one, and starting it again.
#include <filesystem>
#include <string>
#include <vector>

#include "support/platform/AnchoredFolder.h"

namespace orv::platform {

enum class TRestart {
  // The new version stands in the running program's place (POSIX replaces a
  // running program's file by a rename); the caller runs it in its own
  // process with RestartInPlace once the pass has ended.
  InPlace,
  // A script of its own ends this process, puts the new version in place and
  // starts it (Windows, where a running program's file cannot be replaced:
  // Update.bat).
  ByScript,
  // The named file is not the running program: the new version is in place,
  // and this program goes on as it is.
  Beside,
};

// newVersion: a complete file of folder whose sum has been checked; name: the
// updater's file, a bare name in the folder. restartArguments are what the
// new version is started with, its program name first.
TRestart InstallNewVersion(const TAnchoredFolder& folder, const std::string& newVersion, const std::string& name,
                           const std::vector<std::string>& restartArguments);

// Runs program in this very process (same process id, same standard
// streams), with arguments as its argv (argv[0] first). Returns only by
// raising EInOutError when the system refuses.
[[noreturn]] void RestartInPlace(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Removes what a replacement stopped halfway left behind, for a pass whose
// updater is already current (Windows: Update.bat and <name>.New; POSIX
// leaves nothing).
void RemoveSelfReplaceLeftovers(const TAnchoredFolder& folder, const std::string& name);

}  // namespace orv::platform
