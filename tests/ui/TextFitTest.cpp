// Every text of the options dialog and the failure details box fits its
// place in every language of the catalogue, measured with the real fonts:
// shortened with an ellipsis where it must be, never over another control
// or off the panel, and in English never shortened at all; with and
// without the release channel row.
#include <gtest/gtest.h>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "i18n/Catalogue.h"
#include "i18n/Texts.h"
#include "ui/behaviour/DialogLayout.h"
#include "ui/behaviour/LauncherSettings.h"
#include "ui/behaviour/MainWindowLayout.h"
#include "ui/qt/FailureDetailsBox.h"
#include "ui/qt/Frm2.h"
#include "ui/qt/ImgBtn.h"
#include "ui/qt/LauncherResources.h"
#include "ui/qt/LayoutWidgets.h"

namespace orv::test {
namespace {

// One visible text control together with the text it showed at the moment it was collected.
struct TShownText {
  QWidget* widget;
  QString text;
};

template <class Widget>
void Collect(QWidget& window, std::vector<TShownText>& texts) {
  // isVisibleTo asks whether the widget would be visible once the window is shown, so the check
  // also works on windows that are never put on screen.
  for (Widget* widget : window.findChildren<Widget*>())
    if (widget->isVisibleTo(&window)) texts.push_back({widget, widget->text()});
}

// Checks each non-empty collected text: its size hint fits its width, its geometry lies inside the
// window narrowed by kPanelMargin at left and right, and in English it does not end with an
// ellipsis; after that, no two visible controls may overlap.
void ExpectTextsFit(QWidget& window, const std::string& language) {
  std::vector<TShownText> texts;
  Collect<QLabel>(window, texts);
  Collect<QCheckBox>(window, texts);
  Collect<QToolButton>(window, texts);
  // The panel is narrowed only horizontally, so a control may reach the top or bottom edge of the
  // window.
  const QRect panel = window.rect().adjusted(dialoglayout::kPanelMargin, 0, -dialoglayout::kPanelMargin, 0);
  std::vector<QWidget*> controls;
  for (const TShownText& shown : texts) {
    if (shown.text.isEmpty()) continue;
    const std::string what = language + ": \"" + shown.text.toStdString() + "\"";
    EXPECT_LE(shown.widget->sizeHint().width(), shown.widget->width()) << what << " is cut off";
    EXPECT_TRUE(panel.contains(shown.widget->geometry())) << what << " leaves the panel";
    if (language == "en") {
      EXPECT_FALSE(shown.text.endsWith(QChar(0x2026))) << what << " is shortened in English, in "
                                                       << shown.widget->width() << " pixels";
    }
    controls.push_back(shown.widget);
  }
  // Combo boxes take part only in the overlap check, because their texts are not collected above.
  for (QComboBox* box : window.findChildren<QComboBox*>())
    if (box->isVisibleTo(&window)) controls.push_back(box);
  // Each pair is checked once: 5 controls give 10 checks.
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
          << language << ": " << controls[i]->objectName().toStdString() << " \""
          << controls[i]->property("text").toString().toStdString() << "\" lies over "
          << controls[j]->objectName().toStdString() << " \""
          << controls[j]->property("text").toString().toStdString() << "\"";
}

TEST(TextFitTest, TheDialogsTextsFitInEveryLanguage) {
  for (const i18n::TLanguage& language : i18n::TCatalogue::Embedded().Languages()) {
    // The language is set before the dialogs are built so that they are created with its texts;
    // English is set again at the end so later tests see English.
    SetTextLanguage(language.code);
    QWidget main;
    TForm1 options(main, TLauncherSettings::FromBuild());
    ExpectTextsFit(options, language.code);
    // The tightest layout: the release channel row shown too.
    options.ShowChannels({{"live", "Live", ""}, {"beta", "Public test realm", "channels/beta"}});
    // The same dialog is checked again after ShowChannels, with a suffix on the label so that
    // failures name which layout broke.
    ExpectTextsFit(options, language.code + " with channels");
    TFailureDetailsBox details(&main);
    ExpectTextsFit(details, language.code);
  }
  SetTextLanguage("en");
}

TEST(TextFitTest, TheButtonsCaptionsFitInEveryLanguage) {
  UseLauncherResources();
  for (const i18n::TLanguage& language : i18n::TCatalogue::Embedded().Languages()) {
    SetTextLanguage(language.code);
    QWidget main;
    for (const TPictureButton& look : mainlayout::kButtons) {
      // A button whose English caption is empty has no words to fit and is skipped.
      if (*look.caption.text.english == '\0') continue;
      const TImgBtn* button = MakePictureButton(&main, look, true);
      const QString full = Shown(look.caption.text);
      const QString shown = button->ShownCaption();
      const std::string what = language.code + ": " + look.name + " \"" + shown.toStdString() + "\"";
      const QFontMetrics metrics(button->Caption().font);
      const QRect place = Rect(look.caption.place);
      EXPECT_LE(metrics.horizontalAdvance(shown), place.width()) << what << " is cut off";
      EXPECT_LE(metrics.height(), place.height()) << what << " is cut off at the top or bottom";
      // The caption's place must stay inside the button even after it is shifted down by
      // kPressedCaptionDrop.
      EXPECT_TRUE(button->rect().contains(place.translated(0, kPressedCaptionDrop))) << what << " leaves the button";
      if (language.code == "en") {
        EXPECT_EQ(shown, full) << what << " is shortened in English";
      }
      // An unshortened caption needs no more checks. A shortened one must end in the ellipsis,
      // keep at least three characters, and the part before the ellipsis must start the full
      // caption, as "Full Ch…" does for "Full Check".
      if (shown == full) continue;
      // Shortened: a start of the words, then the ellipsis.
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << what;
      EXPECT_GE(shown.size(), 3) << what << " says too little to be read";
      // chopped(1) removes the trailing ellipsis before the comparison with the full caption.
      EXPECT_TRUE(full.startsWith(shown.chopped(1))) << what;
    }
  }
  SetTextLanguage("en");
}

// The caption is drawn over the text-free picture, inside its place only;
// with captions off (an operator's pictures that carry their own words)
// the button shows its picture and nothing else.
TEST(TextFitTest, TheCaptionIsDrawnOverThePictureOnlyWhenAsked) {
  UseLauncherResources();
  QWidget main;
  const TPictureButton& look = mainlayout::kFullCheckButton;
  // Both buttons share one look and differ only in the caption flag, so their grabbed images can
  // be compared pixel by pixel.
  TImgBtn* plain = MakePictureButton(&main, look, false);
  TImgBtn* captioned = MakePictureButton(&main, look, true);
  EXPECT_TRUE(plain->ShownCaption().isEmpty());
  EXPECT_EQ(captioned->ShownCaption(), "Full Check");
  // Both images are converted to RGB32, so a difference in pixel format alone cannot make pixels
  // differ.
  const QImage picture = plain->Pic().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(plain->grab().toImage().convertToFormat(QImage::Format_RGB32), picture);
  const QImage drawn = captioned->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(drawn.size(), picture.size());
  const QRect place = Rect(look.caption.place);
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      if (drawn.pixel(x, y) != picture.pixel(x, y)) ++(place.contains(x, y) ? inside : outside);
  EXPECT_GT(inside, 40) << "the words are drawn";
  EXPECT_EQ(outside, 0) << "nothing is drawn beside the caption's place";
}

}  // namespace
}  // namespace orv::test
