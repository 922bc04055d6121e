// The launcher on Windows: the main window, the hidden options dialog, the
// message loop.
#include <windows.h>

#include <objbase.h>

#include <cstdlib>

#include "engine/HostsStep.h"
#include "support/platform/ProgramArguments.h"
#include "ui/behaviour/LauncherSettings.h"
#include "ui/behaviour/WindowLanguage.h"
#include "ui/win/ErrorBox.h"
#include "ui/win/Frm2.h"
#include "ui/win/UnitMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // This program started again with administrator rights for the hosts file only.
  if (int status = 0; orv::RunHostsStepIfAsked(orv::platform::ProgramArguments(0, nullptr), orv::TPassBuild::FromBuild(), status)) return status;
  // A single-threaded apartment on the window thread, for the WebBrowser
  // control, the picture decoder and the shell link.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  orv::win::SetApplicationTitle("Mendwright");
  int status = 0;
  try {
    orv::ChooseWindowLanguage(orv::TLauncherSettings::FromBuild().ProductTitle);
    orv::win::TFMain FMain;
    orv::win::TForm1 Form1(FMain.Handle());
    FMain.AttachOptionsDialog(Form1);
    Form1.OnApplied = [&FMain] { FMain.OptionsApplied(); };
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) FMain.ProcessMessage(message);
    status = static_cast<int>(message.wParam);
  } catch (const std::exception& error) {
    // The window itself could not be made (a damaged program file).
    orv::win::ShowErrorBox(nullptr, error.what());
    status = 1;
  }
  CoUninitialize();
  return status;
}
