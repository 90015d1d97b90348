/*
 * Handles a tap on the un-pause banner: it slides out, and the action runs if the safety check, or
 * without one the router, allows it.
 */
#include "Source/growth/Unpause/UnpauseNotificationBanner.h"

#include "Source/shell/router/MTFeatureRouter.h"

UnpauseNotificationBanner::UnpauseNotificationBanner() : sharedRouter_(MTFeatureRouter::sharedRouter()) {}

bool UnpauseNotificationBanner::isSafeToRunAction() const {
  if (safetyCheck_) return safetyCheck_();
  return sharedRouter_ && sharedRouter_->isSafeToPresentUnpauseUI();
}

void UnpauseNotificationBanner::didTapActionButton() {
  if (!takesTaps()) return;
  slideOut();
  // At once, while the banner still slides out.
  if (actionBlock() && isSafeToRunAction()) {
    // The local copy keeps the callable alive while it runs, even if it releases the banner.
    auto block = actionBlock();
    block();
  }
}
