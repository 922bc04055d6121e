#pragma once
// What the pass hands the step that changes the hosts file with
// administrator rights (HostsStep.h), in a fresh folder only the player may
// write: the update list as its server sent it, its signature when a key is
// built in, and the game folder and release channel it is for. The step
// takes the hosts entries from that list itself, once it has verified the
// list again: with a key, its signature and that its revision is not older
// than the folder's stored ones; without one, that it is the list whose sum
// the pass kept in the player's settings. A program of the player's that
// starts the step can thus make it apply only entries the operator signed
// (with a key), or those of the list this updater last handed over.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/PackedList.h"
#include "engine/PassOptions.h"

namespace orv {

struct THostsStepRequest {
  std::filesystem::path gameFolder;
  std::string channel;  // empty: the root's
  TPackedList list;     // a list with no signature has its sum kept
};

// Writes the request into folder, which only this user may write; without
// a signature, keeps the list's sum in the settings of productTitle. Raises
// EInOutError when either cannot be written.
void WriteHostsStepInput(const std::filesystem::path& folder, const THostsStepRequest& request,
                         const std::string& productTitle);

// The step's side: the hosts section of the list in folder, verified again
// as this build verifies lists. Raises Exception, saying what is wrong, for
// a folder or file others may write, a link, a file larger than it can be,
// a request that is not exactly what the pass writes, and a list that does
// not pass or asks for no hosts entries.
std::vector<std::string> VerifiedHostsEntries(const std::filesystem::path& folder, const TPassBuild& build);

}  // namespace orv
