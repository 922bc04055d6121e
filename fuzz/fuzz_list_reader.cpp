// The update list reader over any bytes a server may send: it never fails
// on content, and what it returns keeps its promises (trimmed lines, "FAIL"
// for nothing, no line break inside a line).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "engine/LstFile.h"

namespace {

using orv::fuzz::Check;
using orv::fuzz::FuzzInput;

bool Trimmed(const std::string& line) {
  return !line.empty() && static_cast<unsigned char>(line.front()) > ' ' &&
         static_cast<unsigned char>(line.back()) > ' ' && line.find('\n') == std::string::npos &&
         line.find('\r') == std::string::npos;
}

const std::string& ListFile() {
  static const std::string path = "/tmp/orv-fuzz-list-" + std::to_string(getpid()) + ".lst";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::string section(input.Next());
  const std::string key(input.Next());
  const std::string_view text = input.Rest();
  std::FILE* file = std::fopen(ListFile().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);

  const orv::TListFile list(ListFile());
  for (const std::string& name : {section, std::string("settings"), std::string("files_critical")}) {
    const std::vector<std::string> lines = list.ReadSection(name);
    Check(!lines.empty());
    for (const std::string& line : lines) Check(Trimmed(line));
  }
  for (const std::string& name : {key, std::string("Rev")}) {
    const std::string value = list.ReadValue(section, name);
    Check(value.find('\n') == std::string::npos && value.find('|') == std::string::npos);
  }
  return 0;
}
