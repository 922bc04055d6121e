/*
 * Runs the elevated hosts step. It verifies the input folder's list and takes its hosts entries
 * from it, then patches the given hosts file, writing it only when a mapping is missing. Each
 * failure is written to the standard error and becomes an exit code, and which try block raised
 * decides which code.
 */
#include "engine/HostsStep.h"

#include <cstdio>

#include "engine/HostsStepInput.h"
#include "engine/HostsUpdate.h"
#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/Utf8Path.h"
#include "support/platform/HostsFile.h"

namespace orv {

namespace {

void ReportError(const std::exception& error) {
  std::fprintf(stderr, "%s\n", Tr("error: {cause}", {{"cause", error.what()}}).c_str());
}

}  // namespace

THostsStepStatus RunHostsStep(const std::filesystem::path& input, const TPassBuild& build,
                              const std::filesystem::path& hostsFile) {
  // Filled in the first try, so a refused input returns InputRefused before the hosts file is even
  // read.
  std::vector<std::string> entries;
  try {
    entries = VerifiedHostsEntries(input, build);
  } catch (const std::exception& error) {
    ReportError(error);
    return THostsStepStatus::InputRefused;
  }
  try {
    const std::optional<std::vector<std::string>> patched = PatchedHostsLines(hostsFile, entries);
    // No patch means every mapping is already present, and the file is left untouched.
    if (patched) WriteHostsLines(*OpenHostsReplacement(hostsFile), *patched);
  } catch (const std::exception& error) {
    ReportError(error);
    return THostsStepStatus::HostsFileUnwritable;
  }
  return THostsStepStatus::Applied;
}

bool RunHostsStepIfAsked(const std::vector<std::string>& arguments, const TPassBuild& build, int& status) {
  // False lets the caller go on as usual, for example for {"prog"} or {"prog", "--other"}.
  if (arguments.size() < 2 || arguments[1] != kApplyHostsCommand) return false;
  // For example {"prog", "--apply-hosts"} or a fourth argument is refused with status 3, and the
  // step does not run.
  if (arguments.size() != 3) {
    ReportError(Exception("it takes exactly one input folder"));
    status = static_cast<int>(THostsStepStatus::InputRefused);
    return true;
  }
  // The hosts file comes from the platform, never from the arguments.
  status = static_cast<int>(RunHostsStep(Utf8Path(arguments[2]), build, platform::SystemHostsFile()));
  return true;
}

}  // namespace orv
