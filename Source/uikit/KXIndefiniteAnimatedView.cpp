/*
 * Builds the spinner and runs its rotation. Starting and stopping add and remove one keyed layer
 * animation, together with the view's visibility and isAnimating_. While it spins, the view
 * listens for the application going to the background and coming back. pausedAnimation_ marks a
 * stop made by the background, so that the observers survive it and the return can start the spin
 * again.
 */
#include "Source/uikit/KXIndefiniteAnimatedView.h"

#include <cmath>

#include "Source/uikit/KXProgressHUD.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"

std::shared_ptr<KXIndefiniteAnimatedView> KXIndefiniteAnimatedView::initWithFrame(const ui::Rect& frame) {
  auto view = std::make_shared<KXIndefiniteAnimatedView>(frame);
  view->setContentMode(ui::ContentMode::Center);
  view->setImage(KXProgressHUD::spinnerBackgroundImage());
  view->foregroundImage_ = KXProgressHUD::spinnerForegroundImage();
  const ui::Size fg = view->foregroundImage_ ? view->foregroundImage_->size() : ui::Size{};
  // The origin is rounded down to whole points: a 28-point image in a zero-sized frame starts at
  // -14. The flexible margins then keep it centred when the view is resized.
  view->animatedView_ = std::make_shared<ui::ImageView>(
      ui::Rect(std::floor((frame.width() - fg.width) / 2), std::floor((frame.height() - fg.height) / 2), fg.width,
               fg.height));
  view->animatedView_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
                                           ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
  view->animatedView_->setImage(view->foregroundImage_);
  view->addSubview(view->animatedView_);
  view->setHidden(true);
  return view;
}

KXIndefiniteAnimatedView::~KXIndefiniteAnimatedView() {
  if (animatedView_) animatedView_->layer()->removeAnimation(kRotationKey);
  stopObserving();
}

void KXIndefiniteAnimatedView::observe() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(this, ui::kApplicationDidEnterBackgroundNotification,
                     &KXIndefiniteAnimatedView::applicationDidEnterBackground);
  center.addObserver(this, ui::kApplicationWillEnterForegroundNotification,
                     &KXIndefiniteAnimatedView::applicationWillEnterForeground);
}

void KXIndefiniteAnimatedView::stopObserving() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.removeObserver(static_cast<const void*>(this), ui::kApplicationDidEnterBackgroundNotification);
  center.removeObserver(static_cast<const void*>(this), ui::kApplicationWillEnterForegroundNotification);
}

void KXIndefiniteAnimatedView::startAnimating() {
  if (isAnimating_) return;
  // On a return from the background the observers are still registered, so they are not added a
  // second time.
  if (!pausedAnimation_) observe();
  isAnimating_ = true;
  setHidden(false);
  // A turn every three seconds on an ease-out curve over a practically endless duration:
  // a steady spin that never ends while the view animates.
  auto spin = ui::LayerAnimation::basic("transform.rotation.z", 0, static_cast<float>(2 * M_PI * 1e12),
                                        static_cast<float>(3e12));
  spin.cumulative = true;
  spin.repeatCount = 1;
  spin.timing = ui::TimingFunction::EaseOut;
  spin.removedOnCompletion = false;
  animatedView_->layer()->addAnimation(spin, kRotationKey);
}

void KXIndefiniteAnimatedView::stopAnimating() {
  if (!isAnimating_) return;
  // A background stop keeps the observers, since the foreground notification is what restarts the
  // spin.
  if (!pausedAnimation_) stopObserving();
  isAnimating_ = false;
  setHidden(true);
  animatedView_->layer()->removeAnimation(kRotationKey);
}

void KXIndefiniteAnimatedView::applicationDidEnterBackground(const foundation::Notification&) {
  if (!isAnimating_) return;
  // Set before stopAnimating, which reads it to decide whether to keep observing.
  pausedAnimation_ = true;
  stopAnimating();
}

void KXIndefiniteAnimatedView::applicationWillEnterForeground(const foundation::Notification&) {
  if (!pausedAnimation_) return;
  startAnimating();
  // Cleared after startAnimating, which must still see it to skip registering again.
  pausedAnimation_ = false;
}
