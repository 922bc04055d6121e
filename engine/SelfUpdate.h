#pragma once
// The updater's own new version: fetched when the list's self entry differs
// from the running file, its sum checked, put in the running file's place,
// and named for the pass's outcome as what should run next.
#include <string>
#include <vector>

namespace orv {

class TDownloader;
class TPassContext;
class TPatchServers;

class TSelfUpdate {
 public:
  TSelfUpdate(TPassContext& pass, TDownloader& downloads, const TPatchServers& servers);

  // The list's self entry (size|md5|name).
  void CheckSelf(const std::string& entry);

  // Whether the new version waits to run in this process.
  bool RestartPending() const { return !program_.empty(); }
  const std::string& Program() const { return program_; }
  // argv[0] first.
  const std::vector<std::string>& Arguments() const { return arguments_; }

 private:
  // Nothing is started unless its sum is the listed one.
  void InstallSelf(const std::string& packed, const std::string& name, const std::string& listedSum);

  TPassContext& pass_;
  TDownloader& downloads_;
  const TPatchServers& servers_;
  std::string program_;
  std::vector<std::string> arguments_;
};

}  // namespace orv
