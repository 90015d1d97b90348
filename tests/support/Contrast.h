#pragma once

// How readable a text colour is on what lies behind it: the contrast ratio of the two colours'
// relative luminances (1:1 to 21:1; body text wants at least 4.5:1).

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace test_support {

inline double relativeLuminance(const ui::Color& c) {
  auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

inline double contrastRatio(const ui::Color& a, const ui::Color& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a view's text is drawn on: the first opaque background from the view up to the
// window (white when none is).
inline ui::Color colourBehind(std::shared_ptr<ui::View> view) {
  for (; view; view = view->superview()) {
    if (const auto background = view->backgroundColor(); background && background->alpha >= 1) return *background;
  }
  return ui::Color::white();
}

}  // namespace test_support
