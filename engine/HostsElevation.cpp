/*
 * Runs the hosts step with administrator rights. The game folder, channel and packed list are
 * written into a fresh private temporary folder, and this program is run elevated with the
 * apply-hosts command and that folder. Any exit status other than Applied, a refused elevation and
 * an input/output error each become one reported sentence rather than an exception.
 */
#include "engine/HostsElevation.h"

#include <filesystem>

#include "engine/HostsStep.h"
#include "engine/HostsStepInput.h"
#include "engine/PassContext.h"
#include "i18n/Texts.h"
#include "support/TempFolder.h"
#include "support/Utf8Path.h"
#include "support/platform/Elevation.h"

namespace orv {

namespace {

namespace fs = std::filesystem;

// The folder of the step's input, gone on every path.
struct TInputFolder {
  // The folder is made on construction, and its removal ignores errors so that the destructor
  // never throws.
  fs::path path = MakePrivateTempFolder("orv-hosts-");
  ~TInputFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Why the step ended without the hosts file changed, for its exit status.
std::string StepFailure(int status) {
  // A status the enum does not name falls to the default, which shows the raw number.
  switch (static_cast<THostsStepStatus>(status)) {
    case THostsStepStatus::InputRefused:
      return Tr("the step with administrator rights refused the update list handed to it");
    case THostsStepStatus::HostsFileUnwritable:
      return Tr("it could not be written even with administrator rights");
    default:
      return Tr("the step with administrator rights failed (exit status {status})",
                {{"status", std::to_string(status)}});
  }
}

void ReportNotChanged(TPassContext& pass, const std::string& cause) {
  pass.ReportFailure(Tr("The hosts file was not changed: {cause}", {{"cause", cause}}));
}

}  // namespace

void ApplyHostsWithRights(TPassContext& pass, const TPackedList& list) {
  // Without AskForRights no elevation is tried; the failure is only reported.
  if (!pass.Options().AskForRights) {
    // One literal, so that the catalogue check finds it.
    ReportNotChanged(
        pass,
        Tr("it needs administrator rights, which the updater asks for only with a player at the console; run it once as administrator"));
    return;
  }
  try {
    // A fresh folder open to this user only.
    const TInputFolder folder;
    const TPassOptions& options = pass.Options();
    WriteHostsStepInput(folder.path, {Utf8Path(pass.GameFolder()), options.Channel, list}, options.ProductTitle);
    pass.ShowStatus(Tr("Asking for administrator rights to change Hosts"));
    // The input folder stays until the step has exited, since it is removed only when folder goes
    // out of scope.
    const int status = platform::RunSelfElevated({std::string(kApplyHostsCommand), Utf8Text(folder.path)});
    if (status != static_cast<int>(THostsStepStatus::Applied)) {
      ReportNotChanged(pass, StepFailure(status));
      return;
    }
    pass.ShowStatus(Tr("Hosts file chamged"));
  } catch (const platform::EElevationRefused& error) {
    // A refused elevation is reported like a failed step, and the pass goes on.
    ReportNotChanged(pass, error.what());
  } catch (const EInOutError& error) {
    ReportNotChanged(pass, error.what());
  }
}

}  // namespace orv
