#pragma once
// The system's own words for a Windows error code.
#include <string>

namespace orv::platform {

// The message of a GetLastError() code, from the system or, for the
// Internet client's codes, from wininet.dll; without a trailing line break.
std::string WindowsErrorText(unsigned long error);

// Fills the placeholders {file} (path) and {reason} (the error's message) of
// a cause already in the player's language, as DescribeSystemError does for
// C library error numbers.
std::string DescribeWindowsError(const std::string& cause, const std::string& path, unsigned long error);

}  // namespace orv::platform
