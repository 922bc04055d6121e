#include "ui/win/UnitMain.h"

#include <optional>
#include <utility>

#include "ui/win/DesktopShortcut.h"
#include "ui/win/ErrorBox.h"
#include "ui/win/FailureDetailsBox.h"
#include "ui/win/Frm2.h"

namespace orv::win {

namespace {

const COLORREF kCaptionColour = RGB(133, 157, 179);
const COLORREF kStatusColour = RGB(94, 127, 143);

RECT Place(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// Two pixels larger than the panel on every side: the control's own edge is cut off.
constexpr RECT kBrowserInPanel{-2, -2, 776, 441};

HWND MakePanel(HWND parent) {
  return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_CLIPCHILDREN | SS_BLACKRECT, 12, 42, 774, 439, parent,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

void CentreOnScreen(HWND window, int width, int height) {
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

TFMain::TFMain(TLauncherSettings settings, std::chrono::milliseconds newsTimeout)
    : TSkinWindow(L"MAIN", nullptr, L"FormMain"),
      session_(std::move(settings)),
      calls_(Handle()),
      // Later rows of the layout lie above earlier ones.
      Gauge1(Handle(), Place(127, 531, 430, 5), Skin(), RGB(62, 91, 150), RGB(0, 0, 0)),
      Gauge2(Handle(), Place(127, 546, 430, 5), Skin(), RGB(142, 65, 73), RGB(0, 0, 0)),
      Label1(Handle(), Place(42, 526, 67, 13), Skin(), "File Download", kCaptionColour),
      Label2(Handle(), Place(41, 540, 68, 13), Skin(), "Total Progress", kCaptionColour),
      Label3(Handle(), Place(128, 512, 429, 13), Skin(), "Loading...", kStatusColour, DT_CENTER),
      Label4(Handle(), Place(128, 556, 429, 13), Skin(), "", kStatusColour, DT_CENTER),
      detailsLink_(Handle(), Place(0, 512, 40, 13), Skin(), "Details", kCaptionColour, DT_LEFT, FontStyle::Underlined),
      ImgBtn1(Handle(), Place(686, 485, 96, 99), Skin(), startPictures_.normal, startPictures_.hover,
              startPictures_.pressed),
      ImgBtn2(Handle(), Place(575, 506, 101, 27), Skin(), fullCheckPictures_.normal, fullCheckPictures_.hover,
              fullCheckPictures_.pressed),
      ImgBtn3(Handle(), Place(575, 535, 101, 27), Skin(), cancelPictures_.normal, cancelPictures_.hover,
              cancelPictures_.pressed),
      ImgBtn4(Handle(), Place(768, 15, 20, 20), Skin(), closePictures_.normal, closePictures_.hover,
              closePictures_.pressed),
      ImgBtn5(Handle(), Place(744, 15, 20, 20), Skin(), optionsPictures_.normal, optionsPictures_.hover,
              optionsPictures_.pressed),
      Image2(Handle(), Place(7, 36, 6, 444), Skin(), newsLeft_),
      Image3(Handle(), Place(13, 36, 779, 7), Skin(), newsTop_),
      Image4(Handle(), Place(784, 43, 8, 444), Skin(), newsRight_),
      Panel1(MakePanel(Handle())),
      newsUnavailable_(Handle(), Place(12, 42, 774, 439), Skin(), kNewsUnavailableText, kCaptionColour,
                       DT_CENTER | DT_VCENTER),
      WebBrowser1(Panel1, kBrowserInPanel, session_.Settings().NewsUrl, Handle(), newsTimeout),
      detailsBox_(std::make_unique<TFailureDetailsBox>(Handle())) {
  Bind(ImgBtn1, &TFMain::ImgBtn1Click);
  Bind(ImgBtn2, &TFMain::ImgBtn2Click);
  Bind(ImgBtn3, &TFMain::ImgBtn3Click);
  Bind(ImgBtn4, &TFMain::ImgBtn4Click);
  Bind(ImgBtn5, &TFMain::ImgBtn5Click);
  // Sized to their text, as the fonts of another system may be wider.
  Label1.FitToText();
  Label2.FitToText();
  detailsLink_.FitToText();
  detailsLink_.OnClick = [this] { RunShowingErrors(Handle(), [this] { ShowFailureDetails(); }); };
  for (TControl* hidden : std::initializer_list<TControl*>{&detailsLink_, &Image2, &Image3, &Image4, &newsUnavailable_})
    hidden->SetVisible(false);
  WebBrowser1.OnNewsArea = [this](NewsArea area) { ShowNewsArea(area); };
  RunShowingErrors(Handle(), [this] { FormCreate(); });
  CentreOnScreen(Handle(), Width(), Height());
  ShowWindow(Handle(), SW_SHOW);
  UpdateWindow(Handle());
  SetTimer(Handle(), kStartTimer, 1000, nullptr);
}

TFMain::~TFMain() = default;

void TFMain::Bind(TImgBtn& button, void (TFMain::*handler)()) {
  button.OnClick = [this, handler] { RunShowingErrors(Handle(), [this, handler] { (this->*handler)(); }); };
}

TImgBtn& TFMain::Button(int number) {
  TImgBtn* const buttons[] = {&ImgBtn1, &ImgBtn2, &ImgBtn3, &ImgBtn4, &ImgBtn5};
  return *buttons[number - 1];
}

void TFMain::FormCreate() {
  SetApplicationTitle(session_.Settings().ProductTitle);
  session_.FormCreate();
  CreateDesktopShortcut(session_.Settings().ShortcutName, "Play Orvane");
}

void TFMain::Timer1Timer() {
  KillTimer(Handle(), kStartTimer);
  WebBrowser1.LoadNews();
  StartPass(false);
}

void TFMain::ImgBtn1Click() {
  session_.StartGame();
  Close();
}

void TFMain::ImgBtn5Click() {
  if (!optionsDialog_) return;
  EnableWindow(Handle(), FALSE);
  optionsDialog_->Show();
}

void TFMain::ShowNewsArea(NewsArea area) {
  for (TControl* strip : {&Image2, &Image3, &Image4}) strip->SetVisible(true);
  ShowWindow(Panel1, area == NewsArea::Page ? SW_SHOWNA : SW_HIDE);
  newsUnavailable_.SetVisible(area == NewsArea::Unavailable);
}

void TFMain::ShowDetailsLink() {
  // Just after the status text, which is centred on the status line.
  detailsLink_.MoveTo(Label3.TextRight() + 6, 512);
  detailsLink_.SetVisible(session_.Failure().Offered());
}

void TFMain::ShowFailureDetails() { detailsBox_->ShowDetails(session_.Failure(), session_.Context()); }

void TFMain::StartPass(bool fullCheck) {
  if (session_.PassRunning()) return;
  Label3.SetText("");
  Label4.SetText("");
  download_ = TTransferProgress();
  // The pass's last touch of this window: a message posted after it has freed itself.
  const HWND window = Handle();
  session_.StartPass(*this, fullCheck, [window] { PostMessageW(window, kPassEnded, 0, 0); });
  ShowDetailsLink();
}

void TFMain::PassEnded() {
  RunShowingErrors(Handle(), [this] { session_.PassEnded(); });
  ShowDetailsLink();
}

void TFMain::Close() {
  if (session_.PassRunning()) {
    session_.CancelPass();
    // The pass's window calls go on being served while it winds down; a
    // request to quit meanwhile is kept for the program's own loop.
    std::optional<WPARAM> quit;
    while (session_.PassRunning()) {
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
  DestroyWindow(Handle());
}

void TFMain::ProcessMessage(MSG& message) {
  if (WebBrowser1.PreTranslate(message) || detailsBox_->PreTranslate(message)) return;
  if (optionsDialog_ && optionsDialog_->PreTranslate(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void TFMain::ShowStatus(const std::string& text) {
  Label3.SetText(text);
}

void TFMain::SetGaugeMax(TGauge gauge, std::int32_t maximum) {
  (gauge == TGauge::File ? Gauge1 : Gauge2).SetMaxValue(maximum);
}

void TFMain::HideButtons() {
  ImgBtn1.SetVisible(false);
  ImgBtn2.SetVisible(false);
}

void TFMain::ShowButtons() {
  ImgBtn1.SetVisible(true);
  ImgBtn2.SetVisible(true);
  KillTimer(Handle(), kDownloadTimer);
  if (download_.BytesDone() > 0) Label4.SetText(download_.Summary());
}

void TFMain::SetDownloadTotal(std::int64_t bytes) {
  download_.Start(bytes, TTransferProgress::Clock::now());
  // Redraws the download figures while none come, so a stall shows.
  SetTimer(Handle(), kDownloadTimer, 1000, nullptr);
  ShowDownload();
}

void TFMain::SetDownloadedBytes(std::int64_t bytes) {
  download_.Update(bytes, TTransferProgress::Clock::now());
  ShowDownload();
}

void TFMain::ShowDownload() { Label4.SetText(download_.Line(TTransferProgress::Clock::now())); }

LRESULT TFMain::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  if (calls_.Run(message, lParam)) return 0;
  switch (message) {
    case kPassEnded:
      PassEnded();
      return 0;
    case WM_TIMER:
      if (wParam == kStartTimer) RunShowingErrors(Handle(), [this] { Timer1Timer(); });
      if (wParam == kDownloadTimer) ShowDownload();
      WebBrowser1.Timer(wParam);
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return TSkinWindow::Message(message, wParam, lParam);
  }
}

}  // namespace orv::win
