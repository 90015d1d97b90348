#pragma once

#include <functional>
#include <memory>

#include "Source/uikit/InAppNotification.h"

class MTFeatureRouter;

// The in-application banner that offers the un-pause (light, 75 pt high, 360 pt wide and centred
// on the tablet, as wide as the window otherwise). It differs from the other in-application
// banners in one thing: a tap hides it and runs the action only when the router says the
// un-pause screen may be presented now. The handle (or a swipe up) hides it and runs the
// dismissal whatever the router's state.
class UnpauseNotificationBanner : public InAppNotification {
 public:
  UnpauseNotificationBanner();
  // The router is asked before the action runs; by default the shared one.
  void setSharedRouter(std::shared_ptr<MTFeatureRouter> router) { sharedRouter_ = std::move(router); }
  // Asked instead of the router when set (tests, and hosts without a router).
  void setSafetyCheck(std::function<bool()> check) { safetyCheck_ = std::move(check); }

  // A tap on the banner (not its handle).
  void didTapActionButton() override;

 private:
  bool isSafeToRunAction() const;

  std::shared_ptr<MTFeatureRouter> sharedRouter_;
  std::function<bool()> safetyCheck_;
};
