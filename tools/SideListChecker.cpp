/*
 * Checks a built side list against the update list and the unpacked files it lists. CheckSideList
 * verifies the signature when a public key is given, unpacks the side list and requires its
 * revision to equal the update list's Rev. TSideListCheck then compares every size, applies every
 * delta to its old version and decodes every zstd file as updaters do. Faults are gathered as
 * messages rather than thrown, so one run reports them all, while an exception from any step ends
 * the check with one message. A folder with no side list gives no problems.
 */
#include "tools/SideListChecker.h"

#include <limits>
#include <set>

#include "engine/SideList.h"
#include "support/DigestingStream.h"
#include "support/Misc.h"
#include "support/ListSignature.h"
#include "support/Utf8Path.h"
#include "support/WholeNumber.h"
#include "engine/Unpacking.h"
#include "support/ZstdDelta.h"
#include "tools/UnpackedList.h"
#include "tools/VersionStore.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

// Takes what is written and keeps none of it: only its sum is wanted.
class TDiscardingStream : public TStream {
 public:
  // Only Write is used, by the digesting stream; Read and Seek return zero.
  std::int32_t Read(void*, std::int32_t) override { return 0; }
  std::int32_t Write(const void*, std::int32_t count) override { return count; }
  std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }
  using TStream::Seek;
};

// The sum of what the delta makes from the old version.
std::string AppliedSum(const fs::path& delta, const std::string& oldVersion) {
  TFileStream input(delta, TFileMode::fmOpenRead);
  TDiscardingStream discard;
  // The applied output goes only into the digest, so a large file is summed without being held.
  TDigestingStream digesting(discard);
  ApplyDelta(input, {reinterpret_cast<const std::uint8_t*>(oldVersion.data()), oldVersion.size()}, digesting,
             {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int64_t>::max()}, {});
  // The hex sum is compared with the delta's newSum by the caller.
  return DigestToHex(digesting.Finish());
}

class TSideListCheck {
 public:
  // Keeps references to folder, side and files, so it must not outlive them; versions_ reads kept
  // versions from the same folder.
  TSideListCheck(const fs::path& folder, const TSideList& side, const std::map<std::string, TUnpackedFile>& files)
      : folder_(folder), side_(side), files_(files), versions_(folder) {}

  void CheckSizes() {
    for (const auto& [path, file] : files_) {
      // A missing size and a size that differs from the unpacked one are each reported.
      const std::optional<std::int64_t> size = side_.UnpackedSize(path, file.sum);
      if (!size) {
        Problem("gives no size for \"" + path + "\" at its listed sum");
      } else if (*size != file.size) {
        Problem("gives \"" + path + "\" " + std::to_string(*size) + " bytes where it unpacks to " +
                std::to_string(file.size));
      }
    }
  }

