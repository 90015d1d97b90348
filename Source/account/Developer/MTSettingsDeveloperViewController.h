#pragma once

#include <memory>

#include "Source/account/Settings/KVSettingsBasicViewController.h"

class MTServersPresenter;

namespace ui {
class NavigationController;
}

// The developer page, opened from the login screen in developer builds only.
class MTSettingsDeveloperViewController : public KVSettingsBasicViewController {
 public:
  // Registers the page with the class registry, for the login screen's long press.
  static void registerClass();
  // A new developer page at the root of a new navigation stack.
  static std::shared_ptr<ui::NavigationController> wrappedSettingDeveloperViewController();

  void viewDidLoad() override;
  void presentServers();
  void presentTweaks();
  void dismissWrappedViewController();

 protected:
  std::shared_ptr<KVSettingsProtocol> makeSettings() override;
  void performAction(const std::string& action) override;

 private:
  std::shared_ptr<MTServersPresenter> servers_;
};
