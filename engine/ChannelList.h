#pragma once
// The release channels a patch tree offers, channels.lst at its root,
// signed beside it as channels.lst.sig (a channel list's signature). One
// line per channel, NAME|TITLE|FOLDER: the name players and the command
// line choose by, the title the options dialog shows, and the folder of the
// channel's tree, which is the root itself (empty) for exactly one channel
// and "channels/NAME" for every other. No folder can lead anywhere else, so
// no list, signed or not, sends a pass out of the tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/Exception.h"

namespace orv {

inline constexpr std::string_view kChannelListName = "channels.lst";
// The tree's folder that holds every channel but the root's.
inline constexpr std::string_view kChannelsFolder = "channels";
// A channel list larger than this is refused unread.
inline constexpr std::int64_t kMaxChannelListSize = 64 * 1024;
inline constexpr std::size_t kMaxChannels = 64;
inline constexpr std::size_t kMaxChannelTitleSize = 64;

class EChannelListError : public Exception {
 public:
  using Exception::Exception;
};

struct TChannel {
  std::string name;
  std::string title;
  std::string folder;  // empty: the tree's root

  bool IsRoot() const { return folder.empty(); }
  bool operator==(const TChannel&) const = default;
};

// "channels/NAME": the folder of a channel other than the root's.
std::string ChannelFolder(std::string_view name);

// The channels of a list's text, in its order. Raises EChannelListError
// naming the line and its fault: a name that is no channel name, a title
// empty, too long or holding control characters or "|", a folder that is
// not the channel's own, a name given twice, no root channel or two, more
// than kMaxChannels lines.
std::vector<TChannel> ParseChannelList(std::string_view text);

// The list's text, lines ending in CR LF; the channels must be valid.
std::string ChannelListText(const std::vector<TChannel>& channels);

// The channel of that name, or nullptr.
const TChannel* FindChannel(const std::vector<TChannel>& channels, std::string_view name);

}  // namespace orv
