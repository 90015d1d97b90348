#pragma once

#include <memory>

#include "platform/ui/View.h"

// Pinning a subview to all four edges.
class UIViewAutoLayout {
 public:
  // Adds to `view` four constraints making its top, bottom, leading and trailing equal to the
  // subview's. The caller turns off the subview's autoresizing translation itself.
  static void applyAutoresizingWidthtAndHeightConstraintforSubView(ui::View& view,
                                                                    const std::shared_ptr<ui::View>& subview);
};
