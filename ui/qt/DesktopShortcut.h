#pragma once
// A shortcut to the running launcher on the player's desktop.
#include <string>

namespace orv {

// Places "<desktop>/<ShortcutName>" (.lnk on Windows, .desktop elsewhere)
// that starts this program from its own folder, replacing one of that name.
// Does nothing when ShortcutName is empty. Creates no desktop folder and,
// like any shortcut, reports no failure: a missing shortcut costs the player
// nothing but a click.
void CreateDesktopShortcut(const std::string& ShortcutName, const std::string& Description);

}  // namespace orv
