/*
 * Patches the hosts file for the pass and for the elevated step. Both read the file's trimmed
 * lines and let PatchHostsLines decide, then write the result through a file replacement that is
 * committed only once the whole text is written. UpdateHostsFile uses the configured path or the
 * system's file. When the system's file cannot be opened for replacement and elevation is
 * available, it hands the packed list to the elevated step instead. Otherwise it raises an error
 * that tells the player what rights are needed.
 */
#include "engine/HostsUpdate.h"

#include "engine/HostsElevation.h"
#include "engine/HostsPatch.h"
#include "engine/PassContext.h"
#include "i18n/Texts.h"
#include "support/Misc.h"
#include "support/TextFile.h"
#include "support/Utf8Path.h"
#include "support/platform/Elevation.h"
#include "support/platform/HostsFile.h"

namespace orv {

std::optional<std::vector<std::string>> PatchedHostsLines(const std::filesystem::path& file,
                                                          const std::vector<std::string>& entries) {
  std::vector<std::string> lines;
  {
    // The reader lives in its own scope, so it is gone before the patch is decided.
    TTextFileReader reader(file);
    for (std::string line; reader.ReadLine(line);) lines.emplace_back(TrimLine(line));
  }
  return PatchHostsLines(std::move(lines), entries);
}

std::unique_ptr<platform::TFileReplacement> OpenHostsReplacement(const std::filesystem::path& file) {
  // A hosts file mounted on its own, as in containers, is rewritten where it is.
  return std::make_unique<platform::TFileReplacement>(file, platform::TOldName::FollowLink,
                                                     platform::TWhenPinned::RewriteInPlace);
}

void WriteHostsLines(platform::TFileReplacement& replacement, const std::vector<std::string>& lines) {
  std::string content;
  // Every line, the last one included, ends with the platform's line ending.
  for (const std::string& line : lines) content.append(line).append(platform::kLineEnding);
  replacement.Write(content);
  // The file is committed only after the whole content is written.
  replacement.Commit();
}

void UpdateHostsFile(TPassContext& pass, const std::vector<std::string>& entries, const TPackedList& list) {
  const std::string& hostsPath = pass.Options().HostsPath;
  // An empty HostsPath means the system's hosts file.
  const std::filesystem::path file = hostsPath.empty() ? platform::SystemHostsFile() : Utf8Path(hostsPath);
  const std::optional<std::vector<std::string>> patched = PatchedHostsLines(file, entries);
  // When every mapping is present, no replacement is opened, so no rights are needed.
  if (!patched) return;
  std::unique_ptr<platform::TFileReplacement> replacement;
  try {
    replacement = OpenHostsReplacement(file);
  } catch (const EInOutError& error) {
    // The elevated step knows only the system's hosts file.
    if (hostsPath.empty() && platform::ElevationAvailable()) {
      // The step is handed the packed list, not the entries, and verifies that list again itself.
      ApplyHostsWithRights(pass, list);
      return;
    }
    throw EInOutError(Tr("{cause}. Changing the hosts file needs administrator rights: run the updater once as "
                         "administrator, or make the file writable for your user",
                         {{"cause", error.what()}}));
  }
  pass.ShowStatus(Tr("Applying changes to Hosts"));
  WriteHostsLines(*replacement, *patched);
  pass.ShowStatus(Tr("Hosts file chamged"));
}

}  // namespace orv
