#pragma once
// The list's host mappings added to the hosts file, which is replaced whole
// once the new text is complete (rewritten in place when mounted on its own).
#include <string>
#include <vector>

namespace orv {

class TPassContext;

void UpdateHostsFile(TPassContext& pass, const std::vector<std::string>& entries);

}  // namespace orv
