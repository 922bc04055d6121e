#include "support/platform/Elevation.h"

#include <windows.h>
// After <windows.h>, which it builds on.
#include <objbase.h>
#include <shellapi.h>

#include "i18n/Texts.h"
#include "support/platform/win/CommandLine.h"
#include "support/platform/win/RunningProgram.h"
#include "support/platform/win/WindowsError.h"

namespace orv::platform {

namespace {

// A step that has not ended by then is left to itself (a process with more
// rights cannot be ended from here) and counts as failed.
constexpr DWORD kStepTimeoutMilliseconds = 120000;

// The shell may hand the start to its extensions, which need COM on the
// calling thread (a pass's worker has none of its own).
struct TComOnThisThread {
  const bool started = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  ~TComOnThisThread() {
    if (started) CoUninitialize();
  }
};

}  // namespace

bool ElevationAvailable() { return true; }

int RunSelfElevated(const std::vector<std::string>& arguments) {
  if (ElevatedRunner()) return ElevatedRunner()(arguments);
  const std::wstring program = RunningProgram().wstring();
  const std::wstring parameters = CommandLine(arguments);
  SHELLEXECUTEINFOW start{};
  start.cbSize = sizeof start;
  start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  start.lpVerb = L"runas";
  start.lpFile = program.c_str();
  start.lpParameters = parameters.c_str();
  start.nShow = SW_HIDE;
  const TComOnThisThread com;
  if (!ShellExecuteExW(&start)) {
    const DWORD error = GetLastError();
    if (error == ERROR_CANCELLED) throw EElevationRefused(Tr("administrator rights were refused"));
    throw EInOutError(Tr("the step with administrator rights could not start: {reason}",
                          {{"reason", WindowsErrorText(error)}}));
  }
  if (!start.hProcess) throw EInOutError(Tr("the step with administrator rights could not be followed"));
  const DWORD waited = WaitForSingleObject(start.hProcess, kStepTimeoutMilliseconds);
  DWORD status = 1;
  const bool ended = waited == WAIT_OBJECT_0 && GetExitCodeProcess(start.hProcess, &status);
  CloseHandle(start.hProcess);
  if (!ended) throw EInOutError(Tr("the step with administrator rights did not end in time"));
  return static_cast<int>(status);
}

}  // namespace orv::platform
