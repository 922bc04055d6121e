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
#include "ui/qt/FailureDetailsBox.h"
#include "ui/qt/Frm2.h"

namespace orv::test {
namespace {

struct TShownText {
  QWidget* widget;
  QString text;
};

template <class Widget>
void Collect(QWidget& window, std::vector<TShownText>& texts) {
  for (Widget* widget : window.findChildren<Widget*>())
    if (widget->isVisibleTo(&window)) texts.push_back({widget, widget->text()});
}

void ExpectTextsFit(QWidget& window, const std::string& language) {
  std::vector<TShownText> texts;
  Collect<QLabel>(window, texts);
  Collect<QCheckBox>(window, texts);
  Collect<QToolButton>(window, texts);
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
  for (QComboBox* box : window.findChildren<QComboBox*>())
    if (box->isVisibleTo(&window)) controls.push_back(box);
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
    SetTextLanguage(language.code);
    QWidget main;
    TForm1 options(main, TLauncherSettings::FromBuild());
    ExpectTextsFit(options, language.code);
    // The tightest layout: the release channel row shown too.
    options.ShowChannels({{"live", "Live", ""}, {"beta", "Public test realm", "channels/beta"}});
    ExpectTextsFit(options, language.code + " with channels");
    TFailureDetailsBox details(&main);
    ExpectTextsFit(details, language.code);
  }
  SetTextLanguage("en");
}

}  // namespace
}  // namespace orv::test
