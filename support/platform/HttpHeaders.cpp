/*
 * Builds the extra header lines of a GET and turns an answer's header lines into an
 * HttpClient::Answer. TAnswerHeaders takes lines one at a time through Add and starts afresh at
 * each status line, so only the last answer after redirects counts. Answer then passes each value
 * through Sendable and derives the range start, the If-Range validator and the Retry-After wait.
 * HttpDateSeconds, RetryAfterSeconds and ContentRangeStart are pure parsers that give nullopt for
 * malformed input.
 */
#include "support/platform/HttpHeaders.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <limits>

namespace orv::platform {

namespace {

// Longer than any ETag or date a server sends for a file.
constexpr std::size_t kLongestValidator = 200;

// The unsigned char casts keep bytes above 0x7f from reaching std::isspace as negative values.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Header names match without regard to case, so "etag" equals "ETag"; a length mismatch fails
// before any character is compared.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Printable ASCII only, so it goes back into a header line as it came.
bool Sendable(std::string_view value) {
  // Empty values fail too, so an unset field adds no header line and leaves the Answer field
  // empty.
  return !value.empty() && value.size() <= kLongestValidator &&
         std::all_of(value.begin(), value.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

}  // namespace

std::vector<std::string> RequestHeaderLines(const HttpClient::Request& request) {
  std::vector<std::string> lines;
  // If-Range is sent only together with Range; from 1000 gives "Range: bytes=1000-", and from 0
  // sends neither.
  if (request.from > 0) {
    lines.push_back("Range: bytes=" + std::to_string(request.from) + "-");
    if (Sendable(request.ifRange)) lines.push_back("If-Range: " + request.ifRange);
  }
  if (request.fresh) lines.emplace_back("Cache-Control: no-cache");
  if (Sendable(request.ifNoneMatch)) lines.push_back("If-None-Match: " + request.ifNoneMatch);
  if (Sendable(request.ifModifiedSince)) lines.push_back("If-Modified-Since: " + request.ifModifiedSince);
  return lines;
}

// Trimming removes a trailing CR; a line with no colon, such as the blank line that ends the
// headers, is skipped; a repeated header keeps its last value.
void TAnswerHeaders::Add(std::string_view line) {
  line = Trimmed(line);
  if (line.starts_with("HTTP/")) {
    *this = TAnswerHeaders();  // a new answer: a redirect's lines are past
    return;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = Trimmed(line.substr(0, colon));
  const std::string value(Trimmed(line.substr(colon + 1)));
  if (SameName(name, "Content-Range")) contentRange_ = value;
  if (SameName(name, "ETag")) etag_ = value;
  if (SameName(name, "Last-Modified")) lastModified_ = value;
  if (SameName(name, "Date")) date_ = value;
  if (SameName(name, "Retry-After")) retryAfter_ = value;
}

HttpClient::Answer TAnswerHeaders::Answer(long status) const {
  HttpClient::Answer answer;
  answer.status = status;
  // Only a 206 carries a partial body; a missing or malformed Content-Range leaves rangeStart at
  // -1.
  if (status == 206) answer.rangeStart = ContentRangeStart(contentRange_).value_or(-1);
  if (Sendable(etag_)) answer.etag = etag_;
  if (Sendable(lastModified_)) answer.lastModified = lastModified_;
  if (Sendable(date_)) answer.date = date_;
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  // now is in seconds since 1970, the same scale HttpDateSeconds returns, so it can stand in for a
  // missing Date.
  answer.retryAfterSeconds = RetryAfterSeconds(retryAfter_, date_, now.count()).value_or(-1);
  // If-Range takes only a strong ETag; a weak one ("W/...") is no use.
  if (Sendable(etag_) && etag_.front() == '"') {
    answer.validator = etag_;
  } else if (Sendable(lastModified_)) {
    answer.validator = lastModified_;
  }
  return answer;
}

// Only the fixed 29-character form is accepted; the weekday is not checked against the date.
std::optional<std::int64_t> HttpDateSeconds(std::string_view value) {
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  value = Trimmed(value);
  // "Www, DD Mmm YYYY HH:MM:SS GMT"
  if (value.size() != 29 || value.substr(3, 2) != ", " || value.substr(25) != " GMT") return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t digits) -> std::optional<int> {
    int result = 0;
    const auto [end, error] = std::from_chars(value.data() + at, value.data() + at + digits, result);
    if (error != std::errc() || end != value.data() + at + digits) return std::nullopt;
    return result;
  };
  // The match must start at a multiple of 3: "anF" is found inside "JanFeb" at 1 and is refused.
  // "Nov" is at 30, so m becomes 11.
  const std::size_t month = kMonths.find(value.substr(8, 3));
  const auto day = number(5, 2), year = number(12, 4), hour = number(17, 2), minute = number(20, 2),
             second = number(23, 2);
  // A day of 31 is accepted in any month, and a second of 60 allows a leap second.
  if (month == std::string_view::npos || month % 3 != 0 || !day || !year || !hour || !minute || !second ||
      value[16] != ' ' || value[19] != ':' || value[22] != ':' || *day < 1 || *day > 31 || *hour > 23 ||
      *minute > 59 || *second > 60)
    return std::nullopt;
  // Days since 1970 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
  const int m = static_cast<int>(month / 3) + 1;
  // January and February count as months 10 and 11 of the year before, so a leap day falls at the
  // end.
  const std::int64_t y = *year - (m <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + *day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // For 01 Jan 1970: y 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 584388 +
  // 135080 - 719468 gives 0.
  const std::int64_t days = era * 146097 + dayOfEra - 719468;
  return days * 86400 + *hour * 3600 + *minute * 60 + *second;
}

// An all-digit value is a count of seconds; anything else must be an HTTP date, otherwise nullopt,
// which Answer turns into -1.
std::optional<std::int64_t> RetryAfterSeconds(std::string_view value, std::string_view date, std::int64_t now) {
  value = Trimmed(value);
  if (value.empty()) return std::nullopt;
  if (std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); })) {
    // Any number too long to read asks for longer than any caller waits.
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    return error == std::errc() ? seconds : std::numeric_limits<std::int64_t>::max();
  }
  const std::optional<std::int64_t> until = HttpDateSeconds(value);
  if (!until) return std::nullopt;
  // The server's clock, where it gave it, so a client's wrong clock does not matter.
  const std::int64_t from = HttpDateSeconds(date).value_or(now);
  // A date 120 seconds after the Date header gives 120; a date already past gives 0, never a
  // negative wait.
  return std::max<std::int64_t>(0, *until - from);
}

std::optional<std::int64_t> ContentRangeStart(std::string_view value) {
  value = Trimmed(value);
  if (!value.starts_with("bytes ")) return std::nullopt;
  value.remove_prefix(6);
  std::int64_t first = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), first);
  if (error != std::errc() || end == value.data() + value.size() || *end != '-' || first < 0) return std::nullopt;
  return first;
}

}  // namespace orv::platform
