#include "engine/ListSource.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/DeltaPatcher.h"
#include "engine/Downloader.h"
#include "engine/GaugedUnpack.h"
#include "engine/ListEntry.h"
#include "engine/ListRevalidation.h"
#include "engine/LstFile.h"
#include "engine/PassContext.h"
#include "engine/PatchServers.h"
#include "engine/SideList.h"
#include "engine/SpaceNeed.h"
#include "engine/Unpacking.h"
#include "i18n/Texts.h"
#include "support/ListSignature.h"
#include "support/SafeText.h"
#include "support/UnpackCache.h"
#include "support/Utf8Path.h"
#include "support/WholeNumber.h"

namespace orv {

namespace {

// An Ed25519 signature is 64 bytes; anything much longer is not one.
constexpr std::int64_t kMaxSignatureSize = 512;

// A server's update list that is not to be applied; the next server's is
// asked for.
class EListUnusable : public Exception {
 public:
  using Exception::Exception;
};

// A server that answered it is busy, left for now while others are asked.
class EListServerBusy : public std::exception {};

}  // namespace

TListSource::TListSource(TPassContext& pass, TDownloader& downloads, TPatchServers& servers)
    : pass_(pass), downloads_(downloads), servers_(servers) {}

std::optional<TObtainedList> TListSource::ObtainList() {
  // Every server is asked: a lagging mirror must not hold players back
  // while another has the newer release.
  // A busy server is left while others may answer, and waited for only when
  // none of them gave a list: a mirror that stays busy must not hold up
  // every pass by the whole of the busy bound.
  std::optional<TServerList> chosen;
  std::vector<std::string> causes;
  std::vector<std::size_t> busy;
  const auto ask = [&](std::size_t server, TDownloader::TBusyTurn turn) {
    try {
      TServerList list = ListFrom(server, turn);
      if (chosen && list.revision <= chosen->revision) return;
      chosen = std::move(list);
      servers_.ChooseListServer(server);
    } catch (const ECancelled&) {
      throw;
    } catch (const EListServerBusy&) {
      busy.push_back(server);
    } catch (const EListSignatureError& error) {
      causes.push_back(error.what());
    } catch (const EListUnusable& error) {
      causes.push_back(error.what());
    }
  };
  const bool others = servers_.Count() > 1;
  for (std::size_t server = 0; server < servers_.Count(); ++server)
    ask(server, others ? TDownloader::TBusyTurn::Leave : TDownloader::TBusyTurn::WaitOut);
  if (!chosen)
    for (const std::size_t server : std::vector<std::size_t>(std::exchange(busy, {})))
      ask(server, TDownloader::TBusyTurn::WaitOut);
  if (!chosen) {
    pass_.ShowStatus(UpdateFailedText());
    for (const std::string& cause : causes) pass_.ReportFailure(cause);
    return std::nullopt;
  }
  // Kept before anything is applied: a pass that fails half way must not
  // let an older signed list back in.
  if (!pass_.Options().ListPublicKey.empty() && chosen->revision > pass_.Options().VerifiedRevision)
    pass_.Calls().StoreVerifiedRevision(chosen->revision);
  return std::move(chosen->list);
}

TListSource::TServerList TListSource::ListFrom(std::size_t server, TDownloader::TBusyTurn busy) {
  const std::string url = servers_.BaseUrl(server) + kListName + ".bz2";
  std::string packed;
  const TFetched fetched = FetchList(url, packed, true, pass_.Options().MaxListSize, true, busy);
  if (fetched == TFetched::Failed && busy == TDownloader::TBusyTurn::Leave && downloads_.TurnedAway())
    throw EListServerBusy();
  if (fetched == TFetched::Failed) {
    if (downloads_.Http().LastStatus() == 0) servers_.MarkUnreachable(server);
    throw EListUnusable(
        Tr("Cannot download the update list {url}: {cause}", {{"url", url}, {"cause", downloads_.DownloadFailure()}}));
  }
  try {
    return JudgedList(packed, url, fetched == TFetched::Kept);
  } catch (const ECancelled&) {
    throw;
  } catch (...) {
    // A refused list is not kept: were its kept copy what is wrong, the
    // next pass would otherwise be answered 304 and refuse it again.
    ForgetList(url);
    throw;
  }
}

TListSource::TServerList TListSource::JudgedList(const std::string& packed, const std::string& url, bool kept) {
  if (!packed.starts_with("BZh")) {
    // A page of the server's own, most often: the patch URL is wrong.
    throw EListUnusable(
        Tr("Cannot download the update list {url}: the server sent {size} bytes that are not a packed "
           "update list (they begin {start}); check the patch URL",
           {{"url", url}, {"size", std::to_string(packed.size())}, {"start", QuotedForMessage(packed.substr(0, 16))}}));
  }
  pass_.ShowStatus("");
  TServerList list;
  list.list.packed.bytes = packed;
  if (!pass_.Options().ListPublicKey.empty())
    list.list.packed.signature = CheckListSignature(packed, url, TSignedKind::UpdateList, kept);
  try {
    list.list.text = UnpackList(packed);
  } catch (const ECancelled&) {
    throw;
  } catch (const std::exception& error) {
    pass_.ShowStatus(UpdateFailedText());
    throw EListUnusable(
        Tr("The update list {url} cannot be unpacked: {cause}", {{"url", url}, {"cause", error.what()}}));
  }
  // A signed list that cannot be applied (another kind of file signed with
  // the same key, say) is as unusable as a damaged one.
  try {
    const TListFile reader = TListFile::FromText(list.list.text, pass_.GameFolder() + kListName);
    list.revision = SettingValue(reader, "Rev");
    SettingValue(reader, "ModHosts");
  } catch (const Exception& error) {
    throw EListUnusable(
        Tr("The update list {url} cannot be applied: {cause}", {{"url", url}, {"cause", error.what()}}));
  }
  CheckListRevision(list.revision);
  return list;
}

void TListSource::CheckListRevision(std::int32_t revision) const {
  const TPassOptions& options = pass_.Options();
  if (options.ListPublicKey.empty()) return;
  if (revision < options.LastRevision)
    throw EListSignatureError(
        Tr("Refused the update list: its revision {revision} is older than the revision {applied} "
           "already applied, so it may be an old list sent again",
           {{"revision", std::to_string(revision)}, {"applied", std::to_string(options.LastRevision)}}));
  if (revision < options.VerifiedRevision)
    throw EListSignatureError(
        Tr("Refused the update list: its revision {revision} is older than the signed revision "
           "{signed} this folder has already received, so it may be an old list sent again",
           {{"revision", std::to_string(revision)}, {"signed", std::to_string(options.VerifiedRevision)}}));
}

// Judged only for a list that arrived, so a list that cannot be had is
// reported as such, not as unsigned.
std::string TListSource::CheckListSignature(const std::string& packedList, const std::string& url, TSignedKind kind,
                                            bool listKept) {
  const std::string signatureUrl = url + std::string(kSignatureSuffix);
  std::string signature;
  try {
    if (FetchList(signatureUrl, signature, false, kMaxSignatureSize, listKept) == TFetched::Failed)
      throw EListSignatureError(Tr("it is not signed: its signature {url} cannot be downloaded: {cause}",
                                   {{"url", signatureUrl}, {"cause", downloads_.DownloadFailure()}}));
    VerifyListBytes(packedList, signature, pass_.Options().ListPublicKey, kind, pass_.Options().Channel);
    return signature;
  } catch (const ECancelled&) {
    throw;
  } catch (const std::exception& error) {
    throw EListSignatureError(Tr("Refused the update list {url}: {cause}", {{"url", url}, {"cause", error.what()}}));
  }
}

const TRevalidationCache* TListSource::FetchedLists() {
  const TPassOptions& options = pass_.Options();
  if (!fetchedLists_ && !options.ListCacheFolder.empty())
    fetchedLists_.emplace(Utf8Path(options.ListCacheFolder), pass_.GameFolder());
  return fetchedLists_ ? &*fetchedLists_ : nullptr;
}

TListSource::TFetched TListSource::FetchList(const std::string& url, std::string& body, bool reportProgress,
                                             std::int64_t maxBytes, bool ask, TDownloader::TBusyTurn busy) {
  HttpClient::Request request;
  request.url = url;
  request.fresh = true;  // a cache on the way must not hand out an older release's list
  TListRevalidation kept(FetchedLists(), request, maxBytes, ask);
  const bool arrived = downloads_.DownloadToMemory(request, body, reportProgress, maxBytes, busy);
  if (!kept.Settle(downloads_.Http().LastAnswer(), arrived, body)) return TFetched::Failed;
  return kept.Reused() ? TFetched::Kept : TFetched::Arrived;
}

void TListSource::ForgetList(const std::string& url) {
  if (const TRevalidationCache* cache = FetchedLists()) {
    cache->Forget(url);
    cache->Forget(url + std::string(kSignatureSuffix));
  }
}

std::string TListSource::UnpackList(const std::string& packedList) {
  const TPassOptions& options = pass_.Options();
  std::optional<TUnpackCache> cache;
  if (!options.ListCacheFolder.empty()) {
    const std::string& gameFolder = pass_.GameFolder();
    TMD5Context folderDigest;
    folderDigest.Update(gameFolder.data(), gameFolder.size());
    cache.emplace(Utf8Path(options.ListCacheFolder) / ("list-" + DigestToHex(folderDigest.Finish()) + ".cache"));
    if (std::optional<std::string> remembered = cache->Restore(packedList)) {
      // The gauge moves as an unpacking would have moved it.
      const auto size = static_cast<std::int32_t>(packedList.size());
      pass_.Calls().SetGaugeMax(TGauge::File, size);
      pass_.Calls().SetFileProgress(size);
      pass_.Calls().SetFileProgress(0);
      return std::move(*remembered);
    }
  }
  TMemoryStream input(packedList);
  TMemoryStream output;
  UnpackStream(pass_, input, output, std::min(options.MaxUnpackedSize, options.MaxListSize * 4));
  if (cache) cache->Store(packedList, output.Bytes());
  return output.TakeBytes();
}

std::unique_ptr<TDeltaPatcher> TListSource::LoadSideList(std::int32_t listRevision,
                                                         const std::vector<std::string>& queue) {
  const TPassOptions& options = pass_.Options();
  if (!options.UseDeltas && !options.UseZstd) return nullptr;
  // From the server whose list the pass applies: the side list must be its.
  const std::string url = servers_.ListServerUrl() + std::string(kSideListName);
  try {
    // Fetched out of the gauges' sight: it is no file of the queue. As every
    // download, it waits out a pause or a busy server.
    std::string packed;
    HttpClient::Request request;
    request.url = url;
    TListRevalidation kept(FetchedLists(), request, options.MaxListSize);
    const bool arrived = downloads_.DownloadToMemory(request, packed, false, options.MaxListSize);
    if (!kept.Settle(downloads_.Http().LastAnswer(), arrived, packed)) return nullptr;  // a tree without one
    if (!options.ListPublicKey.empty()) CheckListSignature(packed, url, TSignedKind::SideList, kept.Reused());
    TMemoryStream input(std::move(packed));
    TMemoryStream text;
    DecompressInto(input, text, options.MaxListSize * 4, [this](TStream&) { pass_.Checkpoint(); });
    std::optional<TSideList> side = TSideList::Parse(text.Bytes());
    // One of another release (a lagging cache, a mirror half synced) would
    // offer deltas to sums this list does not give.
    if (side && side->Revision() == listRevision && SizesPlausible(*side, queue))
      return std::make_unique<TDeltaPatcher>(pass_.Folder(), std::move(*side), options.MaxDeltaMemory,
                                             options.MaxUnpackedSize);
  } catch (const ECancelled&) {
    throw;
  } catch (const std::exception&) {
    // Unsigned, damaged or unreadable: the whole files serve as well.
    ForgetList(url);
  }
  return nullptr;
}

bool TListSource::SizesPlausible(const TSideList& side, const std::vector<std::string>& queue) const {
  return std::all_of(queue.begin(), queue.end(), [&](const std::string& line) {
    const TFieldList fields = SplitFields(line, "|");
    const std::optional<std::int32_t> packed = fields.size() < 3 ? std::nullopt : ParseWholeNumber(fields[0]);
    const std::optional<std::int64_t> unpacked = packed ? side.UnpackedSize(fields[2], fields[1]) : std::nullopt;
    return !unpacked || PlausibleUnpackedSize(*packed, *unpacked, pass_.Options().MaxUnpackedSize);
  });
}

}  // namespace orv
