// Windows: a running program's file can be neither replaced nor removed, so
// the new version waits beside it as <name>.New and Update.bat, run by the
// command interpreter as a process of its own, ends every process of that
// image name, waits two seconds, puts the new version in place and starts
// it from the game folder, without arguments: the new updater runs with its
// built-in settings.
#include "support/platform/SelfReplace.h"

#include <windows.h>

#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/Misc.h"
#include "support/RestartScript.h"
#include "support/platform/Process.h"
#include "support/platform/win/CommandLine.h"
#include "support/platform/win/RunningProgram.h"
#include "support/platform/win/WideText.h"
#include "support/platform/win/WindowsError.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScriptName = "Update.bat";

// The volume and file index that name one file, whatever path reaches it.
bool SameFile(const fs::path& a, const fs::path& b) {
  const auto identity = [](const fs::path& path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return identity(a, first) && identity(b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// The command interpreter reads a batch file in the console's (OEM) code
// page, so a game folder's name outside ASCII is written in it.
std::string InConsoleCodePage(const std::string& utf8) {
  const std::wstring wide = Widen(utf8);
  const int size = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

// Written through the folder's handle, never through a link at its name.
void WriteScript(const TAnchoredFolder& folder, const std::string& name) {
  std::string text;
  for (const std::string& line : UpdateBatchLines(name, folder.Path().string(), true)) text += line + "\r\n";
  text = InConsoleCodePage(text);
  folder.RemoveFile(kScriptName);
  const std::unique_ptr<TFileStream> script = folder.CreateNew(kScriptName);
  script->WriteBuffer(text.data(), static_cast<std::int32_t>(text.size()));
  script->Close();
}

}  // namespace

TRestart InstallNewVersion(const TAnchoredFolder& folder, const std::string& newVersion, const std::string& name,
                           const std::vector<std::string>&) {
  if (!SameFile(RunningProgram(), folder.Path() / fs::path(Widen(name)))) {
    folder.Rename(newVersion, name);
    return TRestart::Beside;
  }
  const std::string waiting = name + ".New";
  folder.RemoveFile(waiting);  // of a replacement stopped halfway
  folder.Rename(newVersion, waiting);
  WriteScript(folder, name);
  SpawnDetached((folder.Path() / kScriptName).string(), {}, folder.Path().string());
  return TRestart::ByScript;
}

// Windows has no exec: the program runs as a child with our standard
// streams, and this process ends with its exit code.
void RestartInPlace(const fs::path& program, const std::vector<std::string>& arguments) {
  std::wstring commandLine = CommandLine(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process))
    throw EInOutError(DescribeWindowsError(Tr("Cannot start the updater's new version \"{file}\": {reason}"),
                                           program.string(), GetLastError()));
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  ExitProcess(code);
}

void RemoveSelfReplaceLeftovers(const TAnchoredFolder& folder, const std::string& name) {
  // Whatever cannot go now goes on a later pass.
  RemoveQuietly(folder, kScriptName);
  RemoveQuietly(folder, name + ".New");
}

}  // namespace orv::platform
