// The launcher: the main window, the hidden options dialog, the event loop.
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>

#include <cstdlib>

#include "support/platform/Console.h"
#include "ui/qt/Frm2.h"
#include "ui/behaviour/LauncherSettings.h"
#include "ui/behaviour/WindowLanguage.h"
#include "ui/qt/UnitMain.h"

int main(int argc, char** argv) {
  // A file size limit or a dropped connection must show as a failed write,
  // not end the launcher.
  orv::platform::IgnoreWriteSignals();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // the news view asks for it before the application exists
  QApplication app(argc, argv);
  QGuiApplication::setApplicationDisplayName("Mendwright");
  // The picture of the Windows executables; the desktop entry names it too.
  QApplication::setWindowIcon(QIcon(":/icon/launcher.png"));
  QGuiApplication::setDesktopFileName("orvupdater");
  orv::ChooseWindowLanguage(orv::TLauncherSettings::FromBuild().ProductTitle);
  orv::TFMain FMain;
  orv::TForm1 Form1(FMain);
  FMain.AttachOptionsDialog(Form1);
  Form1.OnApplied = [&FMain] { FMain.OptionsApplied(); };
  const int status = QApplication::exec();
  // Closing the window stops a running pass and waits for it; a pass can
  // still run here only when the loop ended without the window closing (the
  // desktop session ending). The process then ends without unwinding the
  // window the pass reports to.
  if (FMain.PassRunning()) std::quick_exit(status);
  return status;
}
