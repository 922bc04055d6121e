#pragma once
// What both HTTP layers make of header lines: the lines a request adds, and
// the answer's range and validator read from the lines that came. Header
// values come from the server and are treated as hostile: a validator that
// could not be sent back unchanged in a header line is not kept.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/platform/HttpClient.h"

namespace orv::platform {

// "Range", "If-Range", "Cache-Control", "If-None-Match" and
// "If-Modified-Since" lines the request needs, each without a line end.
std::vector<std::string> RequestHeaderLines(const HttpClient::Request& request);

// Collects the answer's header lines as they come, a redirect's answer
// replacing the one before.
class TAnswerHeaders {
 public:
  // One raw header line, its line end included or not.
  void Add(std::string_view line);
  // The range and validator of the answer; status as the transport says.
  HttpClient::Answer Answer(long status) const;

 private:
  std::string contentRange_;
  std::string etag_;
  std::string lastModified_;
  std::string date_;
  std::string retryAfter_;
};

// The seconds since 1970 of an HTTP date in its one current form,
// "Sun, 06 Nov 1994 08:49:37 GMT"; nothing for any other text.
std::optional<std::int64_t> HttpDateSeconds(std::string_view value);

// The seconds a Retry-After value asks for: delta-seconds, or an HTTP date
// counted from the answer's own Date (else from now, in seconds since
// 1970), 0 for a date already past; nothing for any other text.
std::optional<std::int64_t> RetryAfterSeconds(std::string_view value, std::string_view date, std::int64_t now);

// The first byte's place of "bytes FIRST-LAST/TOTAL"; nothing when the value
// is not of that form.
std::optional<std::int64_t> ContentRangeStart(std::string_view value);

}  // namespace orv::platform
