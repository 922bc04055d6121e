// The shaped window: which pixels its skin cuts away, and dragging it by its
// background.
#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "fixtures/TempDir.h"
#include "ui/qt/SkinForm.h"

namespace orv::test {
namespace {

const QColor kKey(31, 255, 8);
const QColor kPaint(20, 30, 40);

// A 6x4 skin: key at (0, 0) by definition, a key-coloured hole inside at
// (3, 2), and a key-coloured right column.
QImage SmallSkin() {
  QImage skin(6, 4, QImage::Format_RGB32);
  skin.fill(kPaint);
  skin.setPixelColor(0, 0, kKey);
  skin.setPixelColor(3, 2, kKey);
  for (int y = 0; y < 4; ++y) skin.setPixelColor(5, y, kKey);
  return skin;
}

TEST(SkinRegionTest, KeepsExactlyThePixelsThatAreNotOfTheKeyColour) {
  const QImage skin = SmallSkin();
  const QRegion region = SkinRegion(skin);
  for (int y = -1; y <= skin.height(); ++y) {
    for (int x = -1; x <= skin.width(); ++x) {
      const bool inSkin = skin.rect().contains(x, y);
      const bool expected = inSkin && skin.pixelColor(x, y) != kKey;
      EXPECT_EQ(region.contains(QPoint(x, y)), expected) << x << "," << y;
    }
  }
}

TEST(SkinRegionTest, KeyColourIsTakenFromTheTopLeftPixel) {
  // Here the key is the paint colour: only the formerly green pixels stay.
  QImage skin = SmallSkin();
  skin.setPixelColor(0, 0, kPaint);
  const QRegion region = SkinRegion(skin);
  EXPECT_FALSE(region.contains(QPoint(1, 1)));
  EXPECT_TRUE(region.contains(QPoint(3, 2)));
  EXPECT_TRUE(region.contains(QPoint(5, 0)));
}

class SkinFormDragTest : public ::testing::TestWithParam<Qt::MouseButton> {
 protected:
  void SetUp() override {
    QImage skin(200, 150, QImage::Format_RGB32);
    skin.fill(kPaint);
    skin.setPixelColor(0, 0, kKey);
    ASSERT_TRUE(skin.save(QString::fromStdString((folder / "skin.png").string())));
    form = std::make_unique<TSkinForm>(QString::fromStdString((folder / "skin.png").string()));
    label = new QLabel("caption", form.get());
    label->setGeometry(10, 100, 80, 20);
    form->move(300, 200);
    form->show();
  }

  void Send(QEvent::Type type, QPoint at) {
    const Qt::MouseButton button = GetParam();
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, form->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(form.get(), &event);
  }

  TempDir folder;
  std::unique_ptr<TSkinForm> form;
  QLabel* label = nullptr;
};

TEST_P(SkinFormDragTest, DraggingTheBackgroundMovesTheWindowWithThePointer) {
  EXPECT_EQ(form->size(), QSize(200, 150));
  Send(QEvent::MouseButtonPress, {20, 20});
  Send(QEvent::MouseMove, {50, 35});
  EXPECT_EQ(form->pos(), QPoint(330, 215));
  // The window followed, so the pointer is at the press point again.
  Send(QEvent::MouseMove, {20, 20});
  EXPECT_EQ(form->pos(), QPoint(330, 215));
  Send(QEvent::MouseButtonRelease, {20, 20});
  Send(QEvent::MouseMove, {60, 60});
  EXPECT_EQ(form->pos(), QPoint(330, 215));
}

TEST_P(SkinFormDragTest, PressOnAChildControlDoesNotDrag) {
  // A label passes the press on to the window, in the window's coordinates.
  const QPoint onLabel = label->geometry().center();
  Send(QEvent::MouseButtonPress, onLabel);
  Send(QEvent::MouseMove, onLabel + QPoint(40, 10));
  EXPECT_EQ(form->pos(), QPoint(300, 200));
}

INSTANTIATE_TEST_SUITE_P(AnyButton, SkinFormDragTest,
                         ::testing::Values(Qt::LeftButton, Qt::RightButton, Qt::MiddleButton));

TEST(SkinFormTest, MainSkinCutsItsMarginAndKeepsItsFace) {
  TSkinForm form(":/skins/main.png");
  EXPECT_EQ(form.size(), QSize(800, 599));
  const QRegion outline = form.mask();
  EXPECT_FALSE(outline.contains(QPoint(0, 0)));
  EXPECT_FALSE(outline.contains(QPoint(799, 598)));
  EXPECT_TRUE(outline.contains(QPoint(400, 300)));
  EXPECT_TRUE(outline.contains(QPoint(400, 560)));
}

}  // namespace
}  // namespace orv::test
