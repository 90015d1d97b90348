#pragma once

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace ui {

enum class TimingFunction { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

// A keyed layer animation: a basic animation of one key path, or a transition.
// The engine records it, keeps it while it runs on the run loop's clock, and removes it
// afterwards unless told to keep it.
struct LayerAnimation {
  enum class Kind { Basic, Transition };
  Kind kind = Kind::Basic;
  std::string keyPath;           // "opacity", "transform.rotation.z", ...
  double fromValue = std::numeric_limits<double>::quiet_NaN();
  double toValue = std::numeric_limits<double>::quiet_NaN();
  double duration = 0.25;
  double repeatCount = 0;        // 0 = once; infinity = for ever
  bool autoreverses = false;
  bool cumulative = false;
  bool removedOnCompletion = true;
  TimingFunction timing = TimingFunction::Default;
  // Transitions: "push", "fade", "moveIn", "reveal" and "fromBottom", "fromTop", ...
  std::string transitionType;
  std::string transitionSubtype;
  // Runs when the animation ends (finished) or is removed (not finished).
  std::function<void(bool finished)> didStop;

  static LayerAnimation basic(std::string keyPath, double from, double to, double duration) {
    LayerAnimation a;
    a.keyPath = std::move(keyPath);
    a.fromValue = from;
    a.toValue = to;
    a.duration = duration;
    return a;
  }
  static LayerAnimation transition(std::string type, std::string subtype, double duration) {
    LayerAnimation a;
    a.kind = Kind::Transition;
    a.transitionType = std::move(type);
    a.transitionSubtype = std::move(subtype);
    a.duration = duration;
    return a;
  }
  // The whole active time (duration × repeats × reversal), infinite for endless ones.
  double activeDuration() const {
    const double repeats = repeatCount <= 0 ? 1 : repeatCount;
    return duration * repeats * (autoreverses ? 2 : 1);
  }
};

}  // namespace ui
