/*
 * Builds the launcher's main window on its skin: gauges, labels, picture buttons, news frame
 * strips, the news view inside a black static panel, and the failure details box. Each button runs
 * its handler through RunShowingErrors. After the window is shown, a timer of 1000 ms loads the
 * news and starts a pass. Pass events and timers arrive through Message. Every queued message goes
 * through ProcessMessage, so the news view, the details box and the options dialog may take it
 * first. Closing tells the model and then destroys the window, whose WM_DESTROY posts the quit
 * that ends the loop in wWinMain.
 */
#include "ui/win/UnitMain.h"

#include <optional>
#include <utility>

#include "ui/win/DesktopShortcut.h"
#include "ui/win/ErrorBox.h"
#include "ui/win/FailureDetailsBox.h"
#include "ui/win/Frm2.h"
#include "ui/win/LayoutControls.h"

namespace orv::win {

namespace {

using namespace mainlayout;

// SS_BLACKRECT shows black wherever the news view does not cover the panel. Without WS_VISIBLE,
// the panel stays hidden until ShowNewsArea shows the page.
HWND MakePanel(HWND parent) {
  const RECT place = Rect(kNewsPanel);
  return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_CLIPCHILDREN | SS_BLACKRECT, place.left, place.top,
                         place.right - place.left, place.bottom - place.top, parent, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// Centres the window in the work area: a work area of 1920 x 1040 and an 800 x 600 window give
// (560, 220).
void CentreOnScreen(HWND window, int width, int height) {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

// In the table's order: later rows lie above earlier ones.
TFMain::TFMain(TLauncherSettings settings, std::chrono::milliseconds newsTimeout)
    : TSkinWindow(L"MAIN", nullptr, L"FormMain"),
      model_(*this, std::move(settings)),
      newsLeft_(ResourceName(kNewsFrame[0].picture).c_str()),
      newsTop_(ResourceName(kNewsFrame[1].picture).c_str()),
      newsRight_(ResourceName(kNewsFrame[2].picture).c_str()),
      Gauge1(Handle(), Rect(kFileGauge.place), Skin(), Colour(kFileGauge.bar), Colour(kFileGauge.background)),
      Gauge2(Handle(), Rect(kTotalGauge.place), Skin(), Colour(kTotalGauge.bar), Colour(kTotalGauge.background)),
      Label1(Handle(), Skin(), kGaugeCaptions[0]),
      Label2(Handle(), Skin(), kGaugeCaptions[1]),
      Label3(Handle(), Skin(), kStatusLine),
      Label4(Handle(), Skin(), kDownloadLine),
      detailsLink_(Handle(), Skin(), kDetailsLink),
      ImgBtn1(Handle(), Skin(), kStartButton, startPictures_),
      ImgBtn2(Handle(), Skin(), kFullCheckButton, fullCheckPictures_),
      ImgBtn3(Handle(), Skin(), kCancelButton, cancelPictures_),
      ImgBtn4(Handle(), Skin(), kCloseButton, closePictures_),
      ImgBtn5(Handle(), Skin(), kOptionsButton, optionsPictures_),
      ImgBtn6(Handle(), Skin(), kPauseButton, pausePictures_),
      ImgBtn7(Handle(), Skin(), kResumeButton, resumePictures_),
      Image2(Handle(), Rect(kNewsFrame[0].place), Skin(), newsLeft_),
      Image3(Handle(), Rect(kNewsFrame[1].place), Skin(), newsTop_),
      Image4(Handle(), Rect(kNewsFrame[2].place), Skin(), newsRight_),
      Panel1(MakePanel(Handle())),
      newsUnavailable_(Handle(), Skin(), kNewsNotice),
      WebBrowser1(Panel1, Rect(kNewsView), model_.Session().Settings().NewsUrl, Handle(), newsTimeout),
      detailsBox_(std::make_unique<TFailureDetailsBox>(Handle())) {
  Bind(ImgBtn1, &TFMain::ImgBtn1Click);
  Bind(ImgBtn2, &TFMain::ImgBtn2Click);
  Bind(ImgBtn3, &TFMain::ImgBtn3Click);
  Bind(ImgBtn4, &TFMain::ImgBtn4Click);
  Bind(ImgBtn5, &TFMain::ImgBtn5Click);
  Bind(ImgBtn6, &TFMain::ImgBtn6Click);
  // The resume button shares the pause button's handler; which of the two is visible is decided by
  // ShowPauseButton.
  Bind(ImgBtn7, &TFMain::ImgBtn6Click);
  // Sized to their text, as the fonts of another system or a language may
  // be wider, up to the gauges; a longer one is shortened.
  Label1.FitToText(kGaugeCaptionsEnd - kGaugeCaptions[0].place.left);
  Label2.FitToText(kGaugeCaptionsEnd - kGaugeCaptions[1].place.left);
  detailsLink_.FitToText(kStatusLine.place.width);
  // kButtons lists the buttons in the order of their numbers.
  if (model_.Session().Settings().ButtonCaptions)
    for (int number = 1; number <= 7; ++number) Button(number).ShowCaption(kButtons[number - 1].caption);
  detailsLink_.OnClick = [this] { RunShowingErrors(Handle(), [this] { ShowFailureDetails(); }); };
  // The frame strips and the notice wait for the first ShowNewsArea; pause and resume wait for
  // ShowPauseButton.
  for (TControl* hidden : std::initializer_list<TControl*>{&detailsLink_, &Image2, &Image3, &Image4, &newsUnavailable_,
                                                                   &ImgBtn6, &ImgBtn7})
    hidden->SetVisible(false);
  WebBrowser1.OnNewsArea = [this](NewsArea area) { ShowNewsArea(area); };
  RunShowingErrors(Handle(), [this] { FormCreate(); });
  CentreOnScreen(Handle(), Width(), Height());
  ShowWindow(Handle(), SW_SHOW);
  UpdateWindow(Handle());
  // Started only after the window has been shown and painted, so the news and the pass begin
  // behind a visible window.
  SetTimer(Handle(), kStartTimer, 1000, nullptr);
}

TFMain::~TFMain() = default;

// handler is captured by value, so each button keeps its own member function pointer.
void TFMain::Bind(TImgBtn& button, void (TFMain::*handler)()) {
  button.OnClick = [this, handler] { RunShowingErrors(Handle(), [this, handler] { (this->*handler)(); }); };
}

// number runs from 1 to 7, with ImgBtn1 as 1.
TImgBtn& TFMain::Button(int number) {
  TImgBtn* const buttons[] = {&ImgBtn1, &ImgBtn2, &ImgBtn3, &ImgBtn4, &ImgBtn5, &ImgBtn6, &ImgBtn7};
  return *buttons[number - 1];
}

void TFMain::FormCreate() {
  const TLauncherSettings& settings = model_.Session().Settings();
  SetApplicationTitle(settings.ProductTitle);
  model_.Session().FormCreate();
  CreateDesktopShortcut(settings.ShortcutName, "Play Orvane");
}

void TFMain::Timer1Timer() {
  // Killed at once, so the start runs only once.
  KillTimer(Handle(), kStartTimer);
  WebBrowser1.LoadNews();
  model_.StartPass(false);
}

void TFMain::ImgBtn1Click() {
  model_.Session().StartGame();
  // The launcher closes once the game has been started.
  Close();
}

void TFMain::ImgBtn5Click() {
  // Does nothing until AttachOptionsDialog has given a dialog. The main window is disabled while
  // the dialog is open.
  if (!optionsDialog_) return;
  optionsDialog_->ShowChannels(model_.Session().OfferedChannels());
  EnableWindow(Handle(), FALSE);
  optionsDialog_->Show();
}

// Once any area is chosen, the frame strips stay shown. The page panel and the notice exclude each
// other, and for any other value both stay hidden.
void TFMain::ShowNewsArea(NewsArea area) {
  for (TControl* strip : {&Image2, &Image3, &Image4}) strip->SetVisible(true);
  ShowWindow(Panel1, area == NewsArea::Page ? SW_SHOWNA : SW_HIDE);
  newsUnavailable_.SetVisible(area == NewsArea::Unavailable);
}

void TFMain::ShowDetailsLink(bool shown) {
  // Just after the status text, which is centred on the status line.
  detailsLink_.MoveTo(Label3.TextRight() + kDetailsGap, kDetailsLink.place.top);
  detailsLink_.SetVisible(shown);
}

void TFMain::ShowFailureDetails() {
  detailsBox_->ShowDetails(model_.Session().Failure(), model_.Session().Context());
}

void TFMain::PassEnded() { RunShowingErrors(Handle(), [this] { model_.PassEnded(); }); }

void TFMain::Close() {
  // The model hears of the close before the window goes, so it can act while the window and its
  // controls still exist.
  model_.Closing();
  DestroyWindow(Handle());
}

// A request to quit meanwhile is kept for the program's own loop.
void TFMain::ServeEventsWhile(const std::function<bool()>& running) {
  std::optional<WPARAM> quit;
  while (running()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT)
        quit = message.wParam;
      else
        ProcessMessage(message);
    }
  }
  if (quit) PostQuitMessage(static_cast<int>(*quit));
}

void TFMain::ProcessMessage(MSG& message) {
  // The news view is offered the message first, then the details box, then the options dialog when
  // there is one.
  if (WebBrowser1.PreTranslate(message) || detailsBox_->PreTranslate(message)) return;
  if (optionsDialog_ && optionsDialog_->PreTranslate(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void TFMain::ShowPauseButton(TPauseButton shown) {
  ImgBtn6.SetVisible(shown == TPauseButton::Pause);
  ImgBtn7.SetVisible(shown == TPauseButton::Resume);
}

void TFMain::ShowPassButtons(bool shown) {
  ImgBtn1.SetVisible(shown);
  ImgBtn2.SetVisible(shown);
}

LRESULT TFMain::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRunPassCalls:
      model_.RunPassCalls();
      return 0;
    case kPassEnded:
      PassEnded();
      return 0;
    case WM_TIMER:
      // Every WM_TIMER is offered in turn to the start timer, the download timer and the news
      // view; the news view ignores ids that are not its own.
      if (wParam == kStartTimer) RunShowingErrors(Handle(), [this] { Timer1Timer(); });
      if (wParam == kDownloadTimer) model_.DownloadTick();
      WebBrowser1.Timer(wParam);
      return 0;
    case WM_CLOSE:
      // Goes through Close so that the model hears of it; DefWindowProcW is not reached.
      Close();
      return 0;
    case WM_DESTROY:
      // Ends the GetMessageW loop in wWinMain.
      PostQuitMessage(0);
      return 0;
    default:
      return TSkinWindow::Message(message, wParam, lParam);
  }
}

}  // namespace orv::win
