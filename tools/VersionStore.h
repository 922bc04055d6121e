#pragma once
// The older versions of the tree's files that deltas are made from: their
// packed files, kept under deltas/old/<sum>.bz2 when a build replaces them,
// and the record deltas/history.lst of which versions each path had, newest
// first. Only the tool reads them; they are served like the rest of the
// tree, which does no harm (they are the game's own files).
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orv::tools {

// Where a kept version lies in the tree: "deltas/old/<sum>.bz2".
std::string KeptVersionName(const std::string& sum);

class TVersionStore {
 public:
  // Reads the record of the tree in out, if there is one.
  explicit TVersionStore(std::filesystem::path out);

  // Keeps the packed file of a version the build is about to replace, when
  // it is whole (its size the listed one). Safe from several threads.
  void Keep(const std::string& sum, std::uintmax_t packedSize, const std::filesystem::path& packedFile);
  // A kept version's bytes, or nothing when it is not kept or is damaged
  // (it does not unpack to its sum).
  std::optional<std::string> Read(const std::string& sum) const;

  // Records the versions each path had before: the one the tree lists now
  // (when it differs from the new one) ahead of those recorded, at most
  // count of them, the new version left out. newSums: the new sum by list
  // path; published: the sum the tree lists now by list path.
  void Record(const std::map<std::string, std::string>& newSums, const std::map<std::string, std::string>& published,
              std::size_t count);
  const std::vector<std::string>& Versions(const std::string& listPath) const;
  // Whether a delta between the two versions was found no smaller than the
  // packed file, so it is not made again.
  bool Declined(const std::string& oldSum, const std::string& newSum) const;
  void Decline(const std::string& oldSum, const std::string& newSum);

  // Writes the record (through a temporary file), then removes every kept
  // version no path records any more.
  void Save() const;
  void RemoveUnrecorded() const;

 private:
  std::filesystem::path KeptFile(const std::string& sum) const;

  std::filesystem::path out_;
  std::map<std::string, std::vector<std::string>> versions_;  // by list path, newest first
  std::set<std::pair<std::string, std::string>> declined_;    // old and new sum
  std::mutex keepMutex_;
};

}  // namespace orv::tools
