#pragma once

#include "platform/ui/View.h"

// The viewfinder laid over a camera picture: the picture dimmed except for a clear square in
// the middle, and a red aiming line across it.
class KVScanOverlayView : public ui::View {
 public:
  using ui::View::View;
  void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;

  // The clear square for a view of this size on the current idiom.
  static ui::Rect clearSquare(ui::Size size);
};
