#pragma once
// Reads a published patch tree as the updater would and proves it
// consistent.
#include <filesystem>
#include <string>
#include <vector>

namespace orv::tools {

// Every problem of the tree in folder, one text each, naming the list line
// (its number and text) it concerns: a list that does not unpack, a setting
// that is missing or no whole number, an entry with too few fields or a bad
// path, sum or size, a packed file that is missing, has another size than
// listed, does not unpack completely or unpacks to another sum, or two
// entries Windows takes for one file. With a public key (hex) the list's
// signature is checked first, and a list that fails it is not read at all;
// a release channel's tree (channel not empty) is signed for that channel.
// Empty: consistent.
std::vector<std::string> CheckTree(const std::filesystem::path& folder, const std::string& publicKeyHex = "",
                                   const std::string& channel = "");

}  // namespace orv::tools
