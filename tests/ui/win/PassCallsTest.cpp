// A pass's calls through a real window's message queue, which holds no
// more than 10,000 messages: a check of 20,000 files posts a status per
// file, and every status, the last one and the pass's ending included,
// must arrive even while the window is too busy to take them.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ui/behaviour/MainWindowModel.h"

namespace orv::test {
namespace {

constexpr UINT kRunPassCalls = WM_APP + 1;

// The main window's wiring, on a window of its own: the wake is a message
// posted to it, and its procedure runs the calls.
class MessageView : public MainWindowView {
 public:
  MessageView() {
    WNDCLASSW type{};
    type.lpfnWndProc = Procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"PassCallsTestWindow";
    RegisterClassW(&type);
    window_ = CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                              nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~MessageView() override { DestroyWindow(window_); }

  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  void SetDownloadText(const std::string&) override {}
  void SetGaugeMax(TGauge, std::int32_t) override {}
  void SetGaugeProgress(TGauge gauge, std::int32_t position) override {
    if (gauge == TGauge::Total) totalPosition = position;
  }
  void ShowPassButtons(bool shown) override { buttonsShown = shown; }
  void ShowPauseButton(TPauseButton) override {}
  void ShowDetailsLink(bool) override {}
  void StartDownloadTicks() override {}
  void StopDownloadTicks() override {}
  bool WakeForCalls() override { return PostMessageW(window_, kRunPassCalls, 0, 0) != FALSE; }
  void QueuePassEnded() override {}
  void ServeEventsWhile(const std::function<bool()>&) override {}

  MainWindowModel* model = nullptr;
  std::vector<std::string> statuses;
  std::int32_t totalPosition = 0;
  bool buttonsShown = false;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<MessageView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kRunPassCalls && view) {
      view->model->RunPassCalls();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
};

TEST(PassCallsTest, EveryStatusOfA20000FileCheckAndTheEndingArriveThroughTheMessageQueue) {
  constexpr int kFiles = 20000;
  MessageView view;
  TLauncherSettings settings;
  settings.ProductTitle = "Mendwright pass calls test";
  MainWindowModel model(view, settings);
  view.model = &model;
  std::atomic<bool> ended{false};
  std::thread pass([&] {
    for (int file = 1; file <= kFiles; ++file) {
      model.Post([&model, file] { model.ShowStatus("Checking file " + std::to_string(file)); });
      model.Post([&model, file] { model.SetTotalProgress(file); });
    }
    model.Post([&model] { model.ShowStatus("Update Failed"); });
    model.Synchronize([&model] { model.ShowButtons(); });
    ended = true;
  });
  // The window is busy meanwhile (a repaint, a dragged window): the pass
  // posts on and must not lose what it posts.
  Sleep(500);
  const DWORD deadline = GetTickCount() + 60000;
  while (!ended && GetTickCount() < deadline) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  ASSERT_TRUE(ended) << "the pass never got its ending through";
  pass.join();
  ASSERT_EQ(view.statuses.size(), static_cast<std::size_t>(kFiles + 1));
  EXPECT_EQ(view.statuses[kFiles - 1], "Checking file " + std::to_string(kFiles));
  EXPECT_EQ(view.statuses.back(), "Update Failed");
  EXPECT_EQ(view.totalPosition, kFiles);
  EXPECT_TRUE(view.buttonsShown);
}

}  // namespace
}  // namespace orv::test
