#pragma once

#include <memory>

namespace ui {
class ViewController;
}

// The feature router as the start-up and the activation checks use it: the window's root view
// controller, the entry point that starts the automatic login, the topmost view controller to
// present from, and the logout that shows the login screen. The feature router installs itself
// with setShared(); by default the launch uses MTFeatureRouter. The alert class presents on this
// router's activeModalViewController().
class MTFeatureRouterProtocol {
 public:
  virtual ~MTFeatureRouterProtocol() = default;

  virtual std::shared_ptr<ui::ViewController> rootViewController() = 0;
  // Sent once by the application delegate right after the window shows the root.
  virtual void setupInitialApplicationEntryPoint() = 0;
  // The topmost view controller; null when the window has no root.
  virtual std::shared_ptr<ui::ViewController> activeModalViewController() = 0;
  // Logs the user out and shows the login screen.
  virtual void presentLoginScreenViewControllerAndLogout() = 0;

  static MTFeatureRouterProtocol& sharedRouter();
  // The installed router itself.
  static std::shared_ptr<MTFeatureRouterProtocol> sharedInstance();
  // Null puts a new feature router back.
  static void setShared(std::shared_ptr<MTFeatureRouterProtocol> router);
};
