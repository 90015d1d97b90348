#pragma once

#include "platform/ui/NavigationController.h"

// The navigation controller of the detail side of the tablet's split view: the "Caret-back" back
// indicator and its bar right under the status bar.
class MTDetailViewNavigationController : public ui::NavigationController {
 public:
  static std::shared_ptr<MTDetailViewNavigationController> withRoot(const std::shared_ptr<ui::ViewController>& root);

  void viewDidLoad() override;
  // The bar keeps its x, width and height; its y becomes the status bar's height.
  void mt_adjustNavigationBarPosition();
};
