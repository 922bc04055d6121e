#pragma once
// Where a pass's update list comes from: the patch servers in turn, each
// list's signature and revision judged, the list unpacked (or taken from
// the cache of the last pass's), and the tree's side list of deltas.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Downloader.h"
#include "engine/PackedList.h"
#include "support/ListSignature.h"
#include "support/RevalidationCache.h"

namespace orv {

class TDeltaPatcher;
class TSideList;
class TPassContext;
class TPatchServers;

inline constexpr const char* kListName = "files.lst";

// The list a pass applies: its unpacked text and what it was unpacked from.
struct TObtainedList {
  std::string text;
  TPackedList packed;
};

class TListSource {
 public:
  TListSource(TPassContext& pass, TDownloader& downloads, TPatchServers& servers);

  // The unpacked update list of the highest revision among the servers'
  // valid ones (the first server's of those on a tie), or nothing, every
  // server's cause reported, when none could be had. The server it came
  // from is the one whose list the pass applies.
  std::optional<TObtainedList> ObtainList();
  // The tree's side list when it belongs to the list of this revision and
  // its sizes are plausible for the queued files; without it, every file
  // comes whole.
  std::unique_ptr<TDeltaPatcher> LoadSideList(std::int32_t listRevision, const std::vector<std::string>& queue);
  // The lists kept by the last pass for this game folder, to ask whether
  // they changed; nullptr without a cache folder.
  const TRevalidationCache* FetchedLists();

 private:
  struct TServerList {
    TObtainedList list;
    std::int32_t revision = 0;
  };
  // One server's list; raises what makes it unusable. busy: whether a busy
  // server is waited for, or left at once (EListServerBusy).
  TServerList ListFrom(std::size_t server, TDownloader::TBusyTurn busy);
  // listKept: the packed list is the copy kept by the last pass.
  TServerList JudgedList(const std::string& packed, const std::string& url, bool listKept);
  enum class TFetched { Failed, Arrived, Kept };
  // The whole body of url into body; with ask, the server is asked only
  // whether it changed since the copy kept, which is then taken.
  TFetched FetchList(const std::string& url, std::string& body, bool reportProgress, std::int64_t maxBytes, bool ask,
                     TDownloader::TBusyTurn busy = TDownloader::TBusyTurn::WaitOut);
  // Drops the kept copies of url and its signature.
  void ForgetList(const std::string& url);
  // listKept: the signature's kept copy may stand in for it too. Returns
  // the signature.
  std::string CheckListSignature(const std::string& packedList, const std::string& url, TSignedKind kind, bool listKept);
  // With a key built in, a list older than the one applied, or than a signed
  // one already received, is refused.
  void CheckListRevision(std::int32_t revision) const;
  // False when the side list gives a queued file an unpacked size its
  // packed size cannot have: its figures are not to be trusted.
  bool SizesPlausible(const TSideList& side, const std::vector<std::string>& queue) const;
  std::string UnpackList(const std::string& packedList);

  TPassContext& pass_;
  TDownloader& downloads_;
  TPatchServers& servers_;
  std::optional<TRevalidationCache> fetchedLists_;
};

}  // namespace orv
