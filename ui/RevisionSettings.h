#pragma once
// The updater's values in the per-user settings of the product title, group
// "Updater": the last applied revision ("Revision") and the player's backup
// choice ("Backup"). The registry under HKEY_CURRENT_USER\Software\<title>
// on Windows, <XDG config>/<title>.conf elsewhere, the very file the
// command-line updater uses.
#include <cstdint>
#include <string>

namespace orv {

// -1 when nothing is stored or the stored text is no whole number. Raises
// when the value is stored as something else than text or a number.
std::int32_t ReadRevision(const std::string& productTitle);

// Keeps a value that is stored as text as text, and writes a number
// otherwise. Raises EInOutError when the settings cannot be written.
void WriteRevision(const std::string& productTitle, std::int32_t revision);

// The backup switch the window's passes receive (0 = off, 1 = on): the
// player's stored choice, or buildValue while none is stored or the stored
// value is no whole number.
std::int32_t ReadBackupSwitch(const std::string& productTitle, std::int32_t buildValue);

// Raises EInOutError when the settings cannot be written.
void WriteBackupSwitch(const std::string& productTitle, std::int32_t backupSwitch);

}  // namespace orv
