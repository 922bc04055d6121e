/*
 * Accepts a name only when it is non-empty, at most kMaxChannelNameSize long, and made only of
 * a-z, 0-9 and "-".
 */
#include "support/ChannelName.h"

#include <algorithm>

namespace orv {

bool IsChannelName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxChannelNameSize && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
         });
}

}  // namespace orv
