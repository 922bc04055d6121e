// The command line speaks the environment's language, read from the
// variables themselves: LANGUAGE=ru works where no Russian locale is
// generated, and LANG=C beside it does not silence it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "PassHarness.h"

namespace orv::test {
namespace {

// Runs the real command-line updater in a shell whose language variables are set only by each
// case.
class CommandLineLanguageTest : public PassTest {
 protected:
  ShellResult Update(const std::string& environment) {
    // env -u clears LC_ALL, LC_MESSAGES, LANG and LANGUAGE before the case's own assignments, so
    // no language variable of the test's own environment reaches the updater; stderr is merged
    // into the output that is checked.
    return RunCommand("env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE " + environment + " XDG_CONFIG_HOME='" +
                      config.path().string() + "' XDG_CACHE_HOME='" + config.path().string() + "' " + UPDATE_CLIENT +
                      " --game-folder '" + game.path().string() + "' --patch-url " + PatchUrl() + " 2>&1");
  }
  TempDir config;
};

TEST_F(CommandLineLanguageTest, StatusTextsSummaryAndCausesInRussian) {
  tree.AddFile("files_critical", "system\\core.dll", "core");
  tree.AddFile("files_critical", "data\\gone.dat", "gone");
  tree.Publish();
  // Without gone.dat's packed file its download gets a 404, so the pass ends with exit code 1 and
  // prints a Russian cause and failure line.
  std::filesystem::remove(tree.PackedFile("data\\gone.dat"));
  const ShellResult result = Update("LANG=C LANGUAGE=ru");
  EXPECT_EQ(result.exitCode, 1) << result.output;
  for (const char* line : {"Загрузка списка обновлений\n", "Проверка файлов\n", "Загрузка system\\core.dll\n",
                           "Распаковка system\\core.dll\n", "\nошибка: \"data\\gone.dat\": не удаётся загрузить http",
                           ": сервер ответил кодом HTTP 404\n", "Ошибка обновления\n"})
    EXPECT_NE(result.output.find(line), std::string::npos) << line << " is not in:\n" << result.output;
  // The summary's byte count varies with the files, so only its shape is matched.
  EXPECT_TRUE(std::regex_search(result.output, std::regex("\nЗагружено [0-9]+ Б за 0 с\n"))) << result.output;
  EXPECT_EQ(Game("system/core.dll"), "core");
}

TEST_F(CommandLineLanguageTest, EnglishWhereTheEnvironmentAsksForNoLanguageOfTheCatalogue) {
  tree.AddFile("files_critical", "system\\core.dll", "core");
  tree.Publish();
  // The cases are no variable at all, LANG=pt_PT.UTF-8, LC_ALL=C beside LANG=ru_RU.UTF-8, and
  // LANGUAGE=fr; each must print the English status line.
  for (const char* environment : {"", "LANG=pt_PT.UTF-8", "LC_ALL=C LANG=ru_RU.UTF-8", "LANGUAGE=fr"}) {
    // Removing core.dll gives every run a file to fetch.
    std::filesystem::remove(game / "system/core.dll");
    const ShellResult result = Update(environment);
    EXPECT_EQ(result.exitCode, 0) << environment << ": " << result.output;
    EXPECT_NE(result.output.find("All the files have been updated\n"), std::string::npos)
        << environment << ": " << result.output;
  }
}

}  // namespace
}  // namespace orv::test
