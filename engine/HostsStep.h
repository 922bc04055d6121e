#pragma once
// The hosts file changed by a step of its own with administrator rights,
// while the pass runs with the player's: the pass writes the list's checked
// entries into a file of its own and starts this program again, elevated,
// as "<program> --apply-hosts <file>". The elevated step trusts nothing but
// that path: it patches only the system's hosts file (never a file the
// input or the command line names), reads at most a small bounded file, and
// applies it only when the whole file is exactly what the pass writes, every
// entry an address and a host name by the strict host syntax. A file that
// another program of the player's could have changed is judged by its
// content, since no secret can be kept from the player's own programs.
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr std::string_view kApplyHostsCommand = "--apply-hosts";

// The elevated step's exit codes.
enum class THostsStepStatus : int { Applied = 0, InputRefused = 3, HostsFileUnwritable = 4 };

// The input file's text for these entries ("address|host" lines).
std::string HostsStepInput(const std::vector<std::string>& entries);
// The entries of an input file's text; raises Exception, saying what is
// wrong, for anything but exactly what HostsStepInput writes.
std::vector<std::string> HostsStepEntries(std::string_view input);

// The elevated side: applies the input file's entries to the system's hosts
// file. arguments: the program's own, its name first; true when they ask
// for this step, which has then run and set status.
bool RunHostsStepIfAsked(const std::vector<std::string>& arguments, int& status);

}  // namespace orv
