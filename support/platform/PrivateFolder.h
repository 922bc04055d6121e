#pragma once
// Folders only this user may write, for what a step run with more rights
// reads from this user's side: on Windows a protected access list of the
// folder's own that grants this user alone (file modes guard nothing
// there), elsewhere mode 0700.
#include <filesystem>
#include <system_error>

namespace orv::platform {

// Makes the folder, open to this user alone. False, with error set, when it
// cannot be made; false with no error when something is there already,
// which is never taken over.
bool CreatePrivateFolder(const std::filesystem::path& folder, std::error_code& error);

// True when no one but this user (or the system's own administrators) may
// write to path, a file or folder, nor change who may; path itself, never
// a link's target. False when that cannot be told.
bool OnlyThisUserMayWrite(const std::filesystem::path& path);

}  // namespace orv::platform
