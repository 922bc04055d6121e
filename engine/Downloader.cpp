#include "engine/Downloader.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "engine/PassContext.h"
#include "support/Misc.h"

namespace orv {

namespace {

constexpr std::int32_t kBlockSize = 1024;

}  // namespace

TDownloader::TDownloader(TPassContext& pass) : pass_(pass), http_(pass.Options().Http) {}

HttpClient::Outcome TDownloader::Transfer(const HttpClient::Request& request, const std::function<void()>& onOpened,
                                          const TBodySink& sink, bool reportProgress, std::int64_t maxBytes) {
  std::int32_t position = static_cast<std::int32_t>(std::min<std::int64_t>(request.from, INT32_MAX));
  lastDownloadSize_ = 0;
  const auto receive = [&](const char* data, std::size_t size) {
    lastDownloadSize_ += static_cast<std::int64_t>(size);
    if (lastDownloadSize_ > maxBytes)
      throw EOverlongBody("The server sent more than " + std::to_string(maxBytes) + " bytes, more than the file can be");
    if (queueReceived_) {
      *queueReceived_ += static_cast<std::int64_t>(size);
      pass_.Calls().SetDownloadedBytes(*queueReceived_);
    }
    // Handed on in blocks of at most 1 KiB so that the file gauge moves smoothly.
    for (std::size_t done = 0; done < size;) {
      const auto block = static_cast<std::int32_t>(std::min<std::size_t>(kBlockSize, size - done));
      sink(data + done, static_cast<std::size_t>(block));
      done += static_cast<std::size_t>(block);
      if (reportProgress) {
        position += block;
        pass_.Calls().SetFileProgress(position);
      }
    }
  };
  HttpClient::Outcome outcome = HttpClient::Outcome::NotOpened;
  try {
    outcome = http_.Get(request, onOpened, receive);
    pass_.ThrowIfCancelled();
    lastDownloadError_ = outcome == HttpClient::Outcome::Complete ? std::string() : http_.LastError();
  } catch (const EOverlongBody& error) {
    // A server that misbehaves so is not asked for more.
    outcome = HttpClient::Outcome::NotOpened;
    lastDownloadError_ = error.what();
  }
  pass_.Calls().SetFileProgress(0);
  return outcome;
}

std::string TDownloader::DownloadFailure() const {
  if (!lastDownloadError_.empty()) return lastDownloadError_;
  return "the server answered with HTTP status " + std::to_string(http_.LastStatus());
}

bool TDownloader::DownloadToMemory(const HttpClient::Request& request, std::string& body, bool reportProgress,
                                   std::int64_t maxBytes) {
  body.clear();
  const HttpClient::Outcome outcome = Transfer(
      request, [] {}, [&](const char* data, std::size_t size) { body.append(data, size); }, reportProgress, maxBytes);
  const long status = http_.LastStatus();
  return outcome == HttpClient::Outcome::Complete && (status == 0 || (status >= 200 && status < 300));
}

bool TDownloader::DownloadFile(const std::string& url, const std::string& localFileName, bool reportProgress,
                               std::int64_t maxBytes) {
  platform::TAnchoredFolder& folder = pass_.Folder();
  std::unique_ptr<TFileStream> file;
  const auto open = [&] { file = folder.CreateNew(localFileName); };
  const auto write = [&](const char* data, std::size_t size) {
    file->WriteBuffer(data, static_cast<std::int32_t>(size));
  };
  HttpClient::Request request;
  request.url = url;
  HttpClient::Outcome outcome = HttpClient::Outcome::NotOpened;
  try {
    outcome = Transfer(request, open, write, reportProgress, maxBytes);
    if (file) file->Close();
  } catch (...) {
    file.reset();
    RemoveQuietly(folder, localFileName);
    throw;
  }
  // A partial download is of no use: it goes at once.
  if (outcome == HttpClient::Outcome::Interrupted) {
    file.reset();
    RemoveQuietly(folder, localFileName);
  }
  return outcome != HttpClient::Outcome::NotOpened && outcome != HttpClient::Outcome::BadUrl;
}

}  // namespace orv
