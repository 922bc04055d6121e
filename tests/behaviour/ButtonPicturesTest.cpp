// Which picture a picture button shows and which events it raises, for the
// mouse sequences a player makes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/behaviour/ButtonPictures.h"

namespace orv {
namespace {

enum class Event { Enter, Leave, Press, ReleaseInside, ReleaseOutside };

ButtonReaction React(ButtonPictures& button, Event event) {
  switch (event) {
    case Event::Enter:
      return button.PointerEnters();
    case Event::Leave:
      return button.PointerLeaves();
    case Event::Press:
      return button.LeftPressed();
    case Event::ReleaseInside:
      return button.LeftReleased(true);
    case Event::ReleaseOutside:
      return button.LeftReleased(false);
  }
  return {};
}

// One letter per reaction: C click, then the picture shown (n normal, u up,
// d down, - kept), then R when the event's own handler is raised.
std::string Trace(const ButtonReaction& reaction) {
  std::string trace = reaction.click ? "C" : "";
  if (!reaction.show)
    trace += "-";
  else
    trace += *reaction.show == ButtonPicture::Pic ? "n" : *reaction.show == ButtonPicture::PicUp ? "u" : "d";
  return trace + (reaction.raise ? "R" : "");
}

struct Scenario {
  const char* name;
  bool supported;
  std::vector<Event> events;
  std::vector<std::string> traces;
};

TEST(ButtonPicturesTest, ShowsThePicturesAndClicksOnlyOnAReleaseOverAPressedButton) {
  using enum Event;
  const Scenario scenarios[] = {
      {"a click", true, {Enter, Press, ReleaseInside, Leave}, {"uR", "dR", "CuR", "nR"}},
      {"pressed, dragged out and back", true, {Enter, Press, Leave, Enter, ReleaseInside}, {"uR", "dR", "nR", "dR", "CuR"}},
      {"released outside", true, {Enter, Press, Leave, ReleaseOutside}, {"uR", "dR", "nR", "-R"}},
      // The second press of a double click comes as no press at all.
      {"a double click", true, {Enter, Press, ReleaseInside, ReleaseInside}, {"uR", "dR", "CuR", "uR"}},
      {"pictures off", false, {Enter, Press, ReleaseInside, Leave}, {"-", "-", "C-", "-"}},
      {"pictures off, released outside", false, {Press, ReleaseOutside}, {"-", "-"}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    ButtonPictures button;
    button.Supported = scenario.supported;
    std::vector<std::string> traces;
    for (const Event event : scenario.events) traces.push_back(Trace(React(button, event)));
    EXPECT_EQ(traces, scenario.traces);
  }
}

}  // namespace
}  // namespace orv
