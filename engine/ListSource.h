#pragma once
// Where a pass's update list comes from: the patch servers in turn, each
// list's signature and revision judged, the list unpacked (or taken from
// the cache of the last pass's), and the tree's side list of deltas.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orv {

class TDeltaPatcher;
class TDownloader;
class TPassContext;
class TPatchServers;

inline constexpr const char* kListName = "files.lst";

class TListSource {
 public:
  TListSource(TPassContext& pass, TDownloader& downloads, TPatchServers& servers);

  // The unpacked update list of the first server with a valid one, or
  // nothing, every server's cause reported, when none could be had. The
  // server it came from is the one whose list the pass applies.
  std::optional<std::string> ObtainList();
  // The tree's side list when it belongs to the list of this revision;
  // without it, every file comes whole.
  std::unique_ptr<TDeltaPatcher> LoadSideList(std::int32_t listRevision);

 private:
  // One server's list; raises what makes it unusable.
  std::string ListFrom(std::size_t server);
  void CheckListSignature(const std::string& packedList, const std::string& url);
  // An older list than the one applied is refused with a key built in.
  void CheckListRevision(std::int32_t revision) const;
  std::string UnpackList(const std::string& packedList);

  TPassContext& pass_;
  TDownloader& downloads_;
  TPatchServers& servers_;
};

}  // namespace orv
