#pragma once
// The packed file of one listed entry while it arrives, kept in the
// working folder under a name made from the listed sum and size, so that a
// download cut off (a lost connection, a stall, a cancel, a killed process)
// goes on where it stopped, in this pass or a later one: only a regular
// file of the user's with no other name counts as held. Beside it, once
// bytes reach the file before the whole has come, the URL it came from and
// the server's validator, so the rest is asked for only while the server's
// file is still the one the first bytes came from. A small file that comes
// whole at once is written in one go, with no such note: nothing of it is
// ever to be resumed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/PackedFormat.h"
#include "support/Stream.h"
#include "support/platform/AnchoredFolder.h"
#include "support/platform/HttpClient.h"

namespace orv {

class TWorkFolder;

// The server's answer cannot continue the data held: a partial body that
// starts elsewhere.
class EAnswerDoesNotFit : public Exception {
 public:
  using Exception::Exception;
};

class TPartialDownload {
 public:
  // The key "<sum>-<size>" that names an entry's partial data, with "-zst"
  // after it for its zstd copy, so the two copies never mix.
  static std::string KeyFor(const std::string& listedSum, std::int64_t listedSize,
                            TPackedFormat format = TPackedFormat::Bzip2);
  // The key of a name in the working folder that belongs to partial data;
  // nothing for any other name.
  static std::optional<std::string> KeyOf(std::string_view fileName);
  // Whether the name is that of partial data itself.
  static bool IsData(std::string_view fileName);

  TPartialDownload(TWorkFolder& work, const std::string& listedSum, std::int64_t listedSize,
                   TPackedFormat format = TPackedFormat::Bzip2);
  // What arrived stays, also when an error ends the writing.
  ~TPartialDownload();
  TPartialDownload(const TPartialDownload&) = delete;
  TPartialDownload& operator=(const TPartialDownload&) = delete;

  // The data's path in the folder.
  const std::string& File() const { return data_; }
  // The bytes held now, looked up once and then counted.
  std::int64_t Held() const;
  // Whether the data held was begun by an earlier answer than the last.
  bool Resumed() const { return resumed_; }
  // The request for url: the rest after the bytes held, on the validator
  // they came with when they came from the same URL.
  HttpClient::Request RequestFor(const std::string& url) const;

  // The answer to RequestFor(url) has come: a partial body from the bytes
  // held on is added to them, a whole body replaces them. Raises
  // EAnswerDoesNotFit for a partial body that starts elsewhere.
  void Open(const HttpClient::Answer& answer, const std::string& url);
  // Gathered into large blocks before they reach the file.
  void Write(const char* data, std::size_t size);
  // Ends the writing; what arrived stays for a later try. whole: the body
  // came entire, so the file needs no note of its source.
  void Close(bool whole = false);
  // Removes the data and what was noted of its source.
  void Discard();

 private:
  void GoOnInNewFile(std::int64_t held);
  // Makes the data file of a whole body, after the note of its source
  // unless the body is known to be whole.
  void CreateData(bool whole);
  void WritePending();

  TWorkFolder& work_;
  const platform::TAnchoredFolder& folder_;
  const std::string key_;
  const std::string data_;
  const std::string source_;
  const std::string next_;
  std::unique_ptr<TFileStream> file_;
  std::vector<char> pending_;  // written bytes not yet in file_
  // Of a whole body opened: the source to note, until the file is made.
  std::optional<std::string> unwritten_;
  mutable std::optional<std::int64_t> held_;
  bool resumed_ = false;
};

}  // namespace orv
