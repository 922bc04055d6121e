/*
 * Moves the options dialog's choices between stored settings and the game's ini file. Stored
 * values become box items, with -1 when not listed. Applying writes back only chosen items, and
 * stored settings only when they differ.
 */
#include "ui/behaviour/OptionsChoices.h"

#include <span>

#include "support/IniFile.h"
#include "ui/behaviour/GameOptions.h"
#include "ui/behaviour/RevisionSettings.h"
#include "ui/behaviour/WindowLanguage.h"

namespace orv {

namespace {

constexpr std::int64_t kMegabyte = 1024 * 1024;

// The box's item of a stored limit; none for a limit the box does not list.
int SpeedLimitItem(std::int64_t bytesPerSecond) {
  // A limit must be whole megabytes and at most 1000; for example, 3145728 bytes gives the item of
  // value 3. The upper check keeps the int cast in range.
  if (bytesPerSecond % kMegabyte != 0 || bytesPerSecond / kMegabyte > 1000) return -1;
  return ChoiceItem(kSpeedLimits, static_cast<int>(bytesPerSecond / kMegabyte));
}

// -1 keeps the box's default item.
void Select(int& box, int item) {
  if (item >= 0) box = item;
}

void WriteChoice(TIniFile& ini, const char* key, int item, std::span<const TChoice> choices) {
  // item indexes choices, and the value stored there is written.
  if (item >= 0) ini.WriteInteger("Video", key, choices[static_cast<std::size_t>(item)].value);
}

}  // namespace

void LoadOptionsChoices(const std::string& productTitle, std::int32_t buildBackupSwitch,
                        const std::function<void(const OptionsChoices&)>& show) {
  OptionsChoices choices;
  try {
    choices.backup = ReadBackupSwitch(productTitle, buildBackupSwitch) == 1;
    Select(choices.speedLimit, SpeedLimitItem(ReadSpeedLimit(productTitle)));
    Select(choices.language, LanguageItem(ReadLanguage(productTitle)));
    ReadGameOptions(TIniFile(OptionsFileName()), choices);
  } catch (...) {
    // The dialog still receives whatever was read before the failure, then the error propagates.
    show(choices);
    throw;
  }
  show(choices);
}

void ReadGameOptions(const TIniFile& ini, OptionsChoices& choices) {
  Select(choices.resolution, ResolutionItem(ini.ReadInteger("Video", "GamePlayViewportX", 0),
                                            ini.ReadInteger("Video", "GamePlayViewportY", 0)));
  Select(choices.colorQuality, ChoiceItem(kColorQualities, ini.ReadInteger("Video", "ColorBits", 0)));
  Select(choices.refreshRate, ChoiceItem(kRefreshRates, ini.ReadInteger("Video", "RefreshRate", 0)));
  // These defaults apply when the key is absent.
  choices.lowDetail = ini.ReadBool("Video", "IsKeepMinFrameRate", true);
  choices.fullScreen = ini.ReadBool("Video", "StartupFullScreen", false);
  Select(choices.loot, LootItem(ini.ReadInteger("Game", "PartyLooting", 0)));
}

void WriteGameOptions(TIniFile& ini, const OptionsChoices& choices) {
  if (choices.resolution >= 0) {
    // One item gives both the width and the height.
    const TResolution& resolution = kResolutions[choices.resolution];
    ini.WriteInteger("Video", "GamePlayViewportX", resolution.width);
    ini.WriteInteger("Video", "GamePlayViewportY", resolution.height);
  }
  WriteChoice(ini, "ColorBits", choices.colorQuality, kColorQualities);
  WriteChoice(ini, "RefreshRate", choices.refreshRate, kRefreshRates);
  ini.WriteBool("Video", "IsKeepMinFrameRate", choices.lowDetail);
  ini.WriteBool("Video", "StartupFullScreen", choices.fullScreen);
  if (choices.loot >= 0) ini.WriteInteger("Game", "PartyLooting", choices.loot);
}

void ApplyOptionsChoices(const OptionsChoices& choices, const std::string& productTitle,
                         std::int32_t buildBackupSwitch) {
  TIniFile ini(OptionsFileName());
  // Game options are written only into an ini file that already exists.
  if (ini.Exists()) WriteGameOptions(ini, choices);
  const std::int32_t backupSwitch = choices.backup ? 1 : 0;
  // The backup switch is compared with the stored one, or with the build's when none is stored.
  if (backupSwitch != ReadBackupSwitch(productTitle, buildBackupSwitch)) WriteBackupSwitch(productTitle, backupSwitch);
  if (choices.speedLimit >= 0) {
    // The value is widened before multiplying; an item of value 5 gives 5242880 bytes per second.
    const std::int64_t limit = std::int64_t{kSpeedLimits[static_cast<std::size_t>(choices.speedLimit)].value} * kMegabyte;
    if (limit != ReadSpeedLimit(productTitle)) WriteSpeedLimit(productTitle, limit);
  }
  // The language is written only when one is chosen and it differs from the stored one.
  if (choices.language >= 0 && LanguageOfItem(choices.language) != ReadLanguage(productTitle))
    WriteLanguage(productTitle, LanguageOfItem(choices.language));
}

}  // namespace orv
