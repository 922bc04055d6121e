// The main window's model against a view that only records: what a pass's
// calls make of the lines, gauges and buttons, and how they reach the
// window's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "support/Exception.h"
#include "ui/behaviour/MainWindowModel.h"

namespace orv {
namespace {

// Keeps the latest value of each view call. The gauge arrays index File as 0 and Total as 1, and
// start at −1 so an untouched gauge shows.
class RecordingView : public MainWindowView {
 public:
  void SetStatusText(const std::string& text) override { status = text; }
  void SetDownloadText(const std::string& text) override { download = text; }
  void SetGaugeMax(TGauge gauge, std::int32_t maximum) override { maxima[static_cast<int>(gauge)] = maximum; }
  void SetGaugeProgress(TGauge gauge, std::int32_t position) override {
    positions[static_cast<int>(gauge)] = position;
  }
  void ShowPassButtons(bool shown) override { buttons = shown; }
  void ShowPauseButton(TPauseButton) override {}
  void ShowDetailsLink(bool shown) override { detailsLink = shown; }
  void StartDownloadTicks() override { ticking = true; }
  void StopDownloadTicks() override { ticking = false; }
  // wakes counts each request to run queued calls on the window thread; reachable set to false
  // stands for a window already gone.
  bool WakeForCalls() override {
    ++wakes;
    return reachable;
  }
  void QueuePassEnded() override {}
  void ServeEventsWhile(const std::function<bool()>&) override { served = true; }

  // status starts at a sentinel, so a check can see that the model left it untouched.
  std::string status = "Loading...";
  std::string download;
  std::int32_t maxima[2] = {-1, -1};
  std::int32_t positions[2] = {-1, -1};
  std::optional<bool> buttons;
  std::optional<bool> detailsLink;
  bool ticking = false;
  bool served = false;
  // Atomic, because the worker thread wakes while the window thread reads and clears the count.
  std::atomic<int> wakes{0};
  std::atomic<bool> reachable{true};
};

TLauncherSettings Settings() {
  TLauncherSettings settings;
  settings.ProductTitle = "Mendwright model test";
  return settings;
}

TEST(MainWindowModelTest, EachGaugeTakesOnlyItsOwnCalls) {
  RecordingView view;
  MainWindowModel model(view, Settings());
  model.SetGaugeMax(TGauge::File, 10);
  model.SetGaugeMax(TGauge::Total, 20);
  model.SetFileProgress(4);
  model.SetTotalProgress(7);
  EXPECT_EQ(view.maxima[0], 10);
  EXPECT_EQ(view.maxima[1], 20);
  EXPECT_EQ(view.positions[0], 4);
  EXPECT_EQ(view.positions[1], 7);
}

TEST(MainWindowModelTest, DownloadFiguresRunDuringThePassAndTheSummaryStaysAfterIt) {
  RecordingView view;
  MainWindowModel model(view, Settings());
  model.HideButtons();
  EXPECT_EQ(view.buttons, false);
  model.SetDownloadTotal(2 * 1024 * 1024);
  EXPECT_TRUE(view.ticking) << "a stall must show without a call of the pass";
  model.SetDownloadedBytes(1024 * 1024);
  // 1024 × 1024 of 2 × 1024 × 1024 bytes shows as "1.0 MB of 2.0 MB", so MB here is 1024 × 1024
  // bytes.
  EXPECT_NE(view.download.find("1.0 MB of 2.0 MB"), std::string::npos) << view.download;
  model.SetDownloadedBytes(2 * 1024 * 1024);
  // Showing the buttons ends the pass's display: the ticks stop, and the figures give way to a
  // "Downloaded … in" summary.
  model.ShowButtons();
  EXPECT_EQ(view.buttons, true);
  EXPECT_FALSE(view.ticking);
  EXPECT_TRUE(view.download.starts_with("Downloaded 2.0 MB in ")) << view.download;
  EXPECT_EQ(view.status, "Loading...") << "the status line keeps its own text";
}

TEST(MainWindowModelTest, APassThatDownloadedNothingLeavesTheDownloadLineAlone) {
  RecordingView view;
  MainWindowModel model(view, Settings());
  // With a zero total there is nothing to sum up, so showing the buttons must not rewrite the
  // line.
  model.SetDownloadTotal(0);
  const std::string figures = view.download;
  model.ShowButtons();
  EXPECT_EQ(view.download, figures);
}

// The calls come from the pass's worker and run on the window's thread,
// which the view's wake lets run them.
TEST(MainWindowModelTest, APassesCallsReachTheWindowsThreadThroughTheWake) {
  RecordingView view;
  MainWindowModel model(view, Settings());
  const std::thread::id windowThread = std::this_thread::get_id();
  bool onWindowThread = true;
  std::atomic<bool> done{false};
  // 500 posts race the loop below; every one must run on the window thread, and the last to run
  // sets file 500.
  std::thread worker([&] {
    for (int file = 1; file <= 500; ++file)
      model.Post([&, file] {
        onWindowThread = onWindowThread && std::this_thread::get_id() == windowThread;
        model.ShowStatus("Checking file " + std::to_string(file));
      });
    // The loop's end relies on Synchronize returning only after its call has run; otherwise done
    // could stop the loop before the buttons show.
    model.Synchronize([&] { model.ShowButtons(); });
    done = true;
  });
  while (!done) {
    // exchange(0) reads and clears the wake count in one step, so a wake arriving meanwhile is
    // kept for the next round.
    if (view.wakes.exchange(0) > 0) model.RunPassCalls(); else std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(view.status, "Checking file 500");
  EXPECT_EQ(view.buttons, true);
  EXPECT_TRUE(onWindowThread);
}

TEST(MainWindowModelTest, AWindowThatIsGoneFailsThePassesNextCall) {
  RecordingView view;
  view.reachable = false;
  MainWindowModel model(view, Settings());
  // With the view unreachable, the worker's Synchronize must throw Exception rather than block.
  std::thread worker([&] { EXPECT_THROW(model.Synchronize([] {}), Exception); });
  worker.join();
}

TEST(MainWindowModelTest, ClosingWithoutAPassClosesAtOnce) {
  RecordingView view;
  MainWindowModel model(view, Settings());
  // With no pass running, Closing must not serve events while it waits.
  model.Closing();
  EXPECT_FALSE(view.served);
  EXPECT_FALSE(model.PassRunning());
}

}  // namespace
}  // namespace orv
