// The pause button of the launcher window, without a toolkit: pressed at
// each step of a pass (the list's download, the check, a file's download,
// its unpacking), the pass holds where it is (the gauges, the game folder
// and the server see nothing more) until it is pressed again; then the pass
// goes on from the same step and ends as an unpaused one would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "fixtures/CurrentFolder.h"
#include "fixtures/NginxServer.h"
#include "fixtures/PatchTree.h"
#include "fixtures/RandomBytes.h"
#include "fixtures/TempDir.h"
#include "fixtures/posix/TempUserFolders.h"
#include "ui/behaviour/MainWindowModel.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Presses the pause button the first time the status line shows a text
// that begins with pauseOn; serves the pass's calls as a window's loop would.
class PausingView : public MainWindowView {
 public:
  void SetStatusText(const std::string& text) override {
    status = text;
    if (!pressed && text.starts_with(pauseOn)) pressAsked = true;
  }
  void SetDownloadText(const std::string&) override {}
  void SetGaugeMax(TGauge, std::int32_t) override {}
  void SetGaugeProgress(TGauge gauge, std::int32_t position) override {
    positions[static_cast<int>(gauge)] = position;
  }
  void ShowPassButtons(bool) override {}
  void ShowPauseButton(TPauseButton shown) override { pauseButton = shown; }
  void ShowDetailsLink(bool) override {}
  void StartDownloadTicks() override {}
  void StopDownloadTicks() override {}
  bool WakeForCalls() override {
    woken = true;
    return true;
  }
  void QueuePassEnded() override { ended = true; }
  void ServeEventsWhile(const std::function<bool()>&) override {}

  // The window's loop, until the pass has ended; onPressed runs once the
  // button was pressed, on this thread.
  void Serve(MainWindowModel& model, const std::function<void()>& onPressed) {
    for (const auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;) {
      if (woken.exchange(false)) model.RunPassCalls();
      if (pressAsked && !pressed) {
        pressed = true;
        model.PauseClicked();
        onPressed();
      }
      if (ended) {
        model.PassEnded();
        return;
      }
      std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "the pass did not end";
  }

  std::string pauseOn;
  bool pressAsked = false;
  bool pressed = false;
  std::string status;
  std::int32_t positions[2] = {0, 0};
  TPauseButton pauseButton = TPauseButton::Hidden;
  std::atomic<bool> woken{false};
  std::atomic<bool> ended{false};
};

// Every file of the game folder and its size, the updater's own folder aside.
std::map<std::string, std::uintmax_t> InstalledFiles(const fs::path& folder) {
  std::map<std::string, std::uintmax_t> files;
  for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator(); ++entry) {
    if (entry->path().filename() == ".updater-work") {
      entry.disable_recursion_pending();
      continue;
    }
    if (entry->is_regular_file()) files[fs::relative(entry->path(), folder).string()] = entry->file_size();
  }
  return files;
}

struct PauseStep {
  const char* name;
  const char* pauseOn;
  // Makes the step slow enough to be paused in: its tree, its local files,
  // its server's throttles.
  std::function<std::string(PatchTree& tree, const fs::path& game)> prepare;
};

void PrintTo(const PauseStep& step, std::ostream* out) { *out << step.name; }

class WindowPauseTest : public ::testing::TestWithParam<PauseStep> {
 protected:
  TempUserFolders user;
  TempDir served;
  TempDir game;
  PatchTree tree{served.path()};
};

