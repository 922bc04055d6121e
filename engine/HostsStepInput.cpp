/*
 * Carries the hosts step's input from the player's pass to the elevated step through a folder.
 * WriteHostsStepInput writes the packed list, then either its signature or its MD5 sum kept in the
 * player's settings, and the request file last. VerifiedHostsEntries reads each file back with
 * checks on link, writers and size. It parses the request, verifies the list by signature and
 * revision or by the kept sum, decompresses it within a bound, and returns the hosts section only
 * if every entry is valid.
 */
#include "engine/HostsStepInput.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "engine/HostsPatch.h"
#include "engine/ListEntry.h"
#include "engine/LstFile.h"
#include "engine/Unpacking.h"
#include "support/ChannelName.h"
#include "support/Exception.h"
#include "support/ListSignature.h"
#include "support/RevisionStore.h"
#include "support/Stream.h"
#include "support/Utf8Path.h"
#include "support/md5.h"
#include "support/platform/PrivateFolder.h"

namespace orv {

namespace {

namespace fs = std::filesystem;

// ParseRequest refuses any request whose first line differs from this one.
constexpr std::string_view kFirstLine = "Mendwright hosts step";
constexpr const char* kRequestName = "request.txt";
constexpr const char* kListFileName = "files.lst.bz2";
constexpr const char* kSignatureName = "files.lst.bz2.sig";
// A folder name and a channel name; far more than either can be.
constexpr std::uintmax_t kMaxRequestSize = 64 << 10;
// An Ed25519 signature is 64 bytes; anything much longer is not one.
constexpr std::uintmax_t kMaxSignatureSize = 512;

// Hex MD5 of the packed list bytes. A keyless build keeps this sum on the pass side and compares
// it again in the step.
std::string Md5Hex(const std::string& bytes) {
  TMD5Context digest;
  digest.Update(bytes.data(), bytes.size());
  return DigestToHex(digest.Finish());
}

void WriteInputFile(const fs::path& file, const std::string& bytes) {
  TFileStream stream(file, TFileMode::fmCreate);
  stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// The bytes of one input file: a regular file (no link, no device) that
// only this user may write, of bounded size.
std::string ReadInput(const fs::path& file, std::uintmax_t maxSize) {
  std::error_code error;
  // symlink_status judges a link itself, not its target, so a link fails is_regular_file and is
  // refused.
  const fs::file_status status = fs::symlink_status(file, error);
  if (error || !fs::is_regular_file(status)) throw Exception("the input " + file.filename().string() + " is no plain file");
  if (!platform::OnlyThisUserMayWrite(file))
    throw Exception("the input " + file.filename().string() + " may be written by other users");
  // The size is checked before any byte is read, and the buffer below is exactly that many bytes.
  const std::uintmax_t size = fs::file_size(file, error);
  if (error || size > maxSize) throw Exception("the input " + file.filename().string() + " is larger than it can be");
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  // The read must fill every byte, and peek must then meet the end. A file that shrank or grew
  // after file_size fails here.
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size())) || in.peek() != EOF)
    throw Exception("the input " + file.filename().string() + " changed while it was read");
  return text;
}

struct TRequestLines {
  fs::path gameFolder;
  std::string channel;
};

TRequestLines ParseRequest(std::string_view text) {
  std::vector<std::string_view> lines;
  // Every line, the last one included, must end with '\n'. "a\nb\nc\n" gives three lines,
  // "a\nb\nc" is refused, and empty text gives no lines and fails the count below.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) throw Exception("the request does not end with a line break");
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() != 3 || lines[0] != kFirstLine) throw Exception("the request is not one of the updater's");
  // Checked over the whole text, so a '\r' or a tab anywhere refuses the request.
  const bool controls = std::any_of(text.begin(), text.end(), [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; });
  if (controls) throw Exception("the request holds control characters");
  TRequestLines request{Utf8Path(lines[1]), std::string(lines[2])};
  if (!request.gameFolder.is_absolute()) throw Exception("the request names no game folder");
  // An empty channel is accepted and stands for the root's.
  if (!request.channel.empty() && !IsChannelName(request.channel)) throw Exception("the request names no channel");
  return request;
}

