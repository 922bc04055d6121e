#include "engine/HostsStep.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/HostsPatch.h"
#include "engine/HostsUpdate.h"
#include "i18n/Texts.h"
#include "support/Exception.h"
#include "support/Utf8Path.h"
#include "support/platform/HostsFile.h"

namespace orv {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFirstLine = "Mendwright hosts entries";
constexpr std::string_view kLastLinePrefix = "end ";
// Far more than any list asks for, and little enough to read whole.
constexpr std::size_t kMaxEntries = 4096;
constexpr std::uintmax_t kMaxInputSize = 1 << 20;

// The input file's bytes: a regular file (no link, no device) of bounded size.
std::string ReadInput(const fs::path& file) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(file, error);
  if (error || !fs::is_regular_file(status)) throw Exception("the input is no plain file");
  const std::uintmax_t size = fs::file_size(file, error);
  if (error || size > kMaxInputSize) throw Exception("the input is larger than any list's entries");
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size())) || in.peek() != EOF)
    throw Exception("the input changed while it was read");
  return text;
}

}  // namespace

std::string HostsStepInput(const std::vector<std::string>& entries) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const std::string& entry : entries) text += entry + "\n";
  return text + std::string(kLastLinePrefix) + std::to_string(entries.size()) + "\n";
}

std::vector<std::string> HostsStepEntries(std::string_view input) {
  if (input.empty() || input.back() != '\n') throw Exception("the input does not end with a line break");
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < input.size();) {
    const std::size_t end = input.find('\n', start);
    lines.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 3 || lines.front() != kFirstLine) throw Exception("the input is no list of hosts entries");
  const std::vector<std::string_view> body(lines.begin() + 1, lines.end() - 1);
  if (body.size() > kMaxEntries) throw Exception("the input holds more entries than any list");
  if (lines.back() != std::string(kLastLinePrefix) + std::to_string(body.size()))
    throw Exception("the input's count of entries does not match its entries");
  std::vector<std::string> entries;
  for (std::string_view entry : body) {
    const std::string fault = HostsEntryFault(entry);
    if (!fault.empty()) throw Exception("an entry of the input " + fault);
    entries.emplace_back(entry);
  }
  return entries;
}

bool RunHostsStepIfAsked(const std::vector<std::string>& arguments, int& status) {
  if (arguments.size() < 2 || arguments[1] != kApplyHostsCommand) return false;
  status = static_cast<int>(THostsStepStatus::InputRefused);
  std::vector<std::string> entries;
  try {
    if (arguments.size() != 3) throw Exception("it takes exactly one input file");
    entries = HostsStepEntries(ReadInput(Utf8Path(arguments[2])));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", Tr("error: {cause}", {{"cause", error.what()}}).c_str());
    return true;
  }
  status = static_cast<int>(THostsStepStatus::HostsFileUnwritable);
  try {
    const fs::path file = platform::SystemHostsFile();
    const std::optional<std::vector<std::string>> patched = PatchedHostsLines(file, entries);
    if (patched) WriteHostsLines(*OpenHostsReplacement(file), *patched);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", Tr("error: {cause}", {{"cause", error.what()}}).c_str());
    return true;
  }
  status = static_cast<int>(THostsStepStatus::Applied);
  return true;
}

}  // namespace orv
