#include "engine/HostsElevation.h"

#include <filesystem>

#include "engine/HostsStep.h"
#include "engine/PassContext.h"
#include "support/Stream.h"
#include "support/TempFolder.h"
#include "support/platform/Elevation.h"

namespace orv {

namespace {

namespace fs = std::filesystem;

const std::string kNotChanged = "The hosts file was not changed: ";

// The folder of the step's input, gone on every path.
struct TInputFolder {
  fs::path path = MakeTempFolder("orv-hosts-");
  ~TInputFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Why the step ended without the hosts file changed, for its exit status.
std::string StepFailure(int status) {
  switch (static_cast<THostsStepStatus>(status)) {
    case THostsStepStatus::InputRefused:
      return "the step with administrator rights refused the entries handed to it";
    case THostsStepStatus::HostsFileUnwritable:
      return "it could not be written even with administrator rights";
    default:
      return "the step with administrator rights failed (exit status " + std::to_string(status) + ")";
  }
}

}  // namespace

void ApplyHostsWithRights(TPassContext& pass, const std::vector<std::string>& entries) {
  if (!pass.Options().AskForRights) {
    pass.ReportFailure(kNotChanged +
                       "it needs administrator rights, which the updater asks for only with a player at the "
                       "console; run it once as administrator");
    return;
  }
  try {
    // A fresh folder open to this user only, a new file in it.
    const TInputFolder folder;
    const fs::path input = folder.path / "hosts-entries.txt";
    {
      const std::string text = HostsStepInput(entries);
      TFileStream file(input, TFileMode::fmCreate);
      file.WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
    }
    pass.ShowStatus(kAskingForHostsRights);
    const int status = platform::RunSelfElevated({std::string(kApplyHostsCommand), Utf8(input)});
    if (status != static_cast<int>(THostsStepStatus::Applied)) {
      pass.ReportFailure(kNotChanged + StepFailure(status));
      return;
    }
    pass.ShowStatus("Hosts file chamged");
  } catch (const platform::EElevationRefused& error) {
    pass.ReportFailure(kNotChanged + error.what());
  } catch (const EInOutError& error) {
    pass.ReportFailure(kNotChanged + error.what());
  }
}

}  // namespace orv
