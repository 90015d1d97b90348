#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/Geometry.h"

namespace ui {

class ScrollView;
class View;

// What floats over the screens of a window and covers part of their content (a floating button
// with its badge). A list that reaches under it can scroll its end clear of it: its bottom inset
// is at least what the cover hides of it, for as long as the cover shows.
class ContentCover {
 public:
  // The area the view covers now, in its window's coordinates; none while it shows nothing.
  using Area = std::function<std::optional<Rect>()>;
  // How far above a cover a list's last row comes to rest.
  static constexpr double kClearance = 8;

  // The view covers what `area` answers while it is in a window and drawn above the list; the
  // entry goes with the view.
  static void add(const std::shared_ptr<View>& view, Area area);
  static void remove(const View& view);
  // How much of the scroll view's bottom the covers hide (0 when none does). Only the outermost
  // list that scrolls down takes it: not one inside another such list, not a strip that scrolls
  // across, not a text view.
  static double bottomOverlap(const ScrollView& scrollView);
};

}  // namespace ui
