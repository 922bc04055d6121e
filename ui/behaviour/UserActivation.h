#pragma once
// Whether a navigation of the news view follows from the player's own click
// or key: a web control that does not say what started a navigation is
// asked right after the player touched it, as browsers let only a page the
// player has just used open a window.
#include <chrono>
#include <optional>

namespace orv {

class UserActivation {
 public:
  using Clock = std::chrono::steady_clock;
  // A navigation this soon after the player's click or key counts as theirs.
  static constexpr std::chrono::milliseconds kWindow{1000};

  void Touched(Clock::time_point now) { touched_ = now; }
  // Spends the activation: one click opens one page.
  bool Consume(Clock::time_point now);

 private:
  std::optional<Clock::time_point> touched_;
};

}  // namespace orv
