#pragma once
// The pass's side of the elevated hosts step (HostsStep.h): it hands the
// checked entries over, asks for the rights, and reports in one sentence
// what was not done and why, while the pass goes on.
#include <string>
#include <vector>

namespace orv {

class TPassContext;

// entries: valid "address|host" lines, some missing from the system's
// hosts file, which this user may not change.
void ApplyHostsWithRights(TPassContext& pass, const std::vector<std::string>& entries);

}  // namespace orv
