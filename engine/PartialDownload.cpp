#include "engine/PartialDownload.h"

#include <algorithm>
#include <vector>

#include "engine/WorkFolder.h"
#include "i18n/Texts.h"
#include "support/Misc.h"

namespace orv {

namespace {

constexpr std::string_view kDataSuffix = ".partial";
constexpr std::string_view kSourceSuffix = ".source";
// The new file a resumed download goes on in, until it takes the data's name.
constexpr std::string_view kNextSuffix = ".next";
// A URL and a validator; anything longer was not written by us.
constexpr std::int32_t kLongestSource = 4096;
// Bytes are written to the file in blocks of this size: a transfer hands
// them over a few KiB at a time.
constexpr std::size_t kWriteBlock = std::size_t{256} << 10;
constexpr std::string_view kZstdKeySuffix = "-zst";

bool IsDigits(std::string_view text, std::string_view allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace

std::string TPartialDownload::KeyFor(const std::string& listedSum, std::int64_t listedSize, TPackedFormat format) {
  return listedSum + "-" + std::to_string(listedSize) +
         std::string(format == TPackedFormat::Zstd ? kZstdKeySuffix : std::string_view());
}

std::optional<std::string> TPartialDownload::KeyOf(std::string_view fileName) {
  for (const std::string_view suffix : {kDataSuffix, kSourceSuffix}) {
    if (!fileName.ends_with(suffix)) continue;
    const std::string_view key = fileName.substr(0, fileName.size() - suffix.size());
    std::string_view size = key.size() > 33 ? key.substr(33) : std::string_view();
    if (size.ends_with(kZstdKeySuffix)) size.remove_suffix(kZstdKeySuffix.size());
    if (key.size() > 33 && key[32] == '-' && IsDigits(key.substr(0, 32), "0123456789abcdef") &&
        IsDigits(size, "0123456789"))
      return std::string(key);
  }
  return std::nullopt;
}

bool TPartialDownload::IsData(std::string_view fileName) {
  return fileName.ends_with(kDataSuffix) && KeyOf(fileName);
}

TPartialDownload::TPartialDownload(TWorkFolder& work, const std::string& listedSum, std::int64_t listedSize,
                                   TPackedFormat format)
    : work_(work),
      folder_(work.Folder()),
      key_(KeyFor(listedSum, listedSize, format)),
      data_(TWorkFolder::PathOf(key_ + std::string(kDataSuffix))),
      source_(TWorkFolder::PathOf(key_ + std::string(kSourceSuffix))),
      next_(data_ + std::string(kNextSuffix)) {}

TPartialDownload::~TPartialDownload() {
  try {
    Close();
  } catch (const std::exception&) {
    // what reached the file stays; a later try asks for the rest
  }
}

std::int64_t TPartialDownload::Held() const {
  if (!held_) {
    const std::unique_ptr<TFileStream> data = work_.MayHold(key_) ? folder_.TryOpenOwnFile(data_) : nullptr;
    held_ = data ? data->Size() : 0;
  }
  return *held_;
}

HttpClient::Request TPartialDownload::RequestFor(const std::string& url) const {
  HttpClient::Request request;
  request.url = url;
  request.from = Held();
  if (request.from == 0) return request;
  if (const std::unique_ptr<TFileStream> source = folder_.TryOpenOwnFile(source_)) {
    std::string text(static_cast<std::size_t>(kLongestSource), '\0');
    text.resize(static_cast<std::size_t>(std::max(0, source->Read(text.data(), kLongestSource))));
    const std::size_t lineEnd = text.find('\n');
    if (lineEnd != std::string::npos && text.substr(0, lineEnd) == url) request.ifRange = text.substr(lineEnd + 1);
  }
  return request;
}

void TPartialDownload::Open(const HttpClient::Answer& answer, const std::string& url) {
  const std::int64_t held = Held();
  if (answer.status == 206) {
    if (held == 0 || answer.rangeStart != held)
      throw EAnswerDoesNotFit(
          held == 0 ? Tr("the server sent the part from byte {byte} on where the whole file was asked for",
                         {{"byte", std::to_string(answer.rangeStart)}})
                    : Tr("the server sent the part from byte {byte} on where the part from byte {held} was asked for",
                         {{"byte", std::to_string(answer.rangeStart)}, {"held", std::to_string(held)}}));
    GoOnInNewFile(held);
    resumed_ = true;
    return;
  }
  Discard();
  resumed_ = false;
  // The file is made when the first bytes reach it (WritePending, Close).
  unwritten_ = url + "\n" + answer.validator;
  work_.NoteHeld(key_);
}

void TPartialDownload::CreateData(bool whole) {
  // Noted before the first byte, so that data cut short never lacks its source.
  if (!whole) {
    const std::unique_ptr<TFileStream> source = folder_.CreateNew(source_);
    source->WriteBuffer(unwritten_->data(), static_cast<std::int32_t>(unwritten_->size()));
    source->Close();
  }
  file_ = folder_.CreateNew(data_);
  unwritten_.reset();
}

void TPartialDownload::Write(const char* data, std::size_t size) {
  if (pending_.size() + size > kWriteBlock) WritePending();
  if (size >= kWriteBlock) {
    if (!file_) CreateData(false);
    file_->WriteBuffer(data, static_cast<std::int32_t>(size));
  } else {
    if (pending_.capacity() < kWriteBlock) pending_.reserve(kWriteBlock);
    pending_.insert(pending_.end(), data, data + size);
  }
  *held_ += static_cast<std::int64_t>(size);
}

void TPartialDownload::WritePending() {
  if (pending_.empty()) return;
  if (!file_) CreateData(false);
  file_->WriteBuffer(pending_.data(), static_cast<std::int32_t>(pending_.size()));
  pending_.clear();
}

void TPartialDownload::Close(bool whole) {
  if (unwritten_) CreateData(whole);
  if (!file_) return;
  const std::unique_ptr<TFileStream> file = std::move(file_);
  std::vector<char> pending = std::move(pending_);
  pending_.clear();
  if (!pending.empty()) file->WriteBuffer(pending.data(), static_cast<std::int32_t>(pending.size()));
  file->Close();
}

void TPartialDownload::Discard() {
  pending_.clear();
  held_ = 0;
  file_.reset();
  unwritten_.reset();
  if (!work_.MayHold(key_)) return;
  // A folder or a link at a name is no data of ours either: it goes too.
  folder_.RemoveTree(data_);
  folder_.RemoveTree(source_);
}

// The held file is never opened for writing: another name of it (a hard
// link) could lead out of the game folder. Its bytes go into a file made
// anew, which then takes its name.
void TPartialDownload::GoOnInNewFile(std::int64_t held) {
  work_.NoteHeld(key_);
  folder_.RemoveTree(next_);
  file_ = folder_.CreateNew(next_);
  {
    const std::unique_ptr<TFileStream> data = folder_.TryOpenOwnFile(data_);
    if (!data || data->Size() != held)
      throw EAnswerDoesNotFit(Tr("the partial download {file} went away", {{"file", folder_.Describe(data_)}}));
    std::vector<char> buffer(kWriteBlock);
    for (std::int64_t left = held; left > 0;) {
      const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size())));
      data->ReadBuffer(buffer.data(), count);
      file_->WriteBuffer(buffer.data(), count);
      left -= count;
    }
  }
  folder_.Rename(next_, data_);
}

}  // namespace orv
