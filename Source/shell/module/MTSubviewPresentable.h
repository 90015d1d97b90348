#pragma once

#include <memory>

namespace ui {
class ViewController;
}

// A view controller that can show itself inside another one's view (the UI kit's popup view base);
// presentation style 4 needs it.
class MTSubviewPresentable {
 public:
  virtual ~MTSubviewPresentable() = default;
  virtual void presentAsSubviewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                  bool animated) = 0;
};
