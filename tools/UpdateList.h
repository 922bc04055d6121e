#pragma once
// The update list files.lst as the tool writes it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::tools {

// One file line: path (backslashes between folders) | MD5 of the unpacked
// file | size of the packed file.
struct TListEntry {
  std::string path;
  std::string sum;
  std::uintmax_t packedSize = 0;

  std::string Line() const;
  // The entry of a line as the updater reads it (fields counted from the
  // right); nothing when the line has fewer than three fields or its size
  // is no whole number.
  static std::optional<TListEntry> Parse(const std::string& line);
};

// A file an earlier release listed and this one does not: its list path
// and every sum it had in the releases the tree knows, newest first.
// Updaters remove it where it still holds one of them.
struct TDroppedEntry {
  std::string path;
  std::vector<std::string> sums;

  std::string Line() const;
};

struct THostEntry {
  std::string address;
  std::string name;
};

struct TUpdateList {
  std::int32_t revision = 1;
  std::int32_t modHosts = 0;
  std::vector<THostEntry> hosts;
  std::optional<TListEntry> self;
  std::vector<TListEntry> critical;
  std::vector<TListEntry> normal;
  std::vector<TDroppedEntry> dropped;
};

// The list's text, every line ending in CR LF as the updater's platform
// writes text files. Empty sections are left out.
std::string ListText(const TUpdateList& list);

// The list path of a release path: "/" becomes "\".
std::string ListPath(const std::string& releasePath);

}  // namespace orv::tools
