/*
 * Hides the navigation bar and starts a one-shot timer when the screen appears, then undoes both
 * when it goes. The timer calls the virtual dismissFlashController, which here stops the timer and
 * leaves closing the screen to a subclass.
 */
#include "Source/redemption/Classic/KVFlashModalBaseViewController.h"

#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

KVFlashModalBaseViewController::~KVFlashModalBaseViewController() { stopTimer(); }

void KVFlashModalBaseViewController::viewWillAppear(bool animated) {
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
  UIBarButtonItemRedemption::makeStatusBarBlack();
  // Appearing again before disappearing would otherwise leave two timers running.
  stopTimer();
  // The weak pointer keeps a pending timer from holding the screen alive.
  std::weak_ptr<KVFlashModalBaseViewController> weak = sharedAs<KVFlashModalBaseViewController>();
  dismissTimer_ = foundation::RunLoop::main().scheduleTimer(kDismissDelay, false, [weak](foundation::Timer&) {
    if (auto self = weak.lock()) self->dismissFlashController();
  });
  KVViewController::viewWillAppear(animated);
}

void KVFlashModalBaseViewController::viewWillDisappear(bool animated) {
  KVViewController::viewWillDisappear(animated);
  if (!ui::Application::shared().isPad()) UIBarButtonItemRedemption::makeStatusBarBlack();
  stopTimer();
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void KVFlashModalBaseViewController::dismissFlashController() { stopTimer(); }

void KVFlashModalBaseViewController::stopTimer() {
  if (dismissTimer_) dismissTimer_->invalidate();
  dismissTimer_.reset();
}
