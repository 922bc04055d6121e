#include "support/RestartScript.h"

#include <algorithm>

#include "support/Misc.h"

namespace orv {

namespace {

// The command interpreter expands %...% in a script's lines before anything
// else, quotes or not; "%%" stands for one "%". The quotes keep every other
// character as it is.
std::string Quoted(const std::string& text) { return "\"" + ReplaceText(text, "%", "%%") + "\""; }

}  // namespace

bool IsBareSelfName(std::string_view name) {
  return name != "." && name != ".." && std::none_of(name.begin(), name.end(), [](unsigned char c) {
           return c <= ' ' || c == '/' || c == '\\' || c == ':' || c == '\'' || c == '"' || c == '&' || c == '^' ||
                  c == '|' || c == '<' || c == '>';
         });
}

bool SplitsCommandWords(std::string_view name) { return name.find_first_of(",;=") != std::string_view::npos; }

std::vector<std::string> UpdateBatchLines(const std::string& fileName, const std::string& folderPath,
                                          bool newVersionExists) {
  const std::string name = Quoted(fileName);
  std::vector<std::string> lines = {"@echo off", "taskkill /IM " + name + " /F", "ping 127.0.0.1 -n 3 > nul"};
  if (newVersionExists) {
    lines.push_back("del " + Quoted(folderPath + "\\files.lst"));
    lines.push_back("del " + Quoted(folderPath + "\\" + fileName));
    lines.push_back("rename " + Quoted(fileName + ".New") + " " + name);
  }
  lines.push_back("start \"\" " + name);
  lines.push_back("del \"Update.bat\"");
  return lines;
}

}  // namespace orv
