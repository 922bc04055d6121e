// The image button: which picture it shows and which events it raises for
// each sequence of pointer messages.
#include <gtest/gtest.h>

#include <QtGui/QEnterEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <sstream>

#include "ui/qt/ImgBtn.h"

namespace orv::test {
namespace {

// The picture is the button's own 30x20 size in one colour, so its top-left pixel tells which
// picture is shown.
QPixmap Filled(const QColor& color) {
  QPixmap picture(30, 20);
  picture.fill(color);
  return picture;
}

// N: Pic, U: PicUp (hover), D: PicDown (pressed).
char Shown(const TImgBtn& button) {
  // The letter is decided by colour alone. Once a test swaps colours between pictures, the letter
  // names the colour, not the picture's role.
  const QColor color = button.Picture().toImage().pixelColor(0, 0);
  if (color == Qt::red) return 'N';
  if (color == Qt::green) return 'U';
  if (color == Qt::blue) return 'D';
  return '?';
}

// Builds a button with three pictures. Each event handler appends its name and a space to log, and
// every step appends one letter to shown.
class Harness {
 public:
  explicit Harness(bool supported) {
    button.resize(30, 20);
    button.SetPic(Filled(Qt::red));
    button.SetPicUp(Filled(Qt::green));
    button.SetPicDown(Filled(Qt::blue));
    // With false, the scenarios expect only the normal picture and only click events.
    button.Supported = supported;
    button.OnMouseEnter = [this](const TWMMouse&) { log << "enter "; };
    button.OnMouseLeave = [this](const TWMMouse&) { log << "leave "; };
    button.OnMouseDown = [this](const TWMMouse&) { log << "down "; };
    button.OnMouseUp = [this](const TWMMouse&) { log << "up "; };
    button.OnClick = [this] { log << "click "; };
  }

  // Steps: enter, leave, press, release, out (move off, left held), in (move
  // back on, left held), release-out, double (second press of a double
  // click), rpress, rrelease.
  void Run(const std::string& step) {
    // inside lies within the 30x20 button; outside, at x 60, lies beyond its width.
    const QPoint inside(5, 5);
    const QPoint outside(60, 5);
    if (step == "enter") {
      QEnterEvent event(inside, inside, inside);
      QApplication::sendEvent(&button, &event);
    } else if (step == "leave") {
      QEvent event(QEvent::Leave);
      QApplication::sendEvent(&button, &event);
    } else if (step == "press") {
      // Mouse takes the button that changed, then the buttons held after the event: a press holds
      // Left, a release holds none, and a move changes no button while Left stays held.
      Mouse(QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    } else if (step == "release") {
      Mouse(QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    } else if (step == "out") {
      Mouse(QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
    } else if (step == "in") {
      Mouse(QEvent::MouseMove, inside, Qt::NoButton, Qt::LeftButton);
    } else if (step == "release-out") {
      Mouse(QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::NoButton);
    } else if (step == "double") {
      Mouse(QEvent::MouseButtonDblClick, inside, Qt::LeftButton, Qt::LeftButton);
    } else if (step == "rpress") {
      Mouse(QEvent::MouseButtonPress, inside, Qt::RightButton, Qt::RightButton);
    } else if (step == "rrelease") {
      Mouse(QEvent::MouseButtonRelease, inside, Qt::RightButton, Qt::NoButton);
    } else {
      ADD_FAILURE() << "unknown step " << step;
    }
    shown += Shown(button);
  }

  TImgBtn button;
  std::ostringstream log;
  std::string shown;

 private:
  // The parameter is named button_ so it does not hide the button member used for mapToGlobal.
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button_, Qt::MouseButtons held) {
    QMouseEvent event(type, at, button.mapToGlobal(at), button_, held, Qt::NoModifier);
    QApplication::sendEvent(&button, &event);
  }
};

struct Scenario {
  const char* name;
  bool supported;
  std::vector<std::string> steps;
  // Holds one letter per step, since Run appends after every step.
  const char* shown;  // the picture after each step
  const char* events;
};

class ImgBtnScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(ImgBtnScenarioTest, ShowsPicturesAndRaisesEventsInOrder) {
  const Scenario& scenario = GetParam();
  Harness harness(scenario.supported);
  // Before any step, the button shows its normal picture.
  EXPECT_EQ(Shown(harness.button), 'N');
  for (const std::string& step : scenario.steps) harness.Run(step);
  EXPECT_EQ(harness.shown, scenario.shown);
  EXPECT_EQ(harness.log.str(), scenario.events);
}

// Traced for Click: enter shows U, press D, release U, leave N, and click is logged before up.
// Moving out while held logs leave and shows N; releasing outside then logs up with no click. The
// name lambda turns each scenario's name into the test name, so names must stay valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ImgBtnScenarioTest,
    ::testing::Values(
        Scenario{"Click", true, {"enter", "press", "release", "leave"}, "UDUN", "enter down click up leave "},
        Scenario{"ReleasedOffTheButton", true, {"enter", "press", "out", "release-out"}, "UDNN",
                 "enter down leave up "},
        Scenario{"OffAndBackOnWhileHeld", true, {"enter", "press", "out", "in", "release"}, "UDNDU",
                 "enter down leave enter click up "},
        // The second press of a double click neither presses nor clicks.
        Scenario{"DoubleClick", true, {"enter", "press", "release", "double", "release"}, "UDUUU",
                 "enter down click up up "},
        Scenario{"RightButtonIsNoClick", true, {"enter", "rpress", "rrelease"}, "UUU", "enter "},
        Scenario{"UnsupportedOnlyClicks", false, {"enter", "press", "release", "leave"}, "NNNN", "click "},
        Scenario{"UnsupportedIgnoresDoubleClick", false, {"enter", "press", "release", "double", "release"}, "NNNNN",
                 "click "}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(ImgBtnTest, NewHoverAndPressedPicturesWaitForTheNextChange) {
  Harness harness(true);
  harness.Run("enter");
  // The hover picture is now blue and the pressed one red, yet the green hover picture stays until
  // the state changes.
  harness.button.SetPicUp(Filled(Qt::blue));
  harness.button.SetPicDown(Filled(Qt::red));
  EXPECT_EQ(Shown(harness.button), 'U');
  harness.Run("press");
  // Pressing shows the new pressed picture, red, which the letter scheme reads as N.
  EXPECT_EQ(Shown(harness.button), 'N');  // the new pressed picture, red
  // A new normal picture is shown at once.
  harness.button.SetPic(Filled(Qt::green));
  // The new normal picture, green, shows at once even while the button is held, and green reads as
  // U.
  EXPECT_EQ(Shown(harness.button), 'U');
}

}  // namespace
}  // namespace orv::test
