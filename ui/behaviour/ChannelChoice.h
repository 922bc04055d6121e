#pragma once
// The options dialog's "Release channel" box: shown only when the patch
// server offers more than one channel, it lists their titles and keeps the
// player's choice for the game folder. While it shows, the game settings
// below move down to make room for it.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ChannelList.h"

namespace orv {

struct TChannelBox {
  bool shown = false;
  std::vector<std::string> titles;  // in the offer's order
  int selected = -1;                // the chosen channel's item; -1 when it is not offered
};

// chosen: the folder's channel, empty for the root's.
TChannelBox ChannelBoxFor(const std::vector<TChannel>& offered, const std::string& chosen);

// Apply: keeps the selected item's channel for the folder (its next pass
// checks every listed file against that channel's list). Without a
// selection, or with the box hidden, nothing is written. Raises EInOutError
// when the settings cannot be written.
void ApplyChannelChoice(const std::vector<TChannel>& offered, int selected, const std::string& productTitle,
                        const std::filesystem::path& gameFolder);

// Where a control of the options dialog placed at layoutTop goes: the game
// settings move down by dialoglayout::kChannelRowShift while the box shows;
// the updater settings above and the buttons below stay.
int ControlTop(int layoutTop, bool boxShown);

}  // namespace orv
