#pragma once

#include <memory>

namespace ui {
class Label;
class View;
struct Rect;
struct Color;
}  // namespace ui

// The looks of the redeem screens' entry fields: a placeholder label that floats above the field
// while it is focused, and a line under the field in the colour of the state. Each change is
// animated over 0.8 s.
class MTRedeemFieldStyle {
 public:
  static constexpr double kAnimationDuration = 0.8;
  // The placeholder's distance above the field's bottom when focused, beyond the field's height.
  static constexpr double kFocusedLift = 17;
  static constexpr double kPlaceholderHeight = 24;

  // Focused: the placeholder above the field (its bottom `lift` above the field's top) in the
  // small-button style, a green line.
  // The placeholder sits beside the field in the same superview.
  static void focus(ui::Label& placeholder, ui::View& line, const ui::View& field, double& placeholderBottom,
                    double fieldHeight, double lift = kFocusedLift);
  // Resting: the placeholder back over the field in the placeholder style, a light grey line.
  static void rest(ui::Label& placeholder, ui::View& line, const ui::View& field, double& placeholderBottom);
  // Error: the placeholder and the line orange.
  static void error(ui::Label& placeholder, ui::View& line);
  // The placeholder's frame for a field frame and the bottom distance (0 at rest: centred).
  static ui::Rect placeholderFrame(const ui::Rect& field, double placeholderBottom);

 private:
  static void move(ui::Label& placeholder, ui::View& line, const ui::View& field, double placeholderBottom,
                   const ui::Color& lineColour);
};
