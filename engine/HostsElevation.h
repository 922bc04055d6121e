#pragma once
// The pass's side of the elevated hosts step (HostsStep.h): it hands the
// list over, asks for the rights, and reports in one sentence what was not
// done and why, while the pass goes on.
#include "engine/PackedList.h"

namespace orv {

class TPassContext;

// list: the packed list the pass applies, whose valid hosts entries are
// partly missing from the system's hosts file, which this user may not
// change.
void ApplyHostsWithRights(TPassContext& pass, const TPackedList& list);

}  // namespace orv
