/*
 * Runs the launcher's main window, which builds the skinned gauges, status labels, picture buttons
 * and news area at fixed positions. A one-second timer's first tick loads the news and begins an
 * update pass. The update work lives in session_, and this window is its surface: Synchronize and
 * Post run calls on the GUI thread, and the status, gauge and download methods draw what the pass
 * reports. When a pass ends, PassEnded is queued back to the GUI thread. Closing the window
 * cancels a running pass and waits for it to end.
 */
#include "ui/UnitMain.h"

#include <QtCore/QEventLoop>
#include <QtCore/QMetaObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>

#include <utility>

#include "ui/BarGauge.h"
#include "ui/DesktopShortcut.h"
#include "ui/ErrorBox.h"
#include "ui/FailureDetailsBox.h"
#include "ui/GuiThreadCall.h"
#include "ui/ImgBtn.h"
#include "ui/NewsView.h"

namespace orv {

namespace {

const QColor kCaptionColor(133, 157, 179);
const QColor kStatusColor(94, 127, 143);

QPixmap Picture(const QString& path) { return QPixmap(":/" + path); }

// The frame strips start hidden and appear with the panel once the news view reports an area.
QLabel* FrameStrip(QWidget* parent, const char* name, const char* picture, const QRect& place) {
  auto* strip = new QLabel(parent);
  strip->setObjectName(name);
  strip->setPixmap(Picture(picture));
  strip->setGeometry(place);
  strip->hide();
  return strip;
}

void CentreOnScreen(QWidget& window) {
  // Without a primary screen, the window stays where it is. For example, an available area centred
  // at (960,520) and an 800x600 window, whose rect centre is (399,299), give a position of
  // (561,221).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace

TFMain::TFMain(TLauncherSettings settings)
    : TSkinForm(":/skins/main.png"), session_(std::move(settings)) {
  setObjectName("FMain");
  // Later rows of the layout lie above earlier ones.
  CreateGauges();
  CreateLabels();
  CreateButtons();
  CreateNewsArea();
  // As a child of the main window, the details box is destroyed with it.
  detailsBox_ = new TFailureDetailsBox(this);
  Timer1.setInterval(1000);
  // Timer1Timer stops the timer first, so this tick runs only once per start.
  connect(&Timer1, &QTimer::timeout, this, [this] { RunShowingErrors(this, [this] { Timer1Timer(); }); });
  downloadTimer_.setInterval(1000);
  // The download line depends on the current time, so it is redrawn every second even when no new
  // bytes arrive.
  connect(&downloadTimer_, &QTimer::timeout, this, [this] { ShowDownload(); });
  // Loading the settings and making the shortcut happen before the window shows; a failure is
  // reported and the window still opens.
  RunShowingErrors(this, [this] { FormCreate(); });
  CentreOnScreen(*this);
  show();
  // Started only after show, so the first pass begins with the window on screen.
  Timer1.start();
}

TFMain::~TFMain() = default;

void TFMain::CreateGauges() {
  Gauge1 = new TBarGauge(QColor(62, 91, 150), Qt::black, this);
  Gauge1->setObjectName("Gauge1");
  Gauge1->setGeometry(127, 531, 430, 5);
  Gauge2 = new TBarGauge(QColor(142, 65, 73), Qt::black, this);
  Gauge2->setObjectName("Gauge2");
  Gauge2->setGeometry(127, 546, 430, 5);
}

void TFMain::CreateLabels() {
  CreateLabel("Label1", "File Download", QRect(42, 526, 67, 13), kCaptionColor)->adjustSize();
  CreateLabel("Label2", "Total Progress", QRect(41, 540, 68, 13), kCaptionColor)->adjustSize();
  Label3 = CreateLabel("Label3", "Loading...", QRect(128, 512, 429, 13), kStatusColor);
  Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label4 = CreateLabel("Label4", "", QRect(128, 556, 429, 13), kStatusColor);
  Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // A rich text link whose clicks reach linkActivated. It is coloured inline to match the
  // captions.
  const QString link = "<a href=\"details\" style=\"color: " + kCaptionColor.name() + "\">Details</a>";
  // The link has zero width until adjustSize fits it to its text; ShowDetailsLink places it.
  detailsLink_ = CreateLabel("DetailsLink", link, QRect(0, 512, 0, 13), kCaptionColor);
  detailsLink_->adjustSize();
  detailsLink_->hide();
  connect(detailsLink_, &QLabel::linkActivated, this,
          [this] { RunShowingErrors(this, [this] { ShowFailureDetails(); }); });
}

QLabel* TFMain::CreateLabel(const char* name, const QString& text, const QRect& place, const QColor& color) {
  auto* label = new QLabel(text, this);
  label->setObjectName(name);
  label->setGeometry(place);
  QPalette colors = label->palette();
  colors.setColor(QPalette::WindowText, color);
  label->setPalette(colors);
  return label;
}

void TFMain::CreateButtons() {
  ImgBtn1 = CreateButton("ImgBtn1", "start", QRect(686, 485, 96, 99), &TFMain::ImgBtn1Click);
  ImgBtn2 = CreateButton("ImgBtn2", "fullcheck", QRect(575, 506, 101, 27), &TFMain::ImgBtn2Click);
  CreateButton("ImgBtn3", "cancel", QRect(575, 535, 101, 27), &TFMain::ImgBtn3Click);
  CreateButton("ImgBtn4", "close", QRect(768, 15, 20, 20), &TFMain::ImgBtn4Click);
  CreateButton("ImgBtn5", "options", QRect(744, 15, 20, 20), &TFMain::ImgBtn5Click);
}

TImgBtn* TFMain::CreateButton(const char* name, const char* pictures, const QRect& place,
                              void (TFMain::*handler)()) {
  auto* button = new TImgBtn(this);
  button->setObjectName(name);
  button->setGeometry(place);
  const QString stem = QString("buttons/") + pictures;
  button->SetPic(Picture(stem + "_normal.png"));
  button->SetPicUp(Picture(stem + "_hover.png"));
  button->SetPicDown(Picture(stem + "_pressed.png"));
  // Every picture button runs its handler inside RunShowingErrors.
  button->OnClick = [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
  return button;
}

void TFMain::CreateNewsArea() {
  Image2 = FrameStrip(this, "Image2", "skins/news_left.png", QRect(7, 36, 6, 444));
  Image3 = FrameStrip(this, "Image3", "skins/news_top.png", QRect(13, 36, 779, 7));
  Image4 = FrameStrip(this, "Image4", "skins/news_right.png", QRect(784, 43, 8, 444));
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(12, 42, 774, 439);
  Panel1->hide();
  // Two pixels larger than the panel on every side: the view's own edge is cut off.
  WebBrowser1 = new TNewsView(session_.Settings().NewsUrl, Panel1);
  WebBrowser1->setObjectName("WebBrowser1");
  WebBrowser1->setGeometry(-2, -2, 778, 443);
  WebBrowser1->setFocusPolicy(Qt::ClickFocus);
  // The view reports which area to show, and ShowNewsArea applies it.
  WebBrowser1->OnNewsArea = [this](NewsArea area) { ShowNewsArea(area); };
  // The notice takes exactly the panel's place.
  newsUnavailable_ = CreateLabel("NewsUnavailable", kNewsUnavailableText, Panel1->geometry(), kCaptionColor);
  newsUnavailable_->setAlignment(Qt::AlignCenter);
  newsUnavailable_->hide();
}

void TFMain::FormCreate() {
  // Error boxes from now on are titled with the product title instead of the name set at start-up.
  QGuiApplication::setApplicationDisplayName(QString::fromStdString(session_.Settings().ProductTitle));
  session_.FormCreate();
  CreateDesktopShortcut(session_.Settings().ShortcutName, "Play Orvane");
}

void TFMain::Timer1Timer() {
  Timer1.stop();
  WebBrowser1->LoadNews();
  StartPass(false);
}

void TFMain::ImgBtn1Click() {
  // If starting the game throws, close is skipped and the launcher stays open with the error
  // shown.
  session_.StartGame();
  close();
}

void TFMain::ImgBtn2Click() { StartPass(true); }

void TFMain::ImgBtn3Click() { close(); }

void TFMain::ImgBtn4Click() { close(); }

void TFMain::ImgBtn5Click() {
  // With no dialog attached, the button does nothing.
  if (!optionsDialog_) return;
  // The dialog's hideEvent enables the window again.
  setEnabled(false);
  optionsDialog_->show();
}

void TFMain::WebBrowser1NavigateComplete2() {
  Panel1->show();
  Image2->show();
  Image3->show();
  Image4->show();
}

void TFMain::ShowNewsArea(NewsArea area) {
  // Any reported area first shows the panel and its frame; the lines below then keep only the
  // panel or only the notice.
  WebBrowser1NavigateComplete2();
  // The engine's own error page never shows: the skin's notice covers the area instead.
  Panel1->setVisible(area == NewsArea::Page);
  newsUnavailable_->setVisible(area == NewsArea::Unavailable);
}

void TFMain::ShowDetailsLink() {
  detailsLink_->setVisible(session_.Failure().Offered());
  // Just after the status text, which is centred on the status line.
  const int textEnd = Label3->x() + (Label3->width() + Label3->fontMetrics().horizontalAdvance(Label3->text())) / 2;
  detailsLink_->move(textEnd + 6, Label3->y());
}

void TFMain::ShowFailureDetails() { detailsBox_->ShowDetails(session_.Failure(), session_.Context()); }

void TFMain::ReportFailure(const std::string& cause) { session_.ReportFailure(cause); }

void TFMain::StartPass(bool fullCheck) {
  // One pass at a time: a click or tick while a pass runs does nothing.
  if (session_.PassRunning()) return;
  Label3->clear();
  Label4->clear();
  // Fresh progress, so the download line does not carry over the bytes of the last pass.
  download_ = TTransferProgress();
  // The pass's last touch of this window: a call queued after it has freed itself.
  session_.StartPass(*this, fullCheck, [this] {
    QMetaObject::invokeMethod(this, [this] { PassEnded(); }, Qt::QueuedConnection);
  });
  ShowDetailsLink();
}

void TFMain::PassEnded() {
  // A failure in the session's wrap-up is shown, and the link is updated either way.
  RunShowingErrors(this, [this] { session_.PassEnded(); });
  ShowDetailsLink();
}

void TFMain::closeEvent(QCloseEvent* event) {
  if (session_.PassRunning()) {
    session_.CancelPass();
    // The pass's window calls go on being served while it winds down.
    QEventLoop waiting;
    // Polls every 10 ms; the nested loop quits on the first poll that finds no pass running.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &waiting, [this, &waiting] {
      if (!session_.PassRunning()) waiting.quit();
    });
    poll.start(10);
    waiting.exec();
  }
  detailsBox_->close();
  TSkinForm::closeEvent(event);
}

void TFMain::UpdateRevision(std::int32_t Revision) { session_.UpdateRevision(Revision); }

void TFMain::Synchronize(const std::function<void()>& call) {
  // Blocks until the call has run on the GUI thread, and rethrows the call's own exception before
  // any posted one.
  CallOnObjectThread(*this, call);
  // Every call posted before this one has run by now.
  if (std::exception_ptr error = std::exchange(postedError_, nullptr)) std::rethrow_exception(error);
}

// Returns without waiting; a failure waits in postedError_ for Synchronize.
void TFMain::Post(std::function<void()> call) { PostToObjectThread(*this, std::move(call), postedError_); }

void TFMain::ShowStatus(const std::string& text) { Label3->setText(QString::fromStdString(text)); }

// File selects Gauge1, the upper bar; any other value selects Gauge2.
void TFMain::SetGaugeMax(TGauge gauge, std::int32_t maximum) {
  (gauge == TGauge::File ? Gauge1 : Gauge2)->SetMaxValue(maximum);
}

void TFMain::SetFileProgress(std::int32_t position) { Gauge1->SetProgress(position); }

void TFMain::SetTotalProgress(std::int32_t position) { Gauge2->SetProgress(position); }

void TFMain::HideButtons() {
  ImgBtn1->hide();
  ImgBtn2->hide();
}

void TFMain::ShowButtons() {
  ImgBtn1->show();
  ImgBtn2->show();
  // Showing the buttons ends the download display: the line stops refreshing and, if any bytes
  // came down, becomes the summary.
  downloadTimer_.stop();
  if (download_.BytesDone() > 0) Label4->setText(QString::fromStdString(download_.Summary()));
}

void TFMain::SetDownloadTotal(std::int64_t bytes) {
  // Start stamps the clock so that later lines measure from this moment; the timer then redraws
  // the line every second.
  download_.Start(bytes, TTransferProgress::Clock::now());
  downloadTimer_.start();
  ShowDownload();
}

void TFMain::SetDownloadedBytes(std::int64_t bytes) {
  download_.Update(bytes, TTransferProgress::Clock::now());
  ShowDownload();
}

// Recomputed from the current time on each call, whether it comes from an update or from the
// timer.
void TFMain::ShowDownload() { Label4->setText(QString::fromStdString(download_.Line(TTransferProgress::Clock::now()))); }

}  // namespace orv
