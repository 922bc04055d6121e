// Windows implementation of the process layer.
#include "support/platform/Process.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>

#include "support/platform/win/WideText.h"

namespace orv::platform {

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::wstring QuoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes double only before a quote, which is escaped itself.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::wstring CommandLine(const std::string& file, const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& argument : argv.empty() ? std::vector<std::string>{file} : argv) {
    if (!line.empty()) line.push_back(L' ');
    line += QuoteArgument(Widen(argument));
  }
  return line;
}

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

bool Create(const std::wstring& application, std::wstring commandLine, DWORD flags) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No handle of ours is inherited: nothing that waits for our output or
  // our files waits for the program as well.
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                      &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

void SpawnDetached(const std::string& file, const std::vector<std::string>& argv) {
  std::wstring application = Widen(file);
  std::wstring commandLine = CommandLine(file, argv);
  // Its own process group, so a Ctrl+C meant for us does not reach it.
  DWORD flags = CREATE_NEW_PROCESS_GROUP;
  if (IsBatchFile(file)) {
    // A batch file runs in the command interpreter, in a console of its own
    // that shows no window; its command is the file itself, with the
    // arguments after the name. /s takes the outer quotes off the command.
    std::vector<std::string> command = {file};
    if (argv.size() > 1) command.insert(command.end(), argv.begin() + 1, argv.end());
    application = CommandInterpreter();
    commandLine = L"cmd.exe /d /s /c \"" + CommandLine(file, command) + L"\"";
    flags |= CREATE_NO_WINDOW;
  }
  // Outside our job where the job allows it, so that ending our job does
  // not end the program.
  if (!Create(application, commandLine, flags | CREATE_BREAKAWAY_FROM_JOB)) Create(application, commandLine, flags);
}

}  // namespace orv::platform
