#pragma once
// What every libcurl transfer of the updater asks of the library: the agent,
// the time-outs and stall rule, redirects within http and https only, and
// no signals, as transfers run on worker threads.
#include <curl/curl.h>

#include "support/platform/HttpClient.h"

namespace orv::platform {

void SetTransferRules(CURL* curl, const HttpClient::Options& options);

}  // namespace orv::platform
