/*
 * Feeds made-up pushes to the application delegate from a repeating timer that this object owns.
 */
#include "Source/notifications/Developer/KVPushMocker.h"

#include <cmath>

#include "Source/shell/KVAppDelegate.h"
#include "platform/ui/Application.h"

KVPushMocker::~KVPushMocker() {
  if (timer_) timer_->invalidate();
}

void KVPushMocker::startMocking() {
  // The timer ends with the mocker.
  auto* self = this;
  // The callback holds a bare pointer to the mocker, which is why the destructor must invalidate
  // the timer.
  setTimer(foundation::RunLoop::main().scheduleTimer(kInterval, true, [self](foundation::Timer&) {
    self->fakeNotification();
  }));
}

void KVPushMocker::setTimer(std::shared_ptr<foundation::Timer> timer) {
  // Starting twice leaves one timer running; setting the same timer again does not stop it.
  if (timer_ && timer_ != timer) timer_->invalidate();
  timer_ = std::move(timer);
}

foundation::Json KVPushMocker::fakePayload() {
  const double now = std::floor(foundation::RunLoop::main().now());
  return {{"g", {{"channels", {{"PAYMENT", static_cast<long long>(now)}}}}}};
}

void KVPushMocker::fakeNotification() {
  auto delegate = std::dynamic_pointer_cast<KVAppDelegate>(ui::Application::shared().delegate());
  if (!delegate) return;
  delegate->didReceiveRemoteNotification(fakePayload(), [](int) {});
}
