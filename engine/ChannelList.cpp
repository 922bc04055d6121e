/*
 * Parses and writes the channel list, one NAME|TITLE|FOLDER line per channel. Each line is split
 * and its three fields checked. After each line the list as a whole is checked: no more than
 * kMaxChannels channels, no name twice, and one root channel. Any refusal throws EChannelListError
 * carrying the line's number, counted from 1. ChannelListText writes the lines back, and
 * FindChannel looks a channel up by name.
 */
#include "engine/ChannelList.h"

#include <algorithm>

#include "i18n/Texts.h"
#include "support/ChannelName.h"
#include "support/SafeText.h"

namespace orv {

namespace {

bool IsTitle(std::string_view title) {
  return !title.empty() && title.size() <= kMaxChannelTitleSize &&
         std::none_of(title.begin(), title.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           // Control bytes, DEL and '|' are refused; bytes above 0x7f pass, so UTF-8 titles are
           // accepted.
           return byte < 0x20 || byte == 0x7f || c == '|';
         });
}

TChannel ParseLine(std::string_view line) {
  const std::size_t first = line.find('|');
  // With no first bar the npos carries over, and the line is refused below.
  const std::size_t second = first == std::string_view::npos ? first : line.find('|', first + 1);
  // A line needs exactly two bars: one bar, or a third bar anywhere after the second, is refused.
  if (second == std::string_view::npos || line.find('|', second + 1) != std::string_view::npos)
    throw EChannelListError(Tr("it is not NAME|TITLE|FOLDER"));
  TChannel channel{std::string(line.substr(0, first)), std::string(line.substr(first + 1, second - first - 1)),
                   std::string(line.substr(second + 1))};
  if (!IsChannelName(channel.name))
    throw EChannelListError(Tr("the name {name} is not 1 to 32 lower-case letters, digits and \"-\"",
                               {{"name", QuotedForMessage(channel.name)}}));
  if (!IsTitle(channel.title))
    throw EChannelListError(Tr("the title {title} is empty, longer than 64 bytes, or holds control characters or \"|\"",
                               {{"title", QuotedForMessage(channel.title)}}));
  // The root channel's folder is not compared; every other channel must have exactly its own
  // folder.
  if (!channel.IsRoot() && channel.folder != ChannelFolder(channel.name))
    throw EChannelListError(
        Tr("the folder {folder} is not the channel's own, \"{own}\" in the tree (or empty for the root)",
           {{"folder", QuotedForMessage(channel.folder)}, {"own", ChannelFolder(channel.name)}}));
  return channel;
}

}  // namespace

// kChannelsFolder, a slash and the name, e.g. "beta" goes under kChannelsFolder + "/beta".
std::string ChannelFolder(std::string_view name) { return std::string(kChannelsFolder) + "/" + std::string(name); }

std::vector<TChannel> ParseChannelList(std::string_view text) {
  std::vector<TChannel> channels;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    // A last line without a newline gets npos from find, and the min clamps it to the text's end.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Blank lines are counted too, so the number in a refusal matches the line in the text.
    ++number;
    // CRLF line ends are accepted as well as LF.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    const auto refused = [number](const std::string& cause) {
      return EChannelListError(Tr("Refused the channel list: line {line}: {cause}",
                                  {{"line", std::to_string(number)}, {"cause", cause}}));
    };
    try {
      channels.push_back(ParseLine(line));
    } catch (const EChannelListError& error) {
      // Rethrown with the line number and the general refusal text around the cause.
      throw refused(error.what());
    }
    // Checked after the push, so line kMaxChannels+1 with a channel on it is the one refused.
    if (channels.size() > kMaxChannels)
      throw refused(Tr("more than {count} channels", {{"count", std::to_string(kMaxChannels)}}));
    const TChannel& added = channels.back();
    // Each new channel is compared with all earlier ones; the channel limit keeps this quadratic
    // count small.
    if (std::count_if(channels.begin(), channels.end(), [&](const TChannel& c) { return c.name == added.name; }) > 1)
      throw refused(Tr("the channel \"{channel}\" is named twice", {{"channel", added.name}}));
    if (added.IsRoot() && std::count_if(channels.begin(), channels.end(), [](const TChannel& c) { return c.IsRoot(); }) > 1)
      throw refused(Tr("a second channel has the root as its folder"));
  }
  // Empty or blank-only text is refused here as well.
  if (std::none_of(channels.begin(), channels.end(), [](const TChannel& c) { return c.IsRoot(); }))
    throw EChannelListError(Tr("Refused the channel list: no channel has the root as its folder"));
  return channels;
}

std::string ChannelListText(const std::vector<TChannel>& channels) {
  std::string text;
  // Written with CRLF, which ParseChannelList reads back; nothing here checks the fields.
  for (const TChannel& channel : channels) text += channel.name + "|" + channel.title + "|" + channel.folder + "\r\n";
  return text;
}

const TChannel* FindChannel(const std::vector<TChannel>& channels, std::string_view name) {
  const auto found = std::find_if(channels.begin(), channels.end(), [&](const TChannel& c) { return c.name == name; });
  // The pointer points into channels and stays valid only while that vector is unchanged.
  return found == channels.end() ? nullptr : &*found;
}

}  // namespace orv
