/*
 * Builds the channel box from the offered channels, writes the chosen channel back for the folder,
 * and moves the game settings while the box shows.
 */
#include "ui/behaviour/ChannelChoice.h"

#include "ui/behaviour/DialogLayout.h"
#include "ui/behaviour/RevisionSettings.h"

namespace orv {

TChannelBox ChannelBoxFor(const std::vector<TChannel>& offered, const std::string& chosen) {
  TChannelBox box;
  box.shown = offered.size() > 1;
  if (!box.shown) return box;
  for (const TChannel& channel : offered) {
    // The root channel matches an empty choice. With no match, selected stays -1; with several
    // matches, the last one wins.
    if (channel.IsRoot() ? chosen.empty() : channel.name == chosen) box.selected = static_cast<int>(box.titles.size());
    box.titles.push_back(channel.title);
  }
  return box;
}

void ApplyChannelChoice(const std::vector<TChannel>& offered, int selected, const std::string& productTitle,
                        const std::filesystem::path& gameFolder) {
  if (offered.size() < 2 || selected < 0 || selected >= static_cast<int>(offered.size())) return;
  const TChannel& channel = offered[static_cast<std::size_t>(selected)];
  WriteChannel(productTitle, gameFolder, channel.IsRoot() ? std::string() : channel.name);
}

int ControlTop(int layoutTop, bool boxShown) {
  using namespace dialoglayout;
  // Example: the resolution box at top 143 lies between kGameSettingsTop 127 and the Apply
  // button's top 290, so with the box shown it moves to 161. The speed limit box at 78 stays where
  // it is.
  const bool gameSetting = layoutTop >= kGameSettingsTop && layoutTop < kApplyButton.place.top;
  return boxShown && gameSetting ? layoutTop + kChannelRowShift : layoutTop;
}

}  // namespace orv
