#pragma once

#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"

// The progress overlay's spinner: a fixed background image with a foreground image turning
// steadily over it; paused while the application is in the background.
class KXIndefiniteAnimatedView : public ui::ImageView {
 public:
  static constexpr const char* kRotationKey = "rotationAnimation";
  // Centred content, the background image, the foreground in a centred subview; hidden.
  static std::shared_ptr<KXIndefiniteAnimatedView> initWithFrame(const ui::Rect& frame);
  explicit KXIndefiniteAnimatedView(const ui::Rect& frame) : ui::ImageView(frame) {}
  ~KXIndefiniteAnimatedView() override;

  std::shared_ptr<ui::Image> foregroundImage() const { return foregroundImage_; }
  std::shared_ptr<ui::ImageView> animatedView() const { return animatedView_; }
  bool isAnimating() const { return isAnimating_; }
  bool pausedAnimation() const { return pausedAnimation_; }

  void startAnimating();
  void stopAnimating();
  void applicationDidEnterBackground(const foundation::Notification& n);
  void applicationWillEnterForeground(const foundation::Notification& n);

 private:
  void observe();
  void stopObserving();
  std::shared_ptr<ui::Image> foregroundImage_;
  std::shared_ptr<ui::ImageView> animatedView_;
  bool isAnimating_ = false;
  bool pausedAnimation_ = false;
};
