/*
 * Keeps older packed versions of tree files under the delta folder, with a record of which
 * versions each list path had, so deltas can be made from them. The constructor loads the record.
 * Keep stores a packed file before a build overwrites it, and Read gives back its bytes once
 * checked against the sum. Record rebuilds each path's history from the new build, Decline and
 * Declined track pairs not worth a delta, Save writes the record, and RemoveUnrecorded deletes
 * kept files that no history names.
 */
#include "tools/VersionStore.h"

#include <algorithm>

#include "engine/LstFile.h"
#include "engine/SideList.h"
#include "support/Misc.h"
#include "support/Utf8Path.h"
#include "support/md5.h"
#include "support/platform/ReplaceFile.h"
#include "tools/PackedFile.h"

namespace orv::tools {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecord = "history.lst";
constexpr const char* kKeptFolder = "old";
constexpr const char* kLineEnd = "\r\n";

}  // namespace

TVersionStore::TVersionStore(fs::path out) : out_(std::move(out)) {
  const fs::path record = out_ / Utf8Path(std::string(kDeltaFolder)) / kRecord;
  if (!fs::is_regular_file(record)) return;
  const TListFile list(record.string());
  // Fields come back counted from the right: "p|A|B" gives B, A, p, so dropping the path and
  // reversing yields A, B, newest first as written. Fields that are not sums are then dropped.
  for (const std::string& line : list.ReadSection("versions")) {
    TFieldList fields = SplitFields(line, "|");
    if (line == "FAIL" || fields.size() < 2) continue;
    const std::string path = fields.back();
    fields.pop_back();
    std::reverse(fields.begin(), fields.end());
    std::erase_if(fields, [](const std::string& sum) { return !IsSumText(sum); });
    versions_[path] = fields;
  }
  for (const std::string& line : list.ReadSection("declined")) {
    const TFieldList fields = SplitFields(line, "|");
    // A line old|new splits to new, old, so fields[1] is the old sum and fields[0] the new one.
    if (fields.size() == 2 && IsSumText(fields[0]) && IsSumText(fields[1])) declined_.insert({fields[1], fields[0]});
  }
}

std::string KeptVersionName(const std::string& sum) {
  return std::string(kDeltaFolder) + "/" + kKeptFolder + "/" + sum + ".bz2";
}

fs::path TVersionStore::KeptFile(const std::string& sum) const { return out_ / Utf8Path(KeptVersionName(sum)); }

void TVersionStore::Keep(const std::string& sum, std::uintmax_t packedSize, const fs::path& packedFile) {
  std::error_code error;
  // A packed file whose size differs from the listed one, or that cannot be sized, is not kept.
  if (!IsSumText(sum) || fs::file_size(packedFile, error) != packedSize || error) return;
  const fs::path kept = KeptFile(sum);
  // The lock spans the existence check and the creation, so two threads keeping the same sum do
  // not both create the file.
  std::lock_guard lock(keepMutex_);
  if (fs::exists(kept)) return;
  fs::create_directories(kept.parent_path());
  // A link costs no space; a copy serves where the file system has none.
  fs::create_hard_link(packedFile, kept, error);
  if (error) fs::copy_file(packedFile, kept, fs::copy_options::overwrite_existing);
}

std::optional<std::string> TVersionStore::Read(const std::string& sum) const {
  const fs::path kept = KeptFile(sum);
  if (!IsSumText(sum) || !fs::is_regular_file(kept)) return std::nullopt;
  std::string bytes;
  try {
    // The whole file is unpacked into memory and its MD5 is compared with the sum; an unpack error
    // also gives nothing.
    UnpackFile(kept, [&](const char* data, std::size_t size) { bytes.append(data, size); });
  } catch (const std::exception&) {
    return std::nullopt;
  }
  TMD5Context md5;
  md5.Update(bytes.data(), bytes.size());
  if (DigestToHex(md5.Finish()) != sum) return std::nullopt;
  return bytes;
}

void TVersionStore::Record(const std::map<std::string, std::string>& newSums,
                           const std::map<std::string, std::string>& published, std::size_t count) {
  // Example with count 2, new sum A, published B and recorded C, B, D: the candidates are B, C, B,
  // D and the result is B, C, with the repeated B skipped. Paths missing from newSums lose their
  // history, and an unchanged file skips its published sum because it equals the new one.
  std::map<std::string, std::vector<std::string>> versions;
  for (const auto& [path, sum] : newSums) {
    std::vector<std::string> candidates;
    if (const auto current = published.find(path); current != published.end()) candidates.push_back(current->second);
    if (const auto earlier = versions_.find(path); earlier != versions_.end())
      candidates.insert(candidates.end(), earlier->second.begin(), earlier->second.end());
    std::vector<std::string>& kept = versions[path];
    for (const std::string& candidate : candidates) {
      const bool known = candidate == sum || std::find(kept.begin(), kept.end(), candidate) != kept.end();
      if (!known && kept.size() < count) kept.push_back(candidate);
    }
  }
  versions_ = std::move(versions);
  // Pairs whose new sum no file has any more are dropped.
  std::erase_if(declined_, [&](const auto& pair) {
    return std::none_of(newSums.begin(), newSums.end(), [&](const auto& entry) { return entry.second == pair.second; });
  });
}

const std::vector<std::string>& TVersionStore::Versions(const std::string& listPath) const {
  // A static empty vector lets an unknown path still return a reference.
  static const std::vector<std::string> none;
  const auto found = versions_.find(listPath);
  return found == versions_.end() ? none : found->second;
}

bool TVersionStore::Declined(const std::string& oldSum, const std::string& newSum) const {
  return declined_.contains({oldSum, newSum});
}

void TVersionStore::Decline(const std::string& oldSum, const std::string& newSum) {
  declined_.insert({oldSum, newSum});
}

void TVersionStore::Save() const {
  std::string text = std::string("[versions]") + kLineEnd;
  for (const auto& [path, sums] : versions_) {
    // Paths with no earlier versions, as with count 0, get no line.
    if (sums.empty()) continue;
    text += path;
    for (const std::string& sum : sums) text += "|" + sum;
    text += kLineEnd;
  }
  text += std::string("[/versions]") + kLineEnd + "[declined]" + kLineEnd;
  for (const auto& [oldSum, newSum] : declined_) text += oldSum + "|" + newSum + kLineEnd;
  text += std::string("[/declined]") + kLineEnd;
  const fs::path folder = out_ / Utf8Path(std::string(kDeltaFolder));
  fs::create_directories(folder);
  platform::TFileReplacement record(folder / kRecord, platform::TOldName::FollowLink);
  record.Write(text);
  record.Commit();
}

void TVersionStore::RemoveUnrecorded() const {
  const fs::path folder = out_ / Utf8Path(std::string(kDeltaFolder)) / kKeptFolder;
  if (!fs::is_directory(folder)) return;
  std::set<std::string> recorded;
  for (const auto& [path, sums] : versions_) recorded.insert(sums.begin(), sums.end());
  for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
    const fs::path name = file.path().filename();
    // Every file there that is not named <recorded sum>.bz2 is removed, whatever its extension.
    if (name.extension() != ".bz2" || !recorded.contains(name.stem().string())) fs::remove(file.path());
  }
}

}  // namespace orv::tools