// With a key: signed for this channel and not older than what the folder has
// applied or received signed. Without: the list the pass last handed over.
void VerifyList(const TPackedList& list, const TRequestLines& request, const TPassBuild& build) {
  // Without a key, the packed bytes must match the sum kept for this product and game folder. If
  // no sum is kept, every list is refused.
  if (build.ListPublicKey.empty()) {
    const std::string kept = RevisionStore(build.ProductTitle, request.gameFolder).ReadHostsListSum();
    if (kept.empty() || kept != Md5Hex(list.bytes))
      throw Exception("the list is not the one the updater last handed over");
    return;
  }
  // With a key, the signature must hold for an update list of this channel.
  VerifyListBytes(list.bytes, list.signature, build.ListPublicKey, TSignedKind::UpdateList, request.channel);
}

}  // namespace

void WriteHostsStepInput(const fs::path& folder, const THostsStepRequest& request, const std::string& productTitle) {
  WriteInputFile(folder / kListFileName, request.list.bytes);
  // Without a signature, the sum is kept in the settings instead of writing a signature file,
  // because that is what the keyless step compares.
  if (request.list.signature.empty()) {
    RevisionStore(productTitle, request.gameFolder).WriteHostsListSum(Md5Hex(request.list.bytes));
  } else {
    WriteInputFile(folder / kSignatureName, request.list.signature);
  }
  // Last: a request names a whole input.
  WriteInputFile(folder / kRequestName,
                 std::string(kFirstLine) + "\n" + Utf8Text(request.gameFolder) + "\n" + request.channel + "\n");
}

std::vector<std::string> VerifiedHostsEntries(const fs::path& folder, const TPassBuild& build) {
  std::error_code error;
  // The folder itself must be a real directory only this user may write, checked before any file
  // in it is read.
  if (!fs::is_directory(fs::symlink_status(folder, error)) || !platform::OnlyThisUserMayWrite(folder))
    throw Exception("the input is no folder that only this user may write");
  const TRequestLines request = ParseRequest(ReadInput(folder / kRequestName, kMaxRequestSize));
  TPackedList list;
  list.bytes = ReadInput(folder / kListFileName, static_cast<std::uintmax_t>(build.MaxListSize));
  // The signature is read only when the build has a key, so a keyless build ignores any signature
  // file.
  if (!build.ListPublicKey.empty()) list.signature = ReadInput(folder / kSignatureName, kMaxSignatureSize);
  // Verified while still packed, so only a list that passed is decompressed.
  VerifyList(list, request, build);
  TMemoryStream packed(std::move(list.bytes));
  TMemoryStream text;
  // The decompressed text is bounded to four times the largest packed list, and the progress
  // callback does nothing.
  DecompressInto(packed, text, build.MaxListSize * 4, [](TStream&) {});
  const TListFile reader = TListFile::FromText(text.TakeBytes(), kListFileName);
  const std::int32_t revision = SettingValue(reader, "Rev");
  if (!build.ListPublicKey.empty()) {
    const RevisionStore stored(build.ProductTitle, request.gameFolder, request.channel);
    // The larger of the applied and the verified-received revision is the floor, and an equal
    // revision passes. With 12 and 15 stored, revision 14 is refused and 15 is accepted.
    if (revision < std::max(stored.Read(), stored.ReadVerified()))
      throw Exception("the list's revision " + std::to_string(revision) +
                      " is older than the one this game folder already has");
  }
  std::vector<std::string> entries = reader.ReadSection("hosts");
  // ModHosts must be exactly 1, and the section must not start with "FAIL".
  if (SettingValue(reader, "ModHosts") != 1 || entries.front() == "FAIL")
    throw Exception("the list asks for no hosts entries");
  // Every entry is checked before any is returned, so one bad entry refuses the whole list.
  for (const std::string& entry : entries) {
    const std::string fault = HostsEntryFault(entry);
    if (!fault.empty()) throw Exception("an entry of the list " + fault);
  }
  return entries;
}

}  // namespace orv
