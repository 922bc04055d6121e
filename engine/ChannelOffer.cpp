#include "engine/ChannelOffer.h"

#include <optional>

#include "engine/Downloader.h"
#include "engine/ListRevalidation.h"
#include "engine/PatchServers.h"
#include "i18n/Texts.h"
#include "support/Backoff.h"
#include "support/ListSignature.h"

namespace orv {

namespace {

// A signature is 64 bytes; anything much longer is not one.
constexpr std::size_t kMaxSignatureSize = 512;

// The body of url, or nothing for an HTTP error status; raises what keeps
// it from being had.
std::optional<std::string> Fetch(HttpClient& http, const std::string& url, std::size_t limit,
                                 const TRevalidationCache* cache, bool ask, bool* reused = nullptr) {
  std::string body;
  HttpClient::Request request;
  request.url = url;
  request.fresh = true;  // a cache must not hand out an older release's list
  TListRevalidation kept(cache, request, static_cast<std::int64_t>(limit), ask);
  const auto receive = [&](const char* data, std::size_t size) {
    if (body.size() + size > limit)
      throw EChannelListError(Tr("Refused {url}: it is larger than {limit} bytes",
                                 {{"url", url}, {"limit", std::to_string(limit)}}));
    body.append(data, size);
  };
  // A busy server is asked again after a wait, as the pass's downloads do;
  // a cancel ends the wait, and the next request at once.
  TBackoff backoff(kFirstRetryWait, kLongestBusyWait, kDefaultBusyBound);
  HttpClient::Outcome outcome = HttpClient::Outcome::NotOpened;
  for (;;) {
    body.clear();
    outcome = http.Get(request, [] {}, receive);
    if (outcome != HttpClient::Outcome::Complete || !BusyStatus(http.LastStatus())) break;
    const std::optional<TBackoff::Duration> wait = backoff.Next(http.LastAnswer().retryAfterSeconds);
    if (!wait)
      throw EChannelListError(Tr("Cannot download {url}: {cause}",
                                 {{"url", url}, {"cause", BusyServerCause(http.LastStatus(), backoff.Waited())}}));
    SleepUnless(*wait, http.Cancelled());
  }
  if (outcome != HttpClient::Outcome::Complete)
    throw EChannelListError(Tr("Cannot download {url}: {cause}", {{"url", url}, {"cause", http.LastError()}}));
  const long status = http.LastStatus();
  if (!kept.Settle(http.LastAnswer(), status >= 200 && status < 300, body)) return std::nullopt;
  if (reused) *reused = kept.Reused();
  return body;
}

// Nothing when the server has no channel list.
std::optional<std::vector<TChannel>> JudgedChannels(HttpClient& http, const std::string& url,
                                                    const std::string& publicKeyHex, const TRevalidationCache* cache) {
  bool kept = false;
  const std::optional<std::string> text = Fetch(http, url, kMaxChannelListSize, cache, true, &kept);
  if (!text) return std::nullopt;
  if (!publicKeyHex.empty()) {
    const std::optional<std::string> signature =
        Fetch(http, url + std::string(kSignatureSuffix), kMaxSignatureSize, cache, kept);
    try {
      VerifyListBytes(*text, signature.value_or(""), publicKeyHex, TSignedKind::ChannelList);
    } catch (const EListSignatureError& error) {
      throw EChannelListError(Tr("Refused the channel list {url}: {cause}", {{"url", url}, {"cause", error.what()}}));
    }
  }
  try {
    return ParseChannelList(*text);
  } catch (const EChannelListError& error) {
    throw EChannelListError(std::string(error.what()) + " (" + url + ")");
  }
}

std::optional<std::vector<TChannel>> ServerChannels(HttpClient& http, const std::string& baseUrl,
                                                    const std::string& publicKeyHex, const TRevalidationCache* cache) {
  const std::string url = baseUrl + std::string(kChannelListName);
  try {
    return JudgedChannels(http, url, publicKeyHex, cache);
  } catch (const EChannelListError&) {
    // A refused list is not kept, or a 304 would bring it back every time.
    if (cache) {
      cache->Forget(url);
      cache->Forget(url + std::string(kSignatureSuffix));
    }
    throw;
  }
}

}  // namespace

TChannelOffer FetchChannelOffer(const std::vector<std::string>& patchUrls, const std::string& publicKeyHex,
                                const HttpClient::Options& httpOptions, const TRevalidationCache* cache) {
  TChannelOffer offer;
  const TPatchServers servers(patchUrls);
  HttpClient http(httpOptions);
  for (std::size_t server = 0; server < servers.Count(); ++server) {
    try {
      // A mirror without a channel list may lag behind one that has it, as
      // with the update list: the next server is asked.
      if (std::optional<std::vector<TChannel>> channels =
              ServerChannels(http, servers.BaseUrl(server), publicKeyHex, cache)) {
        offer.channels = std::move(*channels);
        return offer;
      }
    } catch (const EChannelListError& error) {
      offer.causes.push_back(error.what());
    }
  }
  return offer;
}

std::string ChannelToRun(const TChannelOffer& offer, const std::string& chosen) {
  if (chosen.empty()) return chosen;
  const TChannel* channel = FindChannel(offer.channels, chosen);
  if (!channel) {
    if (offer.causes.empty())
      throw EChannelListError(Tr("The release channel \"{channel}\" is not offered by the patch server; choose "
                                 "another release channel",
                                 {{"channel", chosen}}));
    throw EChannelListError(Tr("The release channel \"{channel}\" is not offered by the patch server ({cause}); "
                               "choose another release channel",
                               {{"channel", chosen}, {"cause", offer.causes.front()}}));
  }
  return channel->IsRoot() ? std::string() : channel->name;
}

}  // namespace orv
