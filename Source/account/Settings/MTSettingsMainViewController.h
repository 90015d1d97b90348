#pragma once

#include <memory>

#include "Source/account/Settings/KVSettingsBasicViewController.h"

namespace ui {
class BarButtonItem;
class NavigationController;
}

// The tablet's settings ("MTSettings"), shown in a form sheet from the account pop-over.
class MTSettingsMainViewController : public KVSettingsBasicViewController {
 public:
  static constexpr const char* kStoryboard = "MTSettings";
  // The storyboard's initial scene: the page at the root of a navigation stack.
  static void registerStoryboard();

  void viewDidLoad() override;
  void closeAction();
  std::shared_ptr<ui::BarButtonItem> closeBarButton() const { return closeBarButton_.lock(); }

 protected:
  std::shared_ptr<KVSettingsProtocol> makeSettings() override;
  bool persistsOnDisappear() const override { return true; }
  // The title and the close button of both main pages.
  void setUpMainNavigation();

 private:
  std::weak_ptr<ui::BarButtonItem> closeBarButton_;
};
