// Every text of the Windows windows fits its place in every language of the
// catalogue, measured through GDI with the fonts the windows draw in (and
// the fonts Windows links to them for other scripts): the labels, the text
// buttons, the check boxes and the picture buttons' captions. A text too
// wide is shortened to a start of it and an ellipsis; in English none is.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WinTestSupport.h"
#include "fixtures/CurrentFolder.h"
#include "fixtures/TempDir.h"
#include "i18n/Catalogue.h"
#include "i18n/Texts.h"
#include "support/platform/win/WideText.h"
#include "ui/behaviour/MainWindowLayout.h"
#include "ui/win/FailureDetailsBox.h"
#include "ui/win/Frm2.h"
#include "ui/win/ImgBtn.h"
#include "ui/win/Label.h"
#include "ui/win/LayoutControls.h"
#include "ui/win/UnitMain.h"

namespace orv::test {
namespace {

// One text as a window shows it, and the room it has.
struct TShownText {
  std::string what;
  std::wstring full;
  std::wstring shown;
  HFONT font;
  SIZE room;
};

SIZE Measure(HFONT font, const std::wstring& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

SIZE ClientSize(HWND window) {
  RECT area;
  GetClientRect(window, &area);
  return {area.right, area.bottom};
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

BOOL CALLBACK CollectOne(HWND child, LPARAM into) {
  auto& texts = *reinterpret_cast<std::vector<TShownText>*>(into);
  if (win::TControl* control = win::TControl::Of(child)) {
    if (auto* button = dynamic_cast<win::TImgBtn*>(control)) {
      if (button->ShownCaption().empty()) return TRUE;
      const TButtonCaption& caption = button->Caption();
      texts.push_back({caption.text.english, platform::Widen(caption.text.Shown()),
                       platform::Widen(button->ShownCaption()), win::CaptionFont(caption.pixels),
                       {caption.place.width, caption.place.height}});
    } else if (auto* label = dynamic_cast<win::TLabel*>(control)) {
      texts.push_back({label->Text(), platform::Widen(label->Text()), platform::Widen(label->ShownText()),
                       label->Font(), ClientSize(child)});
    }
    return TRUE;
  }
  wchar_t kind[16] = {};
  GetClassNameW(child, kind, 16);
  if (lstrcmpiW(kind, L"Button") == 0) {
    const SIZE box = ClientSize(child);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
    // The system's check box shows its text as it is: what it shows must fit.
    const std::wstring text = WindowText(child);
    texts.push_back({platform::Narrow(text), text, text, font, {box.cx - win::kCheckMarkRoom, box.cy}});
  }
  return TRUE;
}

std::vector<TShownText> Collect(HWND window) {
  std::vector<TShownText> texts;
  EnumChildWindows(window, &CollectOne, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

void ExpectTextsFit(HWND window, const std::string& language) {
  const std::vector<TShownText> texts = Collect(window);
  EXPECT_GE(texts.size(), 4u) << "the window's texts are found";
  for (const TShownText& text : texts) {
    if (text.full.empty()) continue;
    const std::string what = language + ": \"" + platform::Narrow(text.shown) + "\" (" + text.what + ")";
    const SIZE size = Measure(text.font, text.shown);
    EXPECT_LE(size.cx, text.room.cx) << what << " is cut off at the right";
    EXPECT_LE(size.cy, text.room.cy) << what << " is cut off at the bottom";
    if (language == "en") {
      EXPECT_EQ(text.shown, text.full) << what << " is shortened in English";
      EXPECT_NE(text.shown.back(), L'\u2026') << what << " is shortened in English";
    }
    if (text.shown == text.full) continue;
    EXPECT_EQ(text.shown.back(), L'\u2026') << what;
    EXPECT_GE(text.shown.size(), 3u) << what << " says too little to be read";
    EXPECT_EQ(text.full.rfind(text.shown.substr(0, text.shown.size() - 1), 0), 0u) << what;
  }
}

class WinTextFitTest : public ::testing::Test {
 protected:
  void TearDown() override { SetTextLanguage("en"); }
  // Never asked: the windows are measured before their first pass.
  static TLauncherSettings Settings() {
    TLauncherSettings settings = TLauncherSettings::FromBuild();
    settings.NewsUrl = "http://127.0.0.1:9/upd/news/index.html";
    settings.PatchUrls = {"http://127.0.0.1:9/upd/patch/"};
    return settings;
  }

  ComApartment com;
  CleanPlayerChoices choices{TLauncherSettings::FromBuild().ProductTitle};
  TempDir game;
  CurrentFolder inGame{game.path()};
  ErrorBoxCapture errors;
};

TEST_F(WinTextFitTest, EveryWindowsTextsFitInEveryLanguage) {
  const TLauncherSettings settings = Settings();
  for (const i18n::TLanguage& language : i18n::TCatalogue::Embedded().Languages()) {
    SetTextLanguage(language.code);
    {
      win::TFMain main(settings, std::chrono::milliseconds(1000));
      ExpectTextsFit(main.Handle(), language.code);
      // A status line far longer than its place, as a deep file's path makes
      // it, is shortened in every language.
      main.FrontEnd().ShowStatus(
          Tr("Checking {file}", {{"file", "data/maps/a-rather-long-folder/" + std::string(80, 'x')}}));
      const std::string status = main.StatusLabel().ShownText();
      EXPECT_TRUE(status.ends_with("\u2026")) << language.code << ": " << status;
      EXPECT_LE(Measure(main.StatusLabel().Font(), platform::Widen(status)).cx, mainlayout::kStatusLine.place.width)
          << language.code << ": " << status;
      win::TForm1 options(main.Handle(), settings);
      ExpectTextsFit(options.Handle(), language.code);
      win::TFailureDetailsBox details(main.Handle());
      ExpectTextsFit(details.Handle(), language.code);
    }
    // The news control ends its work through the thread's messages: they
    // are served before the next window, as the launcher's own loop would.
    PumpUntil([] { return false; }, 100);
  }
}

// Built for pictures that carry their own words, the window draws none over them.
TEST_F(WinTextFitTest, TheButtonsCaptionsFollowTheBuildSwitch) {
  TLauncherSettings settings = Settings();
  for (const bool captions : {true, false}) {
    settings.ButtonCaptions = captions;
    win::TFMain main(settings, std::chrono::milliseconds(1000));
    const char* expected[] = {"START", "Full Check", "Cancel", "", "", "Pause", "Resume"};
    for (int number = 1; number <= 7; ++number)
      EXPECT_EQ(main.Button(number).ShownCaption(), captions ? expected[number - 1] : "")
          << "ImgBtn" << number << (captions ? " with captions" : " without");
  }
}

}  // namespace
}  // namespace orv::test
