#pragma once
// The name of a release channel: 1 to 32 lower-case letters, digits and
// "-". It becomes a folder of the patch tree, a part of a URL and of a
// settings key, so it holds nothing any of them would read otherwise.
#include <string_view>

namespace orv {

inline constexpr std::size_t kMaxChannelNameSize = 32;

bool IsChannelName(std::string_view name);

}  // namespace orv
