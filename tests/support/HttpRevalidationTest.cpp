// Asking a server only whether a file changed: its validators read from a
// whole answer and sent back (If-None-Match, If-Modified-Since), the same
// on every system's transport, against a real nginx.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "fixtures/NginxServer.h"
#include "fixtures/TempDir.h"
#include "support/platform/HttpClient.h"
#include "support/platform/HttpHeaders.h"

namespace orv::test {
namespace {

struct Fetched {
  HttpClient::Outcome outcome;
  long status;
  std::string body;
};

Fetched Fetch(HttpClient& http, const std::string& url, const std::string& etag, const std::string& date) {
  HttpClient::Request request;
  request.url = url;
  request.fresh = true;
  request.ifNoneMatch = etag;
  request.ifModifiedSince = date;
  Fetched fetched{};
  fetched.outcome = http.Get(request, [] {}, [&](const char* data, std::size_t size) { fetched.body.append(data, size); });
  fetched.status = http.LastStatus();
  return fetched;
}

TEST(HttpRevalidationTest, AnUnchangedFileIsAnsweredNotModifiedWithoutABody) {
  TempDir served;
  const std::string file(3000, 'L');
  WriteFileBytes(served / "files.lst.bz2", file);
  NginxServer server(served.path());
  const std::string url = server.Url("files.lst.bz2");
  HttpClient http;

  const Fetched whole = Fetch(http, url, "", "");
  ASSERT_EQ(whole.outcome, HttpClient::Outcome::Complete);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, file);
  const HttpClient::Answer first = http.LastAnswer();
  ASSERT_FALSE(first.etag.empty());
  ASSERT_FALSE(first.lastModified.empty());
  EXPECT_TRUE(platform::HttpDateSeconds(first.date)) << first.date;

  const struct {
    const char* name;
    std::string etag;
    std::string date;
    long status;
  } cases[] = {
      {"both validators", first.etag, first.lastModified, 304},
      {"the ETag alone", first.etag, "", 304},
      {"the date alone", "", first.lastModified, 304},
      {"another file's ETag", "\"5f0c-bb8\"", first.lastModified, 200},
      {"another date", "", "Thu, 01 Jan 2004 00:00:00 GMT", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Fetched answer = Fetch(http, url, c.etag, c.date);
    EXPECT_EQ(answer.outcome, HttpClient::Outcome::Complete);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, c.status == 200 ? file : "");
    EXPECT_EQ(http.LastAnswer().etag, first.etag);
  }
  std::vector<int> logged;
  for (const NginxServer::LoggedAnswer& answer : server.Answers("files.lst.bz2")) logged.push_back(answer.status);
  EXPECT_EQ(logged, (std::vector<int>{200, 304, 304, 304, 200, 200})) << "the server, not a cache, answered";
}

// Validators come from the server: only what goes back into a header line
// unchanged is sent, and a weak ETag is as good as a strong one here.
TEST(HttpRevalidationTest, OnlySendableValidatorsAreSentBack) {
  platform::TAnswerHeaders headers;
  headers.Add("ETag: W/\"weak\"\r\n");
  headers.Add("Last-Modified: Sat, 12 Dec 2026 10:00:00 GMT\r\n");
  const HttpClient::Answer answer = headers.Answer(200);
  EXPECT_EQ(answer.etag, "W/\"weak\"");
  EXPECT_EQ(answer.lastModified, "Sat, 12 Dec 2026 10:00:00 GMT");

  HttpClient::Request request;
  request.ifNoneMatch = answer.etag;
  request.ifModifiedSince = "Sat\r\nX-Injected: 1";
  EXPECT_EQ(platform::RequestHeaderLines(request), std::vector<std::string>{"If-None-Match: W/\"weak\""});
}

// Whether a validator is older than its answer is judged on the dates the
// server sent, read in their one current form only.
TEST(HttpRevalidationTest, HttpDatesAreReadInTheirCurrentFormOnly) {
  EXPECT_EQ(platform::HttpDateSeconds("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
  EXPECT_EQ(platform::HttpDateSeconds("Thu, 29 Feb 2024 23:59:59 GMT"), 1709251199);
  EXPECT_EQ(platform::HttpDateSeconds("Thu, 01 Jan 1970 00:00:00 GMT"), 0);
  for (const char* text : {"Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", "Sun, 06 Nov 1994 08:49:37 UTC",
                           "Sun, 06 Xyz 1994 08:49:37 GMT", "Sun, 06 ovD 1994 08:49:37 GMT", "Sun, 6 Nov 1994 08:49:37 GMT",
                           "Sun, 06 Nov 1994 24:49:37 GMT", "Sun, 06 Nov 1994 08-49-37 GMT", ""})
    EXPECT_EQ(platform::HttpDateSeconds(text), std::nullopt) << text;
}

// A busy server's Retry-After, in seconds or as a date: a date counts from
// the answer's own Date, so a client's wrong clock does not matter.
TEST(HttpRevalidationTest, RetryAfterIsReadInSecondsOrAsADate) {
  constexpr std::int64_t kNow = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  const struct {
    const char* value;
    const char* date;
    std::optional<std::int64_t> seconds;
  } cases[] = {
      {"120", "", 120},
      {" 0 ", "", 0},
      {"99999999999999999999999", "", std::numeric_limits<std::int64_t>::max()},
      {"Sun, 06 Nov 1994 08:50:07 GMT", "", 30},
      {"Sun, 06 Nov 1994 08:50:07 GMT", "Sun, 06 Nov 1994 08:49:57 GMT", 10},
      {"Sun, 06 Nov 1994 08:49:00 GMT", "", 0},
      {"-5", "", std::nullopt},
      {"1.5", "", std::nullopt},
      {"soon", "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::RetryAfterSeconds(c.value, c.date, kNow), c.seconds) << c.value << " / " << c.date;

  platform::TAnswerHeaders headers;
  headers.Add("HTTP/1.1 503 Service Unavailable\r\n");
  headers.Add("Retry-After: 7\r\n");
  EXPECT_EQ(headers.Answer(503).retryAfterSeconds, 7);
  headers.Add("HTTP/1.1 200 OK\r\n");  // a redirect's answer is past
  EXPECT_EQ(headers.Answer(200).retryAfterSeconds, -1);
}

}  // namespace
}  // namespace orv::test
