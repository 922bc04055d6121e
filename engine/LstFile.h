#pragma once
// TListFile reads the update list files.lst: a sequence of sections, each
// opened by a line "[name]" and closed by a line "[/name]" (compared after
// trimming, exactly and case-sensitively); the lines between are entries,
// rows of fields separated by "|". Lines outside sections are ignored,
// sections do not nest, and of two sections with the same name only the
// first is ever read.
#include <string>
#include <vector>

namespace orv {

class TListFile {
 public:
  // Binds the reader to the list; opens nothing, so a missing file is only
  // noticed by a query.
  explicit TListFile(std::string path);

  // The section's entry lines, trimmed, in file order, without blank lines
  // and without the closing tag; the single element "FAIL" when the section
  // is absent or holds no entry. A section left open at the end of the text
  // yields the entries read up to there (or "FAIL" when there are none).
  std::vector<std::string> ReadSection(const std::string& name) const;

  // The rightmost field of the section's first entry whose leftmost field
  // equals key; empty text when the section or the key is absent, or when
  // the section is left open at the end of the text before the key comes.
  // A line made only of "|" has no fields and is passed over.
  std::string ReadValue(const std::string& section, const std::string& key) const;

 private:
  std::string path_;
};

}  // namespace orv
