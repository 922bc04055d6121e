// Update.bat's lines.
#include "support/RestartScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

TEST(UpdateBatchLines, ReplaceTheUpdaterOnlyWhenANewVersionExists) {
  struct Case {
    bool newVersionExists;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {true,
       {"@echo off", "taskkill /IM \"Launcher.exe\" /F", "ping 127.0.0.1 -n 3 > nul", "del \"D:\\game\\files.lst\"",
        "del \"D:\\game\\Launcher.exe\"", "rename \"Launcher.exe.New\" \"Launcher.exe\"", "start \"\" \"Launcher.exe\"",
        "del \"Update.bat\""}},
      {false,
       {"@echo off", "taskkill /IM \"Launcher.exe\" /F", "ping 127.0.0.1 -n 3 > nul", "start \"\" \"Launcher.exe\"",
        "del \"Update.bat\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newVersionExists ? "with a new version" : "without a new version");
    EXPECT_EQ(UpdateBatchLines("Launcher.exe", "D:\\game", c.newVersionExists), c.lines);
  }
}

// The command interpreter would expand %OS% to the system's name, and take
// "% x" up to the next "%" for a variable that is not there; unquoted, it
// would split "a,b.exe" and "a=b.exe" into two words, so that rename fails
// after the old updater is deleted.
TEST(UpdateBatchLines, EveryNameIsQuotedAndItsPercentSignsDoubled) {
  const std::vector<std::string> lines = UpdateBatchLines("Up%1,a=b.exe", "C:\\orv %OS% x\\100%", true);
  const std::vector<std::string> expected = {"@echo off",
                                             "taskkill /IM \"Up%%1,a=b.exe\" /F",
                                             "ping 127.0.0.1 -n 3 > nul",
                                             "del \"C:\\orv %%OS%% x\\100%%\\files.lst\"",
                                             "del \"C:\\orv %%OS%% x\\100%%\\Up%%1,a=b.exe\"",
                                             "rename \"Up%%1,a=b.exe.New\" \"Up%%1,a=b.exe\"",
                                             "start \"\" \"Up%%1,a=b.exe\"",
                                             "del \"Update.bat\""};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace orv
