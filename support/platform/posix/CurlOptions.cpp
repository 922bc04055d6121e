/*
 * Applies the settings shared by every easy handle, once per handle, from HttpClient's constructor
 * and from HttpTransfers' Prepare.
 */
#include "support/platform/posix/CurlOptions.h"

#include <algorithm>

namespace orv::platform {

void SetTransferRules(CURL* curl, const HttpClient::Options& options) {
  curl_easy_setopt(curl, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  // A floor of zero or less becomes one byte per second, because zero would turn libcurl's
  // low-speed check off.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT,
                   static_cast<long>(std::max<std::int64_t>(1, options.stallFloorBytesPerSecond)));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

}  // namespace orv::platform
