#pragma once
// Proves a tree's side list and deltas sound: every delta applied to the
// version it starts from gives the listed file.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/LstFile.h"

namespace orv::tools {

// A listed file as its packed file unpacks.
struct TUnpackedFile {
  std::string sum;
  std::int64_t size = 0;
};

// Every problem of the side list in folder (none when there is no side
// list): a signature that does not pass (with a key), a list that does not
// unpack or belongs to another revision, a listed file without its size or
// with another size, a delta for a version the list does not give, a delta
// file that is missing or has another size, whose old version is not kept,
// or that does not turn that version into the listed file; a zstd copy for
// a path or sum the list does not give, missing, of another size, or that
// does not decode within the bounds to the listed file. files: the
// listed files whose packed files check out, by list path.
std::vector<std::string> CheckSideList(const std::filesystem::path& folder, const TListFile& list,
                                       const std::map<std::string, TUnpackedFile>& files,
                                       const std::string& publicKeyHex, const std::string& channel = "");

}  // namespace orv::tools
