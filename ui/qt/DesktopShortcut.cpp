/*
 * Builds the shortcut's path on the user's desktop and the program's own path and folder, and
 * hands them to SaveLink. On Windows SaveLink saves a shell link through COM. Elsewhere it writes
 * a desktop entry file. Each failure step returns silently.
 */
#include "ui/qt/DesktopShortcut.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#ifdef Q_OS_WIN
#include <objbase.h>
#include <shlobj.h>
#endif

namespace orv {

namespace {

#ifdef Q_OS_WIN
void SaveLink(const QString& file, const QString& target, const QString& folder, const QString& description) {
  IShellLinkW* link = nullptr;
  // If the shell link object cannot be created, no shortcut is made and nothing is reported.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return;
  link->SetDescription(reinterpret_cast<const wchar_t*>(description.utf16()));
  link->SetPath(reinterpret_cast<const wchar_t*>(target.utf16()));
  link->SetWorkingDirectory(reinterpret_cast<const wchar_t*>(folder.utf16()));
  IPersistFile* persist = nullptr;
  // The link is saved through its IPersistFile interface; both interfaces are released, and the
  // result of Save is not checked.
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
    persist->Save(reinterpret_cast<const wchar_t*>(file.utf16()), FALSE);
    persist->Release();
  }
  link->Release();
}
#else
// A desktop entry: the freedesktop.org form of a shortcut.
void SaveLink(const QString& file, const QString& target, const QString& folder, const QString& description) {
  QFile entry(file);
  // Truncate makes an existing file of that name be replaced rather than appended to.
  if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
  // The entry's Name comes from the file name: "Game.desktop" gives "Game".
  const QString name = QFileInfo(file).completeBaseName();
  const QString text = "[Desktop Entry]\nType=Application\nName=" + name + "\nComment=" + description +
                       "\nExec=\"" + target + "\"\nPath=" + folder + "\nTerminal=false\n";
  entry.write(text.toUtf8());
  // Execute permission for the owner is added on top of the file's existing permissions.
  entry.setPermissions(entry.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}
#endif

QString LinkFile(const QString& desktop, const QString& name) {
#ifdef Q_OS_WIN
  return desktop + "/" + name + ".lnk";
#else
  return desktop + "/" + name + ".desktop";
#endif
}

}  // namespace

void CreateDesktopShortcut(const std::string& ShortcutName, const std::string& Description) {
  if (ShortcutName.empty()) return;
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  const QString target = QCoreApplication::applicationFilePath();
  // The working folder keeps a trailing separator and uses the platform's separators.
  const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/");
  SaveLink(QDir::toNativeSeparators(LinkFile(desktop, QString::fromStdString(ShortcutName))),
           QDir::toNativeSeparators(target), folder, QString::fromStdString(Description));
}

}  // namespace orv
