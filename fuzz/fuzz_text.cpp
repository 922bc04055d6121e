// SplitFields, FindText and ReplaceText against plain reference versions.
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "support/Misc.h"

namespace {

using orv::fuzz::Check;
using orv::fuzz::FuzzInput;

orv::TFieldList ReferenceSplit(std::string_view text, std::string_view delimiters) {
  orv::TFieldList fields;
  std::string field;
  // A NUL byte never counts as a delimiter, even when the delimiter set holds one.
  const auto isDelimiter = [&](char c) { return c != '\0' && delimiters.find(c) != std::string_view::npos; };
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    if (!isDelimiter(*it)) {
      field.insert(field.begin(), *it);
      continue;
    }
    // Runs of delimiters, and delimiters at either end, give no empty fields.
    if (!field.empty()) fields.push_back(field);
    field.clear();
  }
  if (!field.empty()) fields.push_back(field);
  return fields;
}

std::string ReferenceReplace(std::string_view text, std::string_view oldText, std::string_view newText) {
  // An empty pattern leaves the text unchanged rather than matching between every byte.
  if (oldText.empty()) return std::string(text);
  std::string result;
  std::size_t from = 0;
  // Matches are replaced left to right without overlap: "aaa" with "aa" replaced by "b" gives
  // "ba".
  for (std::size_t at; (at = text.find(oldText, from)) != std::string_view::npos; from = at + oldText.size())
    result.append(text.substr(from, at - from)).append(newText);
  return result.append(text.substr(from));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::string_view text = input.Next();
  const std::string_view pattern = input.Next();
  const std::string_view other = input.Next();
  // The third piece's first byte, read as signed, gives a start from -128 to 127; with no third
  // piece the start is 1.
  const int start = other.empty() ? 1 : static_cast<signed char>(other[0]);

  Check(orv::SplitFields(text, pattern) == ReferenceSplit(text, pattern));

  // Starts below 1 search from the first byte; start 5 searches from offset 4.
  const std::size_t from = static_cast<std::size_t>(std::max(start, 1) - 1);
  // An empty pattern or a start past the text's end finds nothing.
  const std::size_t found = pattern.empty() || from > text.size() ? std::string_view::npos : text.find(pattern, from);
  // The check expects a 1-based position, or 0 when nothing is found.
  Check(orv::FindText(start, text, pattern) == (found == std::string_view::npos ? 0 : static_cast<int>(found) + 1));

  Check(orv::ReplaceText(text, pattern, other) == ReferenceReplace(text, pattern, other));
  return 0;
}
