/*
 * Checks a published tree by reading its packed list the way the updater does. When a public key
 * is given, CheckTree refuses to unpack a list whose signature fails. Otherwise it runs TTreeCheck
 * in order over the settings, the self entry and both file sections, collecting problem texts.
 * CheckPacked unpacks each packed file, and the entries that match their listed sum are gathered
 * in files, which CheckSideList then uses. An exception while unpacking or reading adds its
 * message as a problem and ends the check.
 */
#include "tools/TreeChecker.h"

#include <algorithm>
#include <map>
#include <optional>

#include "engine/HostsPatch.h"
#include "engine/SideList.h"
#include "support/ListSignature.h"
#include "support/Misc.h"
#include "support/SafeText.h"
#include "support/TextFile.h"
#include "support/Utf8Path.h"
#include "support/WholeNumber.h"
#include "support/md5.h"
#include "tools/ListFieldRules.h"
#include "tools/PackedFile.h"
#include "tools/SideListChecker.h"
#include "tools/UnpackedList.h"
#include "tools/UpdateList.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPackedList = "files.lst.bz2";

// The number of the first line of the list that trims to each text, so a
// problem can point at the line the updater reads.
std::map<std::string, int> LineNumbers(const fs::path& list) {
  std::map<std::string, int> numbers;
  TTextFileReader reader(list);
  std::string line;
  // emplace keeps the first number when two lines trim to the same text.
  for (int number = 1; reader.ReadLine(line); ++number) numbers.emplace(TrimLine(line), number);
  return numbers;
}

class TTreeCheck {
 public:
  TTreeCheck(const fs::path& folder, const TUnpackedList& unpacked)
      : folder_(folder), list_(unpacked.List()), lineNumbers_(LineNumbers(unpacked.Path())) {}

  void CheckSettings() {
    for (const char* key : {"Rev", "ModHosts"}) {
      if (!ParseWholeNumber(list_.ReadValue("settings", key)))
        problems.push_back(std::string("settings: \"") + key + "\" is missing or not a whole number");
    }
    // Hosts entries are checked only when ModHosts is exactly 1; a missing or malformed value
    // compares unequal and skips them.
    if (ParseWholeNumber(list_.ReadValue("settings", "ModHosts")) != 1) return;
    for (const std::string& line : list_.ReadSection("hosts")) {
      const std::string fault = HostsEntryFault(line);
      if (!fault.empty()) Problem(line, "the hosts entry " + fault);
    }
  }

  void CheckSelf() {
    const std::string line = list_.ReadSection("self").front();
    // A first line of FAIL ends this section's check with no problem added.
    if (line == "FAIL") return;
    const std::optional<TListEntry> entry = CheckedEntry(line);
    if (!entry) return;
    try {
      RequireBareSelfName(entry->path);
    } catch (const ETreeError& error) {
      return Problem(line, error.what());
    }
    // The self entry shares windowsPaths_ with the file sections, so a file entry clashing with it
    // is reported later, in CheckFiles.
    if (!IsOneOnWindows(line, entry->path)) return;
    CheckPacked(line, *entry, entry->path);
    // Its packed file is still checked and recorded first, then removed so CheckSideList does not
    // see it.
    files.erase(entry->path);  // the updater's own file never comes as a delta
  }

  void CheckFiles(const char* section) {
    const std::vector<std::string> lines = list_.ReadSection(section);
    if (lines.front() == "FAIL") return;
    for (const std::string& line : lines) {
      const std::optional<TListEntry> entry = CheckedEntry(line);
      if (!entry) continue;
      // Backslashes become "/" for the path rules and the Windows clash check, while files stays
      // keyed by the entry's own path.
      const std::string path = ReplaceText(entry->path, "\\", "/");
      try {
        RequireListablePath(path);
      } catch (const ETreeError& error) {
        Problem(line, error.what());
        continue;
      }
      if (IsOneOnWindows(line, path)) CheckPacked(line, *entry, path);
    }
  }

  std::vector<std::string> problems;
  // The listed files whose packed files check out, by list path.
  std::map<std::string, TUnpackedFile> files;

 private:
  void Problem(const std::string& line, const std::string& what) {
    const auto number = lineNumbers_.find(line);
    // A line missing from the map gets no number prefix.
    const std::string where = number == lineNumbers_.end() ? "" : "line " + std::to_string(number->second) + " ";
    problems.push_back(where + QuotedForMessage(line) + ": " + what);
  }

