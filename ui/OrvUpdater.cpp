// The launcher: the main window, the hidden options dialog, the event loop.
#include <QtWidgets/QApplication>

#include <csignal>
#include <cstdlib>

#include "ui/Frm2.h"
#include "ui/UnitMain.h"

int main(int argc, char** argv) {
  // A file size limit or a dropped connection must show as a failed write,
  // not end the launcher.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // the news view asks for it before the application exists
  QApplication app(argc, argv);
  QGuiApplication::setApplicationDisplayName("Mendwright");
  orv::TFMain FMain;
  orv::TForm1 Form1(FMain);
  FMain.AttachOptionsDialog(Form1);
  const int status = QApplication::exec();
  // Closing the window does not wait for a running pass; the process ends
  // here, without unwinding the window the pass still reports to.
  if (FMain.PassRunning()) std::quick_exit(status);
  return status;
}
