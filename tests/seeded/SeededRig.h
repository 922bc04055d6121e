#pragma once
// One seed's world: a release pair built by the real patch-tree, served by
// nginx and the mirrors the combination names, a player's game folder and
// user folders, and the real updater run on it pass by pass. Each pass is
// judged as it ends; what is wrong is collected, not stopped at, so one run
// of a seed tells everything it found.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SeededCombination.h"
#include "fixtures/FaultServer.h"
#include "fixtures/GameRelease.h"
#include "fixtures/NginxServer.h"
#include "fixtures/TempDir.h"
#include "fixtures/posix/TempUserFolders.h"

namespace orv::test {

enum class TRelease { First, Second, Beta };

struct TRigRules {
  TDrawRules draw;
  // A release's dropped files are removed where the player left them alone.
  bool droppedFilesRemoved = false;
};

class TSeededRig {
 public:
  TSeededRig(std::uint64_t seed, const TRigRules& rules);

  const TCombination& Combination() const { return combination_; }
  // Builds the release into the served tree with patch-tree: the first and
  // second on the root, the beta as the channel "beta".
  void Publish(TRelease release);
  void StartServers();
  void PlacePlayerFiles();
  // A pass that must end with the folder holding release.
  void Pass(const std::string& name, TRelease release, const std::vector<std::string>& extra);
  // A pass from before to after that the combination's cut may interrupt.
  void CutPass(const std::string& name, TRelease before, TRelease after);
  void CheckDownloadBound();

  // Every problem found, a line each; empty when none.
  std::string Problems() const;
  // What the seed's passes downloaded against what the changes needed.
  std::string Figures() const;
  static std::string TestProgram();

 private:
  struct TPassEnd;
  TPassEnd RunPass(const std::vector<std::string>& extra, const TCutKind cut);
  std::vector<std::string> Arguments(const std::vector<std::string>& extra) const;
  std::vector<std::string> Environment() const;
  std::filesystem::path Program() const;

  const ReleaseFiles& Files(TRelease release) const;
  std::filesystem::path TreeOf(TRelease release) const;
  void Need(TRelease release);
  void SetMirrorFaults();
  void RefreshWrongCopy();

  void Problem(const std::string& pass, const std::string& what);
  void CheckUpToDate(const std::string& pass, TRelease release);
  // What the folder holds at each path of two releases.
  using THeld = std::map<std::string, std::optional<std::string>>;
  THeld Held(TRelease before, TRelease after) const;
  void CheckOldOrNew(const std::string& pass, const THeld& held, TRelease after);
  void CheckPlayerFiles(const std::string& pass);
  void CheckNothingElse(const std::string& pass, bool workAllowed, const ReleaseFiles* current);
  void CheckRevisions(const std::string& pass, TRelease release);

  const TRigRules rules_;
  const TCombination combination_;
  GameReleases releases_;
  TempUserFolders user_;
  TempDir sandbox_;
  std::unique_ptr<NginxServer> nginx_;
  std::unique_ptr<FaultServer> badMirror_;
  std::unique_ptr<FaultServer> goodMirror_;
  std::vector<std::string> problems_;
  // What the folder held after the last pass that ended up to date.
  ReleaseFiles folder_;
  std::int64_t needed_ = 0;
  int passes_ = 0;
  std::int64_t downloaded_ = 0;
};

}  // namespace orv::test
