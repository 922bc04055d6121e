// The HTTP layer's part in resuming: the rest of a file asked for with
// Range and If-Range, the cache told to ask afresh, and the answer's range
// and validator read back, the same on every system's transport.
#include <gtest/gtest.h>

#include "fixtures/FaultServer.h"
#include "fixtures/TempDir.h"
#include "support/platform/HttpClient.h"
#include "support/platform/HttpHeaders.h"

namespace orv::test {
namespace {

std::string Fetch(HttpClient& http, const HttpClient::Request& request) {
  std::string body;
  EXPECT_EQ(http.Get(request, [] {}, [&](const char* data, std::size_t size) { body.append(data, size); }),
            HttpClient::Outcome::Complete);
  return body;
}

TEST(HttpRangeTest, RestOfAFileOnItsValidatorOrTheWholeFileWhenItChanged) {
  TempDir served;
  const std::string file = "0123456789abcdefghij";
  WriteFileBytes(served / "file", file);
  FaultServer server(served.path());
  HttpClient http;

  HttpClient::Request whole;
  whole.url = server.Url("file?md5=0");
  whole.fresh = true;
  EXPECT_EQ(Fetch(http, whole), file);
  const HttpClient::Answer first = http.LastAnswer();
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.rangeStart, -1);
  ASSERT_FALSE(first.validator.empty());
  EXPECT_NE(server.RequestHeads("file").back().find("\r\nCache-Control: no-cache\r\n"), std::string::npos);

  HttpClient::Request rest;
  rest.url = whole.url;
  rest.from = 12;
  rest.ifRange = first.validator;
  EXPECT_EQ(Fetch(http, rest), file.substr(12));
  EXPECT_EQ(http.LastAnswer().status, 206);
  EXPECT_EQ(http.LastAnswer().rangeStart, 12);
  const std::string head = server.RequestHeads("file").back();
  EXPECT_NE(head.find("\r\nRange: bytes=12-\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nIf-Range: " + first.validator + "\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Cache-Control"), std::string::npos) << head;

  rest.ifRange = "\"another file\"";
  EXPECT_EQ(Fetch(http, rest), file);
  EXPECT_EQ(http.LastAnswer().status, 200);
  EXPECT_EQ(http.LastAnswer().rangeStart, -1);
}

// Header lines as a hostile server may send them: only what can go back
// into a header line unchanged is kept as a validator, a weak ETag gives
// way to the date, and a range is read only from its exact form.
TEST(HttpRangeTest, AnswerHeadersAreReadStrictly) {
  const struct {
    std::vector<std::string> lines;
    long status;
    std::int64_t rangeStart;
    std::string validator;
  } cases[] = {
      {{"HTTP/1.1 206 Partial Content", "content-range: bytes 100-199/200", "ETag: \"abc\""}, 206, 100, "\"abc\""},
      {{"ETag: W/\"weak\"", "Last-Modified: Sat, 12 Dec 2026 10:00:00 GMT"}, 200, -1, "Sat, 12 Dec 2026 10:00:00 GMT"},
      {{"ETag: \"a\x01b\"", "Content-Range: bytes 5-9/10"}, 200, -1, ""},
      {{"ETag: \"" + std::string(300, 'x') + "\""}, 200, -1, ""},
      {{"Content-Range: bytes */200"}, 206, -1, ""},
      {{"Content-Range: bytes -5-9/10"}, 206, -1, ""},
      {{"ETag: \"redirect's\"", "HTTP/1.1 200 OK", "Content-Length: 3"}, 200, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.front());
    platform::TAnswerHeaders headers;
    for (const std::string& line : c.lines) headers.Add(line + "\r\n");
    const HttpClient::Answer answer = headers.Answer(c.status);
    EXPECT_EQ(answer.rangeStart, c.rangeStart);
    EXPECT_EQ(answer.validator, c.validator);
  }

  HttpClient::Request request;
  request.from = 7;
  request.ifRange = "\"bad\r\nX-Injected: 1\"";
  EXPECT_EQ(platform::RequestHeaderLines(request), std::vector<std::string>{"Range: bytes=7-"});
}

}  // namespace
}  // namespace orv::test
