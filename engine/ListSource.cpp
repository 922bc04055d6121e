#include "engine/ListSource.h"

#include <algorithm>
#include <vector>

#include "engine/DeltaPatcher.h"
#include "engine/Downloader.h"
#include "engine/GaugedUnpack.h"
#include "engine/LstFile.h"
#include "engine/PassContext.h"
#include "engine/PatchServers.h"
#include "engine/SideList.h"
#include "engine/Unpacking.h"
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

}  // namespace

TListSource::TListSource(TPassContext& pass, TDownloader& downloads, TPatchServers& servers)
    : pass_(pass), downloads_(downloads), servers_(servers) {}

std::optional<std::string> TListSource::ObtainList() {
  // Without a key, a list older than the one applied is taken when no
  // server has a newer one, as a single server's would be.
  std::optional<std::string> older;
  std::size_t olderServer = 0;
  std::vector<std::string> causes;
  for (std::size_t server = 0; server < servers_.Count(); ++server) {
    try {
      std::string list = ListFrom(server);
      const std::optional<std::int32_t> revision =
          ParseWholeNumber(TListFile::FromText(list, pass_.GameFolder() + kListName).ReadValue("settings", "Rev"));
      if (revision && *revision < pass_.Options().LastRevision) {
        CheckListRevision(*revision);
        if (!older) {
          older = std::move(list);
          olderServer = server;
        }
        continue;
      }
      servers_.ChooseListServer(server);
      return list;
    } catch (const ECancelled&) {
      throw;
    } catch (const EListSignatureError& error) {
      causes.push_back(error.what());
    } catch (const EListUnusable& error) {
      causes.push_back(error.what());
    }
  }
  if (older) {
    servers_.ChooseListServer(olderServer);
    return older;
  }
  pass_.ShowStatus(kUpdateFailed);
  for (const std::string& cause : causes) pass_.ReportFailure(cause);
  return std::nullopt;
}

std::string TListSource::ListFrom(std::size_t server) {
  HttpClient::Request request;
  request.url = servers_.BaseUrl(server) + kListName + ".bz2";
  request.fresh = true;  // a cache on the way must not hand out an older release's list
  const std::string& url = request.url;
  std::string packed;
  if (!downloads_.DownloadToMemory(request, packed, true, pass_.Options().MaxListSize)) {
    if (downloads_.Http().LastStatus() == 0) servers_.MarkUnreachable(server);
    throw EListUnusable("Cannot download the update list " + url + ": " + downloads_.DownloadFailure());
  }
  if (!packed.starts_with("BZh")) {
    // A page of the server's own, most often: the patch URL is wrong.
    throw EListUnusable("Cannot download the update list " + url + ": the server sent " + std::to_string(packed.size()) +
                        " bytes that are not a packed update list (they begin " +
                        QuotedForMessage(packed.substr(0, 16)) + "); check the patch URL");
  }
  pass_.ShowStatus("");
  if (!pass_.Options().ListPublicKey.empty()) CheckListSignature(packed, url);
  try {
    return UnpackList(packed);
  } catch (const ECancelled&) {
    throw;
  } catch (const std::exception& error) {
    pass_.ShowStatus(kUpdateFailed);
    throw EListUnusable("The update list " + url + " cannot be unpacked: " + error.what());
  }
}

void TListSource::CheckListRevision(std::int32_t revision) const {
  const std::int32_t lastRevision = pass_.Options().LastRevision;
  if (!pass_.Options().ListPublicKey.empty() && revision < lastRevision)
    throw EListSignatureError("Refused the update list: its revision " + std::to_string(revision) +
                              " is older than the revision " + std::to_string(lastRevision) +
                              " already applied, so it may be an old list sent again");
}

// Judged only for a list that arrived, so a list that cannot be had is
// reported as such, not as unsigned.
void TListSource::CheckListSignature(const std::string& packedList, const std::string& url) {
  const std::string signatureUrl = url + std::string(kSignatureSuffix);
  HttpClient::Request request;
  request.url = signatureUrl;
  request.fresh = true;
  std::string signature;
  try {
    if (!downloads_.DownloadToMemory(request, signature, false, kMaxSignatureSize))
      throw EListSignatureError("it is not signed: its signature " + signatureUrl +
                                " cannot be downloaded: " + downloads_.DownloadFailure());
    VerifyListBytes(packedList, signature, pass_.Options().ListPublicKey);
  } catch (const ECancelled&) {
    throw;
  } catch (const std::exception& error) {
    throw EListSignatureError("Refused the update list " + url + ": " + error.what());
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

std::unique_ptr<TDeltaPatcher> TListSource::LoadSideList(std::int32_t listRevision) {
  const TPassOptions& options = pass_.Options();
  if (!options.UseDeltas) return nullptr;
  // From the server whose list the pass applies: the side list must be its.
  const std::string url = servers_.ListServerUrl() + std::string(kSideListName);
  try {
    // Fetched out of the gauges' sight: it is no file of the queue.
    std::string packed;
    const auto receive = [&](const char* data, std::size_t size) {
      if (static_cast<std::int64_t>(packed.size() + size) > options.MaxListSize)
        throw EOverlongBody("the side list is too large");
      packed.append(data, size);
    };
    HttpClient& http = downloads_.Http();
    const long status = (http.Get(url, [] {}, receive) == HttpClient::Outcome::Complete) ? http.LastStatus() : 0;
    if (status < 200 || status >= 300) return nullptr;  // a tree without one
    if (!options.ListPublicKey.empty()) CheckListSignature(packed, url);
    TMemoryStream input(std::move(packed));
    TMemoryStream text;
    DecompressInto(input, text, options.MaxListSize * 4, [this](TStream&) { pass_.ThrowIfCancelled(); });
    std::optional<TSideList> side = TSideList::Parse(text.Bytes());
    // One of another release (a lagging cache, a mirror half synced) would
    // offer deltas to sums this list does not give.
    if (side && side->Revision() == listRevision)
      return std::make_unique<TDeltaPatcher>(pass_.Folder(), std::move(*side), options.MaxDeltaMemory,
                                             options.MaxUnpackedSize);
  } catch (const ECancelled&) {
    throw;
  } catch (const std::exception&) {
    // Unsigned, damaged or unreadable: the whole files serve as well.
  }
  return nullptr;
}

}  // namespace orv