  void CheckDelta(const TDelta& delta) {
    const std::string name = DeltaName(delta.oldSum, delta.newSum);
    const auto listed = files_.find(delta.path);
    // A delta must lead to the path at exactly its listed sum; otherwise nothing more is checked
    // for it.
    if (listed == files_.end() || listed->second.sum != delta.newSum)
      return Problem(name + " is for \"" + delta.path + "\" at a sum the update list does not give");
    const fs::path file = folder_ / Utf8Path(name);
    std::error_code error;
    // The error_code form reports a missing file as a problem instead of throwing.
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) return Problem(name + " is missing");
    if (size != static_cast<std::uintmax_t>(delta.size))
      return Problem(name + " has " + std::to_string(size) + " bytes, not the listed " + std::to_string(delta.size));
    const std::optional<std::string> oldVersion = versions_.Read(delta.oldSum);
    // A delta whose old version cannot be read is reported here as uncheckable.
    if (!oldVersion) return Problem(name + " cannot be checked: the version it starts from is not kept whole");
    // A delta that throws is reported under its name, and the check goes on to the next one.
    try {
      const std::string sum = AppliedSum(file, *oldVersion);
      if (sum != delta.newSum) Problem(name + " makes a file with the sum " + sum);
    } catch (const std::exception& failure) {
      Problem(name + " does not apply: " + failure.what());
    }
  }

  // listed: whether the update list gives the path at the sum, its entry
  // checked out or not (one that did not is reported already).
  void CheckZstd(const std::string& path, const std::string& sum, std::int64_t listedSize, bool listed) {
    const std::string name = ZstdName(sum);
    if (!listed) return Problem(name + " is for \"" + path + "\" at a sum the update list does not give");
    const auto checked = files_.find(path);
    // The path is listed at this sum but is not in files at it; that entry is reported already, so
    // this one is skipped silently.
    if (checked == files_.end() || checked->second.sum != sum) return;
    const fs::path file = folder_ / Utf8Path(name);
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) return Problem(name + " is missing");
    if (size != static_cast<std::uintmax_t>(listedSize))
      return Problem(name + " has " + std::to_string(size) + " bytes, not the listed " + std::to_string(listedSize));
    try {
      // Decoded as updaters decode it: within the listed size and window.
      TFileStream input(file, TFileMode::fmOpenRead);
      TDiscardingStream discard;
      // The decoded size and sum are checked against the listed unpacked file.
      DecompressVerified(input, discard, checked->second.size, sum, [](TStream&) {}, TPackedFormat::Zstd);
    } catch (const std::exception& failure) {
      Problem(name + " does not give \"" + path + "\": " + failure.what());
    }
  }

  std::vector<std::string> problems;

 private:
  // Every message starts with the side list's name.
  void Problem(const std::string& what) { problems.push_back(std::string(kSideListName) + ": " + what); }

  const fs::path& folder_;
  const TSideList& side_;
  const std::map<std::string, TUnpackedFile>& files_;
  const TVersionStore versions_;
};

}  // namespace

std::vector<std::string> CheckSideList(const fs::path& folder, const TListFile& list,
                                       const std::map<std::string, TUnpackedFile>& files,
                                       const std::string& publicKeyHex, const std::string& channel) {
  const fs::path packed = folder / Utf8Path(std::string(kSideListName));
  // A side list is optional; none means nothing to check.
  if (!fs::exists(packed)) return {};
  const std::string name(kSideListName);
  try {
    // An empty public key skips the signature check.
    if (!publicKeyHex.empty())
      VerifyListSignature(packed, packed.string() + std::string(kSignatureSuffix), publicKeyHex,
                          TSignedKind::SideList, channel);
    const TUnpackedList unpacked(packed);
    const std::optional<TSideList> side = TSideList::Read(unpacked.List());
    if (!side) return {name + ": it names no revision"};
    // A revision mismatch ends the check, since every other comparison would be against a
    // different build.
    if (side->Revision() != ParseWholeNumber(list.ReadValue("settings", "Rev")))
      return {name + ": it belongs to revision " + std::to_string(side->Revision()) + ", not the update list's"};
    TSideListCheck check(folder, *side, files);
    check.CheckSizes();
    for (const TDelta& delta : side->Deltas()) check.CheckDelta(delta);
    // (path, sum) pairs in the same order as the keys of Zstds: fields[2] is the path and
    // fields[1] the sum.
    std::set<std::pair<std::string, std::string>> listed;
    for (const char* section : {"files_critical", "files_normal"}) {
      for (const std::string& line : list.ReadSection(section)) {
        const TFieldList fields = SplitFields(line, "|");
        // Lines with fewer than three fields add nothing.
        if (fields.size() >= 3) listed.insert({fields[2], fields[1]});
      }
    }
    for (const auto& [key, size] : side->Zstds()) check.CheckZstd(key.first, key.second, size, listed.contains(key));
    return check.problems;
  } catch (const std::exception& error) {
    return {name + ": " + error.what()};
  }
}

}  // namespace orv::tools
