#pragma once
// What the tool may write into an update list: names the updater reads back
// unchanged, turns into a working URL, and keeps inside the game folder.
#include <map>
#include <string>

#include "support/Exception.h"

namespace orv::tools {

// A release or tree the tool will not publish; the message names the file
// or value and says what to change.
class ETreeError : public Exception {
 public:
  using Exception::Exception;
};

// A path relative to the release folder, folders separated by "/". Refuses
// a folder step or name that is empty, "." or "..", or holds "|", a blank or
// a control byte (the list trims them or splits at them), "\" (a folder
// separator to the updater), ":" (a drive or stream to the updater) or
// "#", "?", "%" (they change the URL the updater builds from the path), and
// a path in the updater's working folder (emptied on every pass).
void RequireListablePath(const std::string& path);

// The paths of one tree as a Windows game folder holds them, where names
// that differ only in their letters' case name one file or folder.
class TWindowsPaths {
 public:
  // Adds a file's path ("/" between folders); returns the path added before
  // that Windows takes for the same file, or for a folder on its way (or
  // that has a folder Windows takes for this file); empty when there is none.
  std::string Add(const std::string& path);

 private:
  std::map<std::string, std::string> files_;    // by WindowsNameKey
  std::map<std::string, std::string> folders_;  // by WindowsNameKey, with a file path in each
};

// The updater's own file: a bare name in the game folder, as the restart
// script names it.
void RequireBareSelfName(const std::string& name);

// A hosts entry the updater takes: an IPv4 or IPv6 address and a DNS host
// name (engine/HostsPatch.h).
void RequireHostsEntry(const std::string& address, const std::string& name);

}  // namespace orv::tools
