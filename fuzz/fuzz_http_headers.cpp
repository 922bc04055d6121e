// The answer's header lines as a hostile server sends them: whatever comes,
// a validator kept goes back into a request's header line unchanged (one
// line, printable, bounded), a partial answer's start is a byte's place or
// none, a whole answer has no start, and a date reads only in its one form.
#include <string>

#include "FuzzInput.h"
#include "support/platform/HttpHeaders.h"

namespace {

using orv::fuzz::Check;
using orv::fuzz::FuzzInput;

bool OneLine(const std::string& line) { return line.find_first_of("\r\n") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const long status = data[0] % 2 == 0 ? 206 : 200;
  FuzzInput input(data + 1, size - 1);
  orv::platform::TAnswerHeaders headers;
  while (!input.Rest().empty()) {
    const std::string_view line = input.Next();
    headers.Add(line);
    if (const auto start = orv::platform::ContentRangeStart(line)) Check(*start >= 0);
  }
  const orv::HttpClient::Answer answer = headers.Answer(status);
  Check(answer.status == status);
  Check(status == 206 ? answer.rangeStart >= -1 : answer.rangeStart == -1);
  Check(answer.validator.size() <= 200);
  for (const char c : answer.validator) Check(c >= 0x20 && c < 0x7f);

  orv::HttpClient::Request request;
  request.from = 1 + data[0];
  request.ifRange = answer.validator;
  request.fresh = true;
  request.ifNoneMatch = answer.etag;
  request.ifModifiedSince = answer.lastModified;
  bool validatorSent = false, etagSent = false, dateSent = false;
  for (const std::string& line : orv::platform::RequestHeaderLines(request)) {
    Check(OneLine(line));
    validatorSent = validatorSent || line == "If-Range: " + answer.validator;
    etagSent = etagSent || line == "If-None-Match: " + answer.etag;
    dateSent = dateSent || line == "If-Modified-Since: " + answer.lastModified;
  }
  Check(validatorSent == !answer.validator.empty());
  Check(etagSent == !answer.etag.empty());
  Check(dateSent == !answer.lastModified.empty());
  // Whatever the dates say, reading them ends, and only their one form reads.
  for (const std::string& date : {answer.date, answer.lastModified})
    if (orv::platform::HttpDateSeconds(date)) Check(date.size() == 29);
  return 0;
}
