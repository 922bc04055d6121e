// The replacement script is Update.bat, run by the command interpreter: it
// ends every process of the updater's image name, waits two seconds, puts
// <name>.New in the place of <name> and starts <name> from the game folder
// with no arguments, so the new updater runs with its built-in settings.
#include "support/platform/SelfReplace.h"

#include <filesystem>

#include "support/Misc.h"

namespace orv::platform {

namespace {
constexpr const char* kScriptName = "Update.bat";
}  // namespace

std::string WriteSelfReplaceScript(const std::string& name, const std::vector<std::string>& /*restartArguments*/) {
  WriteUpdateBatch(name);
  return kScriptName;
}

void RemoveSelfReplaceLeftovers(const std::string& name) {
  std::error_code ignored;  // whatever cannot go now goes on a later pass
  std::filesystem::remove(kScriptName, ignored);
  std::filesystem::remove(name + ".New", ignored);
}

}  // namespace orv::platform
