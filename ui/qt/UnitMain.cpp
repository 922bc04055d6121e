/*
 * Builds the main window from the main layout table and binds each picture button to a handler run
 * under RunShowingErrors. It also carries the model's requests for texts, gauges, buttons and the
 * details link to the widgets. Construction runs FormCreate, centres and shows the window, then
 * starts a one-second timer. The timer's first tick loads the news, starts the first pass and
 * stops the timer. The model reaches back through WakeForCalls and QueuePassEnded, which queue its
 * work on this window's event loop.
 */
#include "ui/qt/UnitMain.h"

#include <QtCore/QEventLoop>
#include <QtCore/QMetaObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <utility>

#include "ui/behaviour/MainWindowLayout.h"
#include "ui/qt/BarGauge.h"
#include "ui/qt/DesktopShortcut.h"
#include "ui/qt/ErrorBox.h"
#include "ui/qt/FailureDetailsBox.h"
#include "ui/qt/Frm2.h"
#include "ui/qt/ImgBtn.h"
#include "ui/qt/LayoutWidgets.h"
#include "ui/qt/NewsView.h"

namespace orv {

namespace {

using namespace mainlayout;

void CentreOnScreen(QWidget& window) {
  // Without a primary screen the window keeps its position.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
}

TBarGauge* MakeGauge(QWidget* parent, const TGaugeLook& look) {
  auto* gauge = new TBarGauge(Colour(look.bar), Colour(look.background), parent);
  gauge->setObjectName(look.name);
  gauge->setGeometry(Rect(look.place));
  return gauge;
}

}  // namespace

// model_ is built before the body runs, because CreateControls and CreateNewsArea read its
// settings.
TFMain::TFMain(TLauncherSettings settings) : TSkinForm(":/skins/main.png"), model_(*this, std::move(settings)) {
  setObjectName("FMain");
  CreateControls();
  CreateNewsArea();
  detailsBox_ = new TFailureDetailsBox(this);
  Timer1.setInterval(1000);
  connect(&Timer1, &QTimer::timeout, this, [this] { RunShowingErrors(this, [this] { Timer1Timer(); }); });
  downloadTimer_.setInterval(1000);
  connect(&downloadTimer_, &QTimer::timeout, this, [this] { model_.DownloadTick(); });
  // FormCreate runs once every control exists and before the window is shown.
  RunShowingErrors(this, [this] { FormCreate(); });
  CentreOnScreen(*this);
  show();
  // The first tick comes a second after showing; Timer1Timer stops the timer, so it fires only
  // once.
  Timer1.start();
}

TFMain::~TFMain() = default;

// In the table's order: later rows lie above earlier ones.
void TFMain::CreateControls() {
  Gauge1 = MakeGauge(this, kFileGauge);
  Gauge2 = MakeGauge(this, kTotalGauge);
  for (const TCaption& caption : kGaugeCaptions) {
    QLabel* label = MakeCaption(this, caption);
    label->adjustSize();
    // Each gauge caption is cut to end at kGaugeCaptionsEnd, then elided. With a left of 20 and an
    // end of 200, it is at most 180 pixels wide.
    label->resize(std::min(label->width(), kGaugeCaptionsEnd - caption.place.left), label->height());
    ElideToFit(*label);
  }
  Label3 = MakeCaption(this, kStatusLine);
  Label4 = MakeCaption(this, kDownloadLine);
  // The link is the window's own text, so it may be a rich one.
  detailsLink_ = MakeCaption(this, kDetailsLink);
  detailsLink_->setTextFormat(Qt::RichText);
  // The catalogue text is HTML-escaped, so only the link markup built here is read as markup.
  detailsLink_->setText(QString("<a href=\"details\" style=\"color: %1\">%2</a>")
                            .arg(Colour(kDetailsLink.colour).name(), Shown(kDetailsLink.text).toHtmlEscaped()));
  detailsLink_->adjustSize();
  detailsLink_->hide();
  connect(detailsLink_, &QLabel::linkActivated, this,
          [this] { RunShowingErrors(this, [this] { ShowFailureDetails(); }); });
  const bool captions = model_.Session().Settings().ButtonCaptions;
  ImgBtn1 = MakePictureButton(this, kStartButton, captions);
  ImgBtn2 = MakePictureButton(this, kFullCheckButton, captions);
  Bind(*ImgBtn1, &TFMain::ImgBtn1Click);
  Bind(*ImgBtn2, &TFMain::ImgBtn2Click);
  // The cancel, close and options buttons are kept only as children; close and options never draw
  // captions.
  Bind(*MakePictureButton(this, kCancelButton, captions), &TFMain::ImgBtn3Click);
  Bind(*MakePictureButton(this, kCloseButton), &TFMain::ImgBtn4Click);
  Bind(*MakePictureButton(this, kOptionsButton), &TFMain::ImgBtn5Click);
  ImgBtn6 = MakePictureButton(this, kPauseButton, captions);
  ImgBtn7 = MakePictureButton(this, kResumeButton, captions);
  // Pause and resume share one handler; ShowPauseButton shows at most one of them.
  for (TImgBtn* button : {ImgBtn6, ImgBtn7}) {
    Bind(*button, &TFMain::ImgBtn6Click);
    button->hide();
  }
}

void TFMain::Bind(TImgBtn& button, void (TFMain::*handler)()) {
  button.OnClick = [this, handler] { RunShowingErrors(this, [this, handler] { (this->*handler)(); }); };
}

void TFMain::CreateNewsArea() {
  for (std::size_t strip = 0; strip < std::size(kNewsFrame); ++strip)
    newsFrame_[strip] = MakeStrip(this, kNewsFrame[strip]);
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(Rect(kNewsPanel));
  Panel1->hide();
  WebBrowser1 = new TNewsView(model_.Session().Settings().NewsUrl, Panel1);
  WebBrowser1->setObjectName("WebBrowser1");
  WebBrowser1->setGeometry(Rect(kNewsView));
  WebBrowser1->setFocusPolicy(Qt::ClickFocus);
  WebBrowser1->OnNewsArea = [this](NewsArea area) { ShowNewsArea(area); };
  // The notice is a child of the window, not of Panel1, so it can show while Panel1 is hidden.
  newsUnavailable_ = MakeCaption(this, kNewsNotice);
  newsUnavailable_->hide();
}

void TFMain::FormCreate() {
  const TLauncherSettings& settings = model_.Session().Settings();
  QGuiApplication::setApplicationDisplayName(QString::fromStdString(settings.ProductTitle));
  model_.Session().FormCreate();
  CreateDesktopShortcut(settings.ShortcutName, "Play Orvane");
}

void TFMain::Timer1Timer() {
  Timer1.stop();
  WebBrowser1->LoadNews();
  model_.StartPass(false);
}

void TFMain::ImgBtn1Click() {
  model_.Session().StartGame();
  close();
}

void TFMain::ImgBtn5Click() {
  // With no dialog attached, the button does nothing.
  if (!optionsDialog_) return;
  optionsDialog_->ShowChannels(model_.Session().OfferedChannels());
  // The window is disabled before the dialog shows; the dialog enables it again when it hides.
  setEnabled(false);
  optionsDialog_->show();
}

void TFMain::ShowNewsArea(NewsArea area) {
  // The frame strips are shown on the first report and stay shown.
  for (QWidget* strip : newsFrame_) strip->show();
  // The engine's own error page never shows: the skin's notice covers the area instead.
  Panel1->setVisible(area == NewsArea::Page);
  newsUnavailable_->setVisible(area == NewsArea::Unavailable);
}

void TFMain::ShowFailureDetails() {
  detailsBox_->ShowDetails(model_.Session().Failure(), model_.Session().Context());
}

void TFMain::PassEnded() { RunShowingErrors(this, [this] { model_.PassEnded(); }); }

void TFMain::closeEvent(QCloseEvent* event) {
  // The model is told before the details box and the window close.
  model_.Closing();
  detailsBox_->close();
  TSkinForm::closeEvent(event);
}

void TFMain::SetStatusText(const std::string& text) {
  Label3->setText(QString::fromStdString(text));
  ElideToFit(*Label3);
}

void TFMain::SetDownloadText(const std::string& text) {
  Label4->setText(QString::fromStdString(text));
  ElideToFit(*Label4);
}

TBarGauge* TFMain::Gauge(TGauge gauge) const { return gauge == TGauge::File ? Gauge1 : Gauge2; }

void TFMain::SetGaugeMax(TGauge gauge, std::int32_t maximum) { Gauge(gauge)->SetMaxValue(maximum); }

void TFMain::SetGaugeProgress(TGauge gauge, std::int32_t position) { Gauge(gauge)->SetProgress(position); }

void TFMain::ShowPassButtons(bool shown) {
  ImgBtn1->setVisible(shown);
  ImgBtn2->setVisible(shown);
}

void TFMain::ShowPauseButton(TPauseButton shown) {
  ImgBtn6->setVisible(shown == TPauseButton::Pause);
  ImgBtn7->setVisible(shown == TPauseButton::Resume);
}

void TFMain::ShowDetailsLink(bool shown) {
  detailsLink_->setVisible(shown);
  // Just after the status text, which is centred on the status line.
  const int textEnd = Label3->x() + (Label3->width() + Label3->fontMetrics().horizontalAdvance(Label3->text())) / 2;
  detailsLink_->move(textEnd + kDetailsGap, Label3->y());
}

bool TFMain::WakeForCalls() {
  // Returns whether the call could be queued; model_.RunPassCalls then runs later on this window's
  // event loop.
  return QMetaObject::invokeMethod(this, [this] { model_.RunPassCalls(); }, Qt::QueuedConnection);
}

void TFMain::QueuePassEnded() {
  QMetaObject::invokeMethod(this, [this] { PassEnded(); }, Qt::QueuedConnection);
}

// Runs a nested event loop that checks running every 10 ms and ends once it is false, so events
// and queued calls are served in the meantime. Even when running is already false, it waits for
// the first check.
void TFMain::ServeEventsWhile(const std::function<bool()>& running) {
  QEventLoop waiting;
  QTimer poll;
  connect(&poll, &QTimer::timeout, &waiting, [&running, &waiting] {
    if (!running()) waiting.quit();
  });
  poll.start(10);
  waiting.exec();
}

}  // namespace orv
