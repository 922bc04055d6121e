// The skinned windows and picture buttons of the Windows launcher, through
// the messages Windows sends them.
#include <gtest/gtest.h>

#include "WinTestSupport.h"
#include "ui/win/ImgBtn.h"
#include "ui/win/SkinWindow.h"

namespace orv::test {
namespace {

using win::TSkinWindow;

class WinSkinWindowTest : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  ComApartment com;
};

// Every pixel of the window exists exactly where the skin's pixel is not of
// the key colour: the margin and any key-coloured hole are cut out.
TEST_P(WinSkinWindowTest, ShapedRegionKeepsExactlyTheSkinsNonKeyPixels) {
  TSkinWindow window(GetParam(), nullptr, L"Shaped");
  // GetWindowRgn copies into an existing region, so an empty one is made first; it returns ERROR
  // when the window has no region.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(window.Handle(), region), ERROR);
  const win::TPicture& skin = window.Skin();
  // The key colour is the top-left pixel's, with the byte above the low 24 bits masked off.
  const std::uint32_t key = skin.Pixels()[0] & 0xFFFFFF;
  int kept = 0;
  int cut = 0;
  for (int y = 0; y < skin.Height(); ++y) {
    for (int x = 0; x < skin.Width(); ++x) {
      // Pixels are stored row by row, so (x, y) is at index y * Width + x; the index is widened to
      // size_t before the multiplication.
      const bool keyColoured = (skin.Pixels()[static_cast<std::size_t>(y) * skin.Width() + x] & 0xFFFFFF) == key;
      const bool inWindow = PtInRegion(region, x, y) != FALSE;
      // Exactly one of the two holds for every pixel, and the test stops at the first pixel where
      // both or neither hold.
      ASSERT_NE(inWindow, keyColoured) << "pixel " << x << "," << y;
      (inWindow ? kept : cut)++;
    }
  }
  EXPECT_FALSE(PtInRegion(region, skin.Width(), 0)) << "nothing beyond the skin";
  DeleteObject(region);
  EXPECT_GT(kept, 0);
  // More than one cut pixel shows that more than the key pixel at (0,0) was cut.
  EXPECT_GT(cut, 1) << "the margin is cut, not only the key pixel";
}

INSTANTIATE_TEST_SUITE_P(Skins, WinSkinWindowTest, ::testing::Values(L"MAIN", L"DIALOG"));

class WinImgBtnTest : public ::testing::Test {
 protected:
  // Mouse messages carry client coordinates, with x in the low word and y in the high word.
  LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
  // SendMessageW runs the button's procedure before it returns, with no key flags in wParam.
  void Send(UINT message, LPARAM where) { SendMessageW(button.Handle(), message, 0, where); }

  ComApartment com;
  TSkinWindow window{L"MAIN", nullptr, L"Buttons"};
  win::TButtonPictures pictures{L"FULLCHECK"};
  win::TImgBtn button{window.Handle(), {575, 506, 676, 533}, window.Skin(), pictures.normal, pictures.hover,
                      pictures.pressed};
  int clicks = 0;
  std::vector<UINT> events;
};

TEST_F(WinImgBtnTest, HoverAndPressChangeThePictureAndOnlyAPressAndReleaseOnItClick) {
  button.OnClick = [this] { ++clicks; };
  button.OnMouseUp = [this](const win::TWMMouse& Msg) { events.push_back(Msg.Msg); };
  EXPECT_EQ(button.Shown(), ButtonPicture::Pic);
  Send(WM_MOUSEMOVE, At(10, 10));
  EXPECT_EQ(button.Shown(), ButtonPicture::PicUp);
  Send(WM_LBUTTONDOWN, At(10, 10));
  EXPECT_EQ(button.Shown(), ButtonPicture::PicDown);
  // After the press the button holds the capture, so the moves to (200,10) and back still reach it
  // and switch between Pic and PicDown.
  EXPECT_EQ(GetCapture(), button.Handle()) << "the moves off the button still come";
  Send(WM_MOUSEMOVE, At(200, 10));
  EXPECT_EQ(button.Shown(), ButtonPicture::Pic);
  Send(WM_MOUSEMOVE, At(10, 10));
  EXPECT_EQ(button.Shown(), ButtonPicture::PicDown);
  // A release on the button gives one click, the hover picture and one OnMouseUp call with
  // WM_LBUTTONUP.
  Send(WM_LBUTTONUP, At(10, 10));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button.Shown(), ButtonPicture::PicUp);
  EXPECT_EQ(events, std::vector<UINT>{WM_LBUTTONUP});

  // Released off the button: no click, and the normal picture stays.
  Send(WM_LBUTTONDOWN, At(10, 10));
  Send(WM_MOUSEMOVE, At(200, 10));
  Send(WM_LBUTTONUP, At(200, 10));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button.Shown(), ButtonPicture::Pic);

  // The second press of a double click neither presses nor clicks.
  Send(WM_MOUSEMOVE, At(10, 10));
  // WM_LBUTTONDBLCLK keeps the hover picture, and the release after it adds no click.
  Send(WM_LBUTTONDBLCLK, At(10, 10));
  EXPECT_EQ(button.Shown(), ButtonPicture::PicUp);
  Send(WM_LBUTTONUP, At(10, 10));
  EXPECT_EQ(clicks, 1);

  // BM_CLICK gives a click without any mouse message.
  SendMessageW(button.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 2);
}

TEST_F(WinImgBtnTest, WithoutSupportThePicturesStayAndTheClickStillComes) {
  // Without support the picture stays Pic throughout, OnMouseDown is never called, and the release
  // still clicks.
  button.Supported = false;
  button.OnClick = [this] { ++clicks; };
  button.OnMouseDown = [this](const win::TWMMouse& Msg) { events.push_back(Msg.Msg); };
  Send(WM_MOUSEMOVE, At(10, 10));
  Send(WM_LBUTTONDOWN, At(10, 10));
  EXPECT_EQ(button.Shown(), ButtonPicture::Pic);
  Send(WM_LBUTTONUP, At(10, 10));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace orv::test
