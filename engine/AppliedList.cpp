/*
 * Keeps one cache file for each game folder, naming every file of the last list applied in full
 * with its sum and channel, and reads it back for a pass on a different channel. The file holds a
 * format line, the channel, the MD5 hex digest of the body, then one line per file. Keep writes it
 * through a file replacement committed only at the end. FilesOfOtherChannel trusts the body only
 * when its digest matches, and answers any oddity with an empty list rather than an error.
 */
#include "engine/AppliedList.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/LstFile.h"
#include "support/Misc.h"
#include "support/UnpackCache.h"
#include "support/Utf8Path.h"
#include "support/md5.h"
#include "support/platform/ReplaceFile.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

// A first line other than this one makes the file ignored.
constexpr const char* kFormatLine = "orv applied list 1";

// One "path|sum" line per listed file.
std::string FileLines(const TListFile& list) {
  std::string lines;
  for (const char* section : {"files_critical", "files_normal"}) {
    for (const std::string& line : list.ReadSection(section)) {
      const TFieldList fields = SplitFields(line, "|");
      // Lines with fewer than three fields are skipped; field 2 is written before field 1.
      if (fields.size() >= 3) lines += fields[2] + "|" + fields[1] + "\n";
    }
  }
  return lines;
}

}  // namespace

TAppliedList::TAppliedList(const std::string& cacheFolder, const std::string& gameFolder) {
  // Named by a digest of the folder string, so each game folder gets its own file whose name holds
  // no path characters; an empty cacheFolder leaves file_ empty.
  if (!cacheFolder.empty()) file_ = Utf8Path(cacheFolder) / ("applied-" + HexDigestOf(gameFolder) + ".cache");
}

std::vector<TDroppedFile> TAppliedList::FilesOfOtherChannel(const std::string& channel) const {
  std::vector<TDroppedFile> files;
  std::error_code error;
  // Only a file of its own, and no more than a list could hold.
  if (file_.empty() || !fs::is_regular_file(fs::symlink_status(file_, error)) ||
      fs::file_size(file_, error) > TUnpackCache::kMaxCachedBytes || error)
    return files;
  std::ifstream kept(file_, std::ios::binary);
  std::string format, keptChannel, digest;
  if (!std::getline(kept, format) || !std::getline(kept, keptChannel) || !std::getline(kept, digest) ||
      format != kFormatLine || keptChannel == channel)
    return files;
  const std::string lines((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  // A cut or edited body no longer matches its digest and yields nothing.
  if (HexDigestOf(lines) != digest) return files;
  std::istringstream stream(lines);
  for (std::string line; std::getline(stream, line);) {
    const TFieldList fields = SplitFields(line, "|");
    // Only lines of exactly two fields count; the path is field 0 and the sum is field 1.
    if (fields.size() == 2) files.push_back({fields[1], {fields[0]}});
  }
  return files;
}

void TAppliedList::Keep(const std::string& channel, const TListFile& list) const noexcept {
  if (file_.empty()) return;
  try {
    const std::string lines = FileLines(list);
    fs::create_directories(file_.parent_path());
    platform::TFileReplacement kept(file_);
    kept.Write(std::string(kFormatLine) + "\n" + channel + "\n" + HexDigestOf(lines) + "\n");
    kept.Write(lines);
    // The kept file changes only here; an exception before this leaves the old one in place.
    kept.Commit();
  } catch (const std::exception&) {
  }
}

}  // namespace orv
