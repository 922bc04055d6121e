#pragma once
// The hosts file changed by a step of its own with administrator rights,
// while the pass runs with the player's: the pass writes its input
// (HostsStepInput.h) into a fresh folder only the player may write and
// starts this program again, elevated, as "<program> --apply-hosts
// <folder>". The step trusts nothing but that path: it patches only the
// system's hosts file (never a file the input or the command line names),
// reads small bounded files, and applies the hosts entries of the list it
// verified again itself, never entries it was handed.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/PassOptions.h"

namespace orv {

inline constexpr std::string_view kApplyHostsCommand = "--apply-hosts";

// The elevated step's exit codes.
enum class THostsStepStatus : int { Applied = 0, InputRefused = 3, HostsFileUnwritable = 4 };

// The elevated side: the hosts entries of the verified list in the input
// folder applied to hostsFile; what it raised is written to the standard
// error.
THostsStepStatus RunHostsStep(const std::filesystem::path& input, const TPassBuild& build,
                              const std::filesystem::path& hostsFile);

// arguments: the program's own, its name first; true when they ask for the
// step, which has then run on the system's hosts file and set status.
bool RunHostsStepIfAsked(const std::vector<std::string>& arguments, const TPassBuild& build, int& status);

}  // namespace orv
