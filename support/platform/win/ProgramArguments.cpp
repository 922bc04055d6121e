/*
 * Takes the arguments from the process's UTF-16 command line, each narrowed by Narrow, instead of
 * argv; only when splitting that line fails is argv copied unchanged.
 */
#include "support/platform/ProgramArguments.h"

#include <windows.h>
// After <windows.h>, which it builds on.
#include <shellapi.h>

#include "support/platform/win/WideText.h"

namespace orv::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace orv::platform