TEST_P(WindowPauseTest, ThePassHoldsWhilePausedAndGoesOnFromTheSameStep) {
  const PauseStep& step = GetParam();
  tree.SetSetting("Rev", "5");
  tree.SetSetting("ModHosts", "0");
  const std::string small = Incompressible(20000, 3);
  tree.AddFile("files_normal", "data/small.dat", small);
  const std::string throttles = step.prepare(tree, game.path());
  tree.Publish();
  NginxServer server(served.path(), throttles);

  TLauncherSettings settings;
  settings.ProductTitle = "Mendwright pause test";
  settings.PatchUrls = {server.Url("upd/patch/")};
  const CurrentFolder inGame(game.path());
  PausingView view;
  view.pauseOn = step.pauseOn;
  MainWindowModel model(view, settings);
  model.Session().FormCreate();
  model.StartPass(true);

  std::string statusWhilePaused;
  TPauseButton buttonWhilePaused = TPauseButton::Hidden;
  bool held = false;
  view.Serve(model, [&] {
    // What the pass has done by the press may still reach the window;
    // after that, nothing more comes while paused.
    std::this_thread::sleep_for(300ms);
    model.RunPassCalls();
    const auto positions = std::make_pair(view.positions[0], view.positions[1]);
    const auto files = InstalledFiles(game.path());
    const std::string log = server.AccessLog();
    for (const auto until = std::chrono::steady_clock::now() + 700ms; std::chrono::steady_clock::now() < until;) {
      model.RunPassCalls();
      std::this_thread::sleep_for(10ms);
    }
    held = positions == std::make_pair(view.positions[0], view.positions[1]) &&
           files == InstalledFiles(game.path()) && log == server.AccessLog();
    statusWhilePaused = view.status;
    buttonWhilePaused = view.pauseButton;
    model.PauseClicked();
    EXPECT_TRUE(view.status.starts_with(step.pauseOn)) << "goes on from " << view.status;
  });

  EXPECT_TRUE(view.pressed) << "never shown: " << step.pauseOn;
  EXPECT_TRUE(held) << "the pass went on while paused";
  EXPECT_EQ(statusWhilePaused, kPausedStatus.english);
  EXPECT_EQ(buttonWhilePaused, TPauseButton::Resume);
  EXPECT_EQ(view.pauseButton, TPauseButton::Hidden);
  EXPECT_EQ(view.status, "All the files have been updated");
  EXPECT_EQ(ReadFileBytes(game / "data/small.dat"), small);
}

// A file of the list that is in place already, to be checked.
void PlaceChecked(PatchTree& tree, const fs::path& game, const std::string& path, const std::string& content) {
  WriteFileBytes(game / path, content);
  tree.AddLine("files_normal", path + "|" + Md5Of(content) + "|" + std::to_string(content.size()));
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, WindowPauseTest,
    ::testing::Values(
        PauseStep{"List", "Downloading updates list",
                  [](PatchTree& tree, const fs::path&) {
                    // Lines the list reader passes over, so the packed list takes seconds at 2 KB/s.
                    constexpr const char* kHex = "0123456789abcdef";
                    const std::string noise = Incompressible(4000, 9);
                    for (std::size_t line = 0; line < noise.size(); line += 32) {
                      std::string hex;
                      for (const char byte : noise.substr(line, 32)) {
                        hex.push_back(kHex[byte & 15]);
                        hex.push_back(kHex[(byte >> 4) & 15]);
                      }
                      tree.AddLine("notes", hex);
                    }
                    return std::string("location = /upd/patch/files.lst.bz2 { limit_rate 2k; }");
                  }},
        PauseStep{"Check", "Checking ",
                  [](PatchTree& tree, const fs::path& game) {
                    for (int i = 0; i < 3; ++i)
                      PlaceChecked(tree, game, "data/large" + std::to_string(i) + ".dat", Incompressible(32 << 20, i));
                    return std::string();
                  }},
        PauseStep{"Download", "Downloading data/small.dat",
                  [](PatchTree&, const fs::path&) {
                    return std::string("location = /upd/patch/data/small.dat.bz2 { limit_rate 8k; }");
                  }},
        PauseStep{"Unpack", "Extracting data/big.dat",
                  [](PatchTree& tree, const fs::path&) {
                    tree.AddFile("files_normal", "data/big.dat", Incompressible(16 << 20, 4));
                    return std::string();
                  }}),
    [](const ::testing::TestParamInfo<PauseStep>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::test
