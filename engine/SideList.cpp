/*
 * Parses and writes the side list. Read takes the revision from the settings section and fills
 * three maps from the sizes, deltas and zstd sections, dropping entries that are malformed or that
 * carry text that is not a sum. Text writes the maps back in sorted key order. The Add methods and
 * the lookups share those maps, keyed by exact path and sum strings, so a later entry with the
 * same key replaces an earlier one's size.
 */
#include "engine/SideList.h"

#include <algorithm>

#include "engine/LstFile.h"
#include "support/Misc.h"
#include "support/WholeNumber.h"

namespace orv {

namespace {

constexpr const char* kLineEnd = "\r\n";

// The entries of a section, each split into exactly `count` fields.
std::vector<TFieldList> Entries(const TListFile& list, const char* section, std::size_t count) {
  std::vector<TFieldList> entries;
  for (const std::string& line : list.ReadSection(section)) {
    TFieldList fields = SplitFields(line, "|");
    // A line is kept only when it splits into exactly count fields and its first field reads as a
    // byte count; anything else, blank lines included, is dropped without error.
    if (fields.size() == count && ParseByteCount(fields[0])) entries.push_back(std::move(fields));
  }
  return entries;
}

}  // namespace

// Upper-case digits fail, so a 32-character sum with any letter from A to F is refused, and every
// sum Read stores is lower case.
bool IsSumText(std::string_view text) {
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string DeltaName(std::string_view oldSum, std::string_view newSum) {
  return std::string(kDeltaFolder) + "/" + std::string(oldSum) + "-" + std::string(newSum) + ".zst";
}

std::string ZstdName(std::string_view sum) { return std::string(kZstdFolder) + "/" + std::string(sum) + ".zst"; }

std::optional<TSideList> TSideList::Parse(const std::string& text) {
  return Read(TListFile::FromText(text, std::string(kSideListName)));
}

std::optional<TSideList> TSideList::Read(const TListFile& list) {
  const std::optional<std::int32_t> revision = ParseWholeNumber(list.ReadValue("settings", "Rev"));
  // A list whose Rev is missing or not a whole number yields nothing, even when its sections hold
  // entries.
  if (!revision) return std::nullopt;
  TSideList side(*revision);
  for (const TFieldList& fields : Entries(list, "sizes", 3)) {
    // Entries has already checked that the first field reads as a byte count, so this dereference
    // cannot meet an empty optional.
    if (IsSumText(fields[1])) side.AddSize(fields[2], fields[1], *ParseByteCount(fields[0]));
  }
  for (const TFieldList& fields : Entries(list, "deltas", 4)) {
    if (IsSumText(fields[2]) && IsSumText(fields[1]))
      side.AddDelta({fields[3], fields[2], fields[1], *ParseByteCount(fields[0])});
  }
  for (const TFieldList& fields : Entries(list, "zstd", 3)) {
    if (IsSumText(fields[1])) side.AddZstd(fields[2], fields[1], *ParseByteCount(fields[0]));
  }
  return side;
}

std::string TSideList::Text() const {
  std::string text = std::string("[settings]") + kLineEnd + "Rev|" + std::to_string(revision_) + kLineEnd +
                     "[/settings]" + kLineEnd + "[sizes]" + kLineEnd;
  // Sizes come out sorted by path and then by sum, as the map orders them, not in the order they
  // were added.
  for (const auto& [key, size] : sizes_) text += key.first + "|" + key.second + "|" + std::to_string(size) + kLineEnd;
  text += std::string("[/sizes]") + kLineEnd + "[deltas]" + kLineEnd;
  for (const TDelta& delta : Deltas())
    text += delta.path + "|" + delta.oldSum + "|" + delta.newSum + "|" + std::to_string(delta.size) + kLineEnd;
  text += std::string("[/deltas]") + kLineEnd;
  // With no zstd copies, the whole section is left out, markers included.
  if (zstds_.empty()) return text;
  text += std::string("[zstd]") + kLineEnd;
  for (const auto& [key, size] : zstds_) text += key.first + "|" + key.second + "|" + std::to_string(size) + kLineEnd;
  return text + "[/zstd]" + kLineEnd;
}

void TSideList::AddSize(const std::string& path, const std::string& sum, std::int64_t size) {
  sizes_[{path, sum}] = size;
}

void TSideList::AddDelta(const TDelta& delta) { deltas_[{delta.path, delta.oldSum, delta.newSum}] = delta.size; }

void TSideList::AddZstd(const std::string& path, const std::string& sum, std::int64_t size) {
  zstds_[{path, sum}] = size;
}

std::optional<std::int64_t> TSideList::ZstdSize(const std::string& path, const std::string& sum) const {
  // Keys are compared as exact strings, so a path or sum that differs only in letter case finds
  // nothing.
  const auto found = zstds_.find({path, sum});
  if (found == zstds_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::int64_t> TSideList::UnpackedSize(const std::string& path, const std::string& sum) const {
  const auto found = sizes_.find({path, sum});
  if (found == sizes_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::int64_t> TSideList::DeltaSize(const std::string& path, const std::string& oldSum,
                                                 const std::string& newSum) const {
  const auto found = deltas_.find({path, oldSum, newSum});
  if (found == deltas_.end()) return std::nullopt;
  return found->second;
}

std::vector<TDelta> TSideList::Deltas() const {
  std::vector<TDelta> deltas;
  // Rebuilt from the map on every call, so deltas come back ordered by path, old sum and new sum,
  // one per distinct triple.
  for (const auto& [key, size] : deltas_) deltas.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), size});
  return deltas;
}

}  // namespace orv
