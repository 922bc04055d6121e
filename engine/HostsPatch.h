#pragma once
// The decision part of hosts-file patching: which lines to comment out and
// which mappings to add, kept apart from the file so it can be judged alone.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr const char* kHostsBlockStart = "#-------- Added by OrvUpdater --------";
inline constexpr const char* kHostsBlockEnd = "#-----------------";

// What is wrong with one "address|host" line of the update list's hosts
// section, as the end of a sentence about it; empty when it is a valid
// entry: exactly one "|", an IP address literal before it and a DNS host
// name after it (see support/HostSyntax.h).
std::string HostsEntryFault(std::string_view entry);

// lines: the hosts file's lines, trimmed; entries: "address|host" lines of
// the update list. Returns the whole new file as lines, with every active
// line that names a listed host without its address commented out and a
// marked block of the missing mappings at the end; nothing when every
// mapping is present. Raises, naming the entry, when any entry is not valid
// (HostsEntryFault), before anything is decided.
std::optional<std::vector<std::string>> PatchHostsLines(std::vector<std::string> lines,
                                                        const std::vector<std::string>& entries);

}  // namespace orv
