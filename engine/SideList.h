#pragma once
// The side list of a patch tree, deltas.lst.bz2 beside files.lst.bz2: the
// unpacked size of each listed file, and the binary deltas that turn an
// older version of a file into the listed one. Only updaters that take
// deltas read it; an updater that does not never asks for it or for
// anything it names, so one tree serves both.
//
// Its text has the update list's form: [settings] holds Rev|N, the revision
// of the list it belongs to; [sizes] lines read path|sum|unpacked size;
// [deltas] lines read path|old sum|new sum|delta size; [zstd] lines read
// path|sum|size of the file's zstd copy.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace orv {

class TListFile;

inline constexpr std::string_view kSideListName = "deltas.lst.bz2";
// The folder of the tree that holds the deltas.
inline constexpr std::string_view kDeltaFolder = "deltas";
// The folder of the tree that holds the zstd copies of the listed files.
inline constexpr std::string_view kZstdFolder = "zstd";

// Whether text is an MD5 sum as lists write it: 32 lower-case hexadecimal digits.
bool IsSumText(std::string_view text);

// Where the delta between two versions lies in the tree:
// "deltas/<old sum>-<new sum>.zst". Named by the versions it joins, never
// by a list path, so a hostile list cannot point it anywhere else; the sums
// must pass IsSumText.
std::string DeltaName(std::string_view oldSum, std::string_view newSum);

// Where the zstd copy of the file with that sum lies in the tree:
// "zstd/<sum>.zst". Named by the content alone, like a delta, so a file
// listed under several paths or channels is stored once; the sum must pass
// IsSumText.
std::string ZstdName(std::string_view sum);

struct TDelta {
  std::string path;  // as the update list writes it
  std::string oldSum;
  std::string newSum;
  std::int64_t size = 0;
};

class TSideList {
 public:
  explicit TSideList(std::int32_t revision) : revision_(revision) {}

  // The side list in text; nothing when it names no revision. Lines that do
  // not read as entries, or whose sums are not sums, are passed over.
  static std::optional<TSideList> Parse(const std::string& text);
  static std::optional<TSideList> Read(const TListFile& list);
  // The text, every line ending in CR LF.
  std::string Text() const;

  std::int32_t Revision() const { return revision_; }
  void AddSize(const std::string& path, const std::string& sum, std::int64_t size);
  void AddDelta(const TDelta& delta);
  void AddZstd(const std::string& path, const std::string& sum, std::int64_t size);

  std::optional<std::int64_t> UnpackedSize(const std::string& path, const std::string& sum) const;
  std::optional<std::int64_t> DeltaSize(const std::string& path, const std::string& oldSum,
                                        const std::string& newSum) const;
  std::vector<TDelta> Deltas() const;
  // The size of the zstd copy of the file at path with sum; nothing when
  // the tree has none for that path at that sum.
  std::optional<std::int64_t> ZstdSize(const std::string& path, const std::string& sum) const;
  // The zstd copies: by path and sum, their sizes.
  const std::map<std::pair<std::string, std::string>, std::int64_t>& Zstds() const { return zstds_; }

 private:
  std::int32_t revision_;
  std::map<std::pair<std::string, std::string>, std::int64_t> sizes_;                  // by path and sum
  std::map<std::tuple<std::string, std::string, std::string>, std::int64_t> deltas_;  // by path, old and new sum
  std::map<std::pair<std::string, std::string>, std::int64_t> zstds_;                  // by path and sum
};

}  // namespace orv
