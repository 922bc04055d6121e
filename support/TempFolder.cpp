/*
 * Creates a new folder under the system's temporary folder with a random name. MakeFolder tries up
 * to 100 names made of the prefix and ten random letters or digits. A maker function creates each
 * folder; it returns false when the name is already taken, so existing folders are never reused.
 * The two public functions differ only in which maker they pass: a plain directory restricted to
 * its owner, or the platform's private folder.
 */
#include "support/TempFolder.h"

#include <random>
#include <string>
#include <system_error>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/platform/PrivateFolder.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

using TFolderMaker = bool (*)(const fs::path& folder, std::error_code& error);

bool CreateOwnFolder(const fs::path& folder, std::error_code& error) {
  // create_directory returns false without an error when the name exists, and MakeFolder then
  // tries a new name.
  if (!fs::create_directory(folder, error)) return false;
  fs::permissions(folder, fs::perms::owner_all, error);
  return true;
}

fs::path MakeFolder(std::string_view prefix, TFolderMaker make) {
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  // Without a known temporary folder no attempt is made.
  if (error) throw EInOutError(Tr("The system's temporary folder is unknown: {reason}", {{"reason", error.message()}}));
  std::random_device seed;
  std::mt19937_64 random(seed());
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    // Ten picks from 36 characters give names like prefix plus "k3x9q0a7mz".
    for (int i = 0; i < 10; ++i) name += kLetters[pick(random)];
    const fs::path folder = base / name;
    // Made only when it did not exist: a folder someone else prepared is never taken.
    if (make(folder, error)) return folder;
    // A real error ends the tries at once; only a name that is already taken leads to another
    // attempt.
    if (error) break;
  }
  // Reached after an error or after 100 names that were all taken; only the first case has a
  // reason to report.
  if (error)
    throw EInOutError(Tr("Cannot make a temporary folder in \"{folder}\": {reason}",
                         {{"folder", base.string()}, {"reason", error.message()}}));
  throw EInOutError(Tr("Cannot make a temporary folder in \"{folder}\"", {{"folder", base.string()}}));
}

}  // namespace

fs::path MakeTempFolder(std::string_view prefix) { return MakeFolder(prefix, CreateOwnFolder); }

fs::path MakePrivateTempFolder(std::string_view prefix) { return MakeFolder(prefix, platform::CreatePrivateFolder); }

}  // namespace orv
