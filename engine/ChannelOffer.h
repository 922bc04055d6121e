#pragma once
// The release channels the patch servers offer, read from the root of the
// first server that has a channel list a player may take.
#include <string>
#include <vector>

#include "engine/ChannelList.h"
#include "support/RevalidationCache.h"
#include "support/platform/HttpClient.h"

namespace orv {

struct TChannelOffer {
  // Empty when no server offers channels: the root is the only one.
  std::vector<TChannel> channels;
  // Why a server's list was refused, one text each, in the servers' order.
  std::vector<std::string> causes;
};

// Asks each server in turn for channels.lst, bounded by kMaxChannelListSize,
// and takes the first that parses and, with a public key (hex), is signed
// as a channel list. A server without one (an HTTP error status) is passed
// over for the next, and when no server has one, no channels are offered;
// one that cannot be reached or sends a list that is refused adds its
// cause, and the next server is asked too. With a cache, a list and
// its signature are asked only whether they changed since the copies kept
// there, which are judged as downloaded ones.
TChannelOffer FetchChannelOffer(const std::vector<std::string>& patchUrls, const std::string& publicKeyHex,
                                const HttpClient::Options& http, const TRevalidationCache* cache = nullptr);

// The channel a pass runs on for the player's choice (a channel's name,
// empty for the root's): empty for the root's channel, else the name.
// Raises EChannelListError, saying what the player can do, when the offer
// has no channel of that name.
std::string ChannelToRun(const TChannelOffer& offer, const std::string& chosen);

}  // namespace orv