  // Windows players would fetch one of two such files on every pass: the
  // second is reported, and checked no further.
  bool IsOneOnWindows(const std::string& line, const std::string& path) {
    const std::string twin = windowsPaths_.Add(path);
    if (twin.empty()) return true;
    Problem(line, "Windows takes it for the same file as " + QuotedForMessage(twin) +
                      " (their names differ only in the case of letters)");
    return false;
  }

  std::optional<TListEntry> CheckedEntry(const std::string& line) {
    std::optional<TListEntry> entry = TListEntry::Parse(line);
    if (!entry) {
      Problem(line, "is not an entry path|md5|size with a size in bytes");
    } else if (!IsSumText(entry->sum)) {
      Problem(line, "its sum is not 32 lower-case hexadecimal digits");
      // A bad sum drops the entry, so callers check it no further.
      entry.reset();
    }
    return entry;
  }

  void CheckPacked(const std::string& line, const TListEntry& entry, const std::string& path) {
    const fs::path packed = folder_ / Utf8Path(path + ".bz2");
    std::error_code error;
    // The error_code form turns a missing file into a problem instead of an exception.
    const std::uintmax_t size = fs::file_size(packed, error);
    if (error) return Problem(line, "the packed file " + packed.string() + " is missing");
    if (size != entry.packedSize)
      return Problem(line, "the packed file " + packed.string() + " has " + std::to_string(size) + " bytes");
    try {
      TMD5Context md5;
      std::int64_t unpackedSize = 0;
      // The unpacked data streams through MD5 chunk by chunk, and its size is counted along the
      // way.
      UnpackFile(packed, [&](const char* data, std::size_t count) {
        md5.Update(data, count);
        unpackedSize += static_cast<std::int64_t>(count);
      });
      const std::string sum = DigestToHex(md5.Finish());
      if (sum != entry.sum) return Problem(line, "the packed file " + packed.string() + " unpacks to the sum " + sum);
      // Only a file whose unpacked sum matches is recorded, with its unpacked size.
      files[entry.path] = {sum, unpackedSize};
    } catch (const std::exception& failure) {
      Problem(line, "the packed file " + packed.string() + " does not unpack: " + failure.what());
    }
  }

  fs::path folder_;
  const TListFile& list_;
  std::map<std::string, int> lineNumbers_;
  TWindowsPaths windowsPaths_;
};

std::optional<std::string> SignatureProblem(const fs::path& folder, const std::string& publicKeyHex,
                                            const std::string& channel) {
  // Any failure of verification becomes one problem naming the list.
  try {
    VerifyListSignature(folder / kPackedList, folder / (kPackedList + std::string(kSignatureSuffix)), publicKeyHex,
                        TSignedKind::UpdateList, channel);
    return std::nullopt;
  } catch (const std::exception& error) {
    return std::string("files.lst.bz2: ") + error.what();
  }
}

}  // namespace

std::vector<std::string> CheckTree(const fs::path& folder, const std::string& publicKeyHex,
                                   const std::string& channel) {
  if (!fs::is_regular_file(folder / kPackedList))
    return {"There is no files.lst.bz2 in " + folder.string() + ": build the tree first"};
  // A list that is not the operator's is never unpacked: it may be made to
  // unpack without end.
  if (!publicKeyHex.empty()) {
    // A failed signature is the only problem returned: nothing is unpacked.
    if (std::optional<std::string> problem = SignatureProblem(folder, publicKeyHex, channel)) return {*problem};
  }
  std::vector<std::string> problems;
  try {
    const TUnpackedList unpacked(folder / kPackedList);
    TTreeCheck check(folder, unpacked);
    check.CheckSettings();
    check.CheckSelf();
    check.CheckFiles("files_critical");
    check.CheckFiles("files_normal");
    // List problems come before side list problems.
    problems.insert(problems.end(), check.problems.begin(), check.problems.end());
    const std::vector<std::string> sideProblems = CheckSideList(folder, unpacked.List(), check.files, publicKeyHex, channel);
    problems.insert(problems.end(), sideProblems.begin(), sideProblems.end());
  } catch (const std::exception& error) {
    problems.emplace_back(error.what());
  }
  return problems;
}

}  // namespace orv::tools
