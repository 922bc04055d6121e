// The real command-line updater, run as root when the test is, with links
// and folders planted at its own files in the user's folders: the kept
// lists, the unpacked-list cache and the settings file. Nothing they lead
// to changes; the caches only save work, so the pass goes on without them,
// and a settings file it may not replace fails the pass with a reason.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PassHarness.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

class UserFolderLinksTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    tree.AddFile("files_critical", "system\\core.dll", "core");
    Publish();
  }
  // A list changed within the second it is sent is not kept: this one is older.
  void Publish() {
    tree.Publish();
    const fs::path list = tree.PatchFolder() / "files.lst.bz2";
    fs::last_write_time(list, fs::last_write_time(list) - std::chrono::minutes(1));
  }
  ShellResult Update() {
    return RunCommand("XDG_CONFIG_HOME='" + config.path().string() + "' XDG_CACHE_HOME='" + cache.path().string() +
                      "' " + UPDATE_CLIENT + " --game-folder '" + game.path().string() + "' --patch-url " +
                      PatchUrl() + " 2>&1");
  }
  // The next revision, so that the pass stores one.
  void NextRelease(const std::string& core) {
    tree = PatchTree(served.path());
    PassTest::SetUp();
    tree.SetSetting("Rev", std::to_string(++revision));
    tree.AddFile("files_critical", "system\\core.dll", core);
    Publish();
  }
  // Every file the updater keeps, each by its name.
  std::vector<fs::path> OwnFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(cache.path()))
      if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
  }

  TempDir config;
  TempDir cache;
  TempDir elsewhere;
  int revision = 5;
};

TEST_F(UserFolderLinksTest, LinksAndFoldersAtTheUpdatersOwnFilesAreLeftAloneAndWhatTheyLeadToIsUntouched) {
  const ShellResult first = Update();
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ASSERT_EQ(SortedNames(config.path()).size(), 1u);
  const fs::path settingsFile = config / SortedNames(config.path())[0];
  const std::vector<fs::path> caches = OwnFiles();
  ASSERT_GE(caches.size(), 2u) << "the kept update list and the unpacked one";
  const std::string keptSettings = ReadFileBytes(settingsFile);

  // What a link at name plants, and what must stay as it was.
  struct Kind {
    const char* what;
    std::function<void(const fs::path& name, const fs::path& victim)> plant;
  };
  const Kind kinds[] = {
      {"a symbolic link", [](const fs::path& name, const fs::path& victim) { fs::create_symlink(victim, name); }},
      {"a hard link", [](const fs::path& name, const fs::path& victim) { fs::create_hard_link(victim, name); }},
      {"a folder", [](const fs::path& name, const fs::path&) { fs::create_directory(name); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    const std::string core = std::string("core, release ") + std::to_string(revision + 1);
    NextRelease(core);
    std::vector<std::pair<fs::path, std::string>> victims;  // each with what it holds
    const auto plant = [&](const fs::path& name, const std::string& content) {
      victims.emplace_back(elsewhere / ("victim" + std::to_string(victims.size())), content);
      WriteFileBytes(victims.back().first, content);
      fs::remove(name);
      kind.plant(name, victims.back().first);
    };
    for (const fs::path& name : caches) plant(name, "victim's own\n");
    // The caches only save work: the pass goes on without them.
    const ShellResult cached = Update();
    EXPECT_EQ(cached.exitCode, 0) << cached.output;
    EXPECT_EQ(Game("system/core.dll"), core);

    NextRelease(core + ", again");
    plant(settingsFile, keptSettings);
    const ShellResult refused = Update();
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("Refused to replace \"" + settingsFile.string() + "\""), std::string::npos)
        << refused.output;
    EXPECT_EQ(Game("system/core.dll"), core + ", again") << "the files are installed all the same";

    for (const auto& [victim, content] : victims) EXPECT_EQ(ReadFileBytes(victim), content) << victim;
    for (const fs::path& name : caches) EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(name)) &&
                                                     fs::hard_link_count(name) == 1) << name << " was replaced";

    // With the planted names gone, the updater writes its files anew.
    for (const fs::path& name : caches) fs::remove_all(name);
    fs::remove_all(settingsFile);
    const ShellResult again = Update();
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settingsFile)));
    for (const auto& [victim, content] : victims) fs::remove(victim);
  }
}

}  // namespace
}  // namespace orv::test
