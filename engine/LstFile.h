#pragma once
// TListFile reads the update list files.lst: a sequence of sections, each
// opened by a line "[name]" and closed by a line "[/name]" (compared after
// trimming, exactly and case-sensitively); the lines between are entries,
// rows of fields separated by "|". Lines outside sections are ignored,
// sections do not nest, and of two sections with the same name only the
// first is ever read.
#include <memory>
#include <string>
#include <vector>

#include "support/TextFile.h"

namespace orv {

class TListFile {
 public:
  // Binds the reader to the list; opens nothing, so a missing file is only
  // noticed by a query.
  explicit TListFile(std::string path);
  // A reader over a list held in memory; name is for messages.
  static TListFile FromText(std::string text, std::string name);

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
  // Every query reads the text anew from its start.
  TTextFileReader Open() const;

  std::string path_;
  std::shared_ptr<const std::string> text_;  // set for a list held in memory
};

}  // namespace orv
