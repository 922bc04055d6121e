#pragma once
// What the options dialog's boxes hold, and how they are read from and
// written to the game's options file and the player's updater settings.
// Boxes are item indexes, -1 for none; the front end shows and edits them.
#include <cstdint>
#include <functional>
#include <string>

namespace orv {

class TIniFile;

struct OptionsChoices {
  int resolution = -1;
  int colorQuality = -1;
  int refreshRate = -1;
  bool lowDetail = false;
  bool fullScreen = false;
  int loot = -1;
  bool backup = false;
  int speedLimit = -1;  // an item of kSpeedLimits
  int language = -1;    // an item of LanguageBoxTexts

  bool operator==(const OptionsChoices&) const = default;
};

// The dialog's creation: the backup choice and speed limit the passes
// receive, the player's language, then the options file of the current directory, handed to show.
// A value outside a box's list leaves the box as it was. A bad boolean text
// stops the reading at its key: show still gets the boxes before it
// filled, then the error is raised.
void LoadOptionsChoices(const std::string& productTitle, std::int32_t buildBackupSwitch,
                        const std::function<void(const OptionsChoices&)>& show);

// The options file's keys alone, as LoadOptionsChoices reads them.
void ReadGameOptions(const TIniFile& ini, OptionsChoices& choices);
// A box without a selection writes nothing: the file keeps the game's value.
void WriteGameOptions(TIniFile& ini, const OptionsChoices& choices);

// Apply: writes the options file when there is one (Apply never creates it:
// that is the game's to make), then keeps the backup choice and the speed
// limit. The backup choice is stored only when the player changed it, so
// that an untouched box follows the value a later build brings; a limit
// stored by other means stays while no item is chosen. A language chosen
// shows from the launcher's next start. Raises when a write
// fails, the writes before it kept.
void ApplyOptionsChoices(const OptionsChoices& choices, const std::string& productTitle,
                         std::int32_t buildBackupSwitch);

}  // namespace orv
