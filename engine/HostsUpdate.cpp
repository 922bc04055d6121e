#include "engine/HostsUpdate.h"

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/HostsPatch.h"
#include "engine/PassContext.h"
#include "support/Misc.h"
#include "support/TextFile.h"
#include "support/Utf8Path.h"
#include "support/platform/HostsFile.h"
#include "support/platform/ReplaceFile.h"

namespace orv {

void UpdateHostsFile(TPassContext& pass, const std::vector<std::string>& entries) {
  const std::string& hostsPath = pass.Options().HostsPath;
  const std::filesystem::path file = hostsPath.empty() ? platform::SystemHostsFile() : Utf8Path(hostsPath);
  std::vector<std::string> lines;
  {
    TTextFileReader reader(file);
    for (std::string line; reader.ReadLine(line);) lines.emplace_back(TrimLine(line));
  }
  const std::optional<std::vector<std::string>> patched = PatchHostsLines(std::move(lines), entries);
  if (!patched) return;
  std::unique_ptr<platform::TFileReplacement> replacement;
  try {
    // A hosts file mounted on its own, as in containers, is rewritten where it is.
    replacement = std::make_unique<platform::TFileReplacement>(file, platform::TWhenPinned::RewriteInPlace);
  } catch (const EInOutError& error) {
    throw EInOutError(std::string(error.what()) +
                      ". Changing the hosts file needs administrator rights: run the updater once as "
                      "administrator, or make the file writable for your user");
  }
  pass.ShowStatus(Tr("Applying changes to Hosts"));
  std::string content;
  for (const std::string& line : *patched) content.append(line).append(platform::kLineEnding);
  replacement->Write(content);
  replacement->Commit();
  pass.ShowStatus(Tr("Hosts file chamged"));
}

}  // namespace orv
