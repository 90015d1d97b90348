#pragma once

#include "platform/ui/NavigationController.h"

// The application's navigation controller: white, with the "Caret-back" back indicator, its bar
// right under the status bar, and the orientations of its top screen.
class KVOrientedNavigationController : public ui::NavigationController {
 public:
  static std::shared_ptr<KVOrientedNavigationController> withRoot(const std::shared_ptr<ui::ViewController>& root);

  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;
  // The bar keeps its x, width and height; its y becomes the status bar's height.
  void mt_adjustNavigationBarPosition();
};
