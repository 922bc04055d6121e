// Windows implementation of the process layer.
#include "support/platform/Process.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>

#include "support/platform/win/CommandLine.h"
#include "support/platform/win/WideText.h"

namespace orv::platform {

namespace {

bool IsBatchFile(const std::string& file) {
  std::wstring extension = std::filesystem::path(Widen(file)).extension().wstring();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](wchar_t c) { return std::towlower(c); });
  return extension == L".bat" || extension == L".cmd";
}

// The command interpreter from the system folder, never one that happens to
// lie in the current directory.
std::wstring CommandInterpreter() {
  wchar_t folder[MAX_PATH + 1];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return L"cmd.exe";
  return std::wstring(folder, length) + L"\\cmd.exe";
}

bool Create(const std::wstring& application, std::wstring commandLine, DWORD flags, const std::wstring& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No handle of ours is inherited: nothing that waits for our output or
  // our files waits for the program as well.
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

void SpawnDetached(const std::string& file, const std::vector<std::string>& argv, const std::string& workingFolder) {
  // A relative program path is found from this process's folder, not from
  // the program's.
  std::error_code ignored;
  const std::filesystem::path program = std::filesystem::absolute(Widen(file), ignored);
  const std::wstring folder =
      workingFolder.empty() ? std::wstring() : std::filesystem::absolute(Widen(workingFolder), ignored).wstring();
  std::wstring application = program.wstring();
  std::wstring commandLine = CommandLine(argv.empty() ? std::vector<std::string>{file} : argv);
  // Its own process group, so a Ctrl+C meant for us does not reach it.
  DWORD flags = CREATE_NEW_PROCESS_GROUP;
  if (IsBatchFile(file)) {
    // A batch file runs in the command interpreter, in a console of its own
    // that shows no window; its command is the file itself, with the
    // arguments after the name. /s takes the outer quotes off the command.
    // The interpreter expands %...% in its command line, so a batch file in
    // the working folder is named from there: a folder whose name holds "%"
    // never reaches that expansion.
    std::vector<std::string> command = {program.string()};
    if (!folder.empty() && std::filesystem::equivalent(program.parent_path(), folder, ignored))
      command[0] = ".\\" + Narrow(program.filename().wstring());
    if (argv.size() > 1) command.insert(command.end(), argv.begin() + 1, argv.end());
    application = CommandInterpreter();
    commandLine = L"cmd.exe /d /s /c \"" + CommandLine(command) + L"\"";
    flags |= CREATE_NO_WINDOW;
  }
  // Outside our job where the job allows it, so that ending our job does
  // not end the program.
  if (!Create(application, commandLine, flags | CREATE_BREAKAWAY_FROM_JOB, folder))
    Create(application, commandLine, flags, folder);
}

}  // namespace orv::platform
