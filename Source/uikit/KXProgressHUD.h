/*
 * Declares an overlay view that is driven mainly through static calls, with sharedView() handing
 * out the instance as a shared pointer. The parts, the mask type, the fade-out timer, the activity
 * count and the offset are members of that instance, so callers that use the shared overlay work
 * on common state: what one of them changes, the others meet. Notification names are fixed here
 * too, so that posters and observers use the same strings.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// A forward declaration is enough, because this header only passes and stores shared pointers to
// the spinner. Code that calls methods on it needs the full type.
class KXIndefiniteAnimatedView;

// 1 pass-through, 2 clear, 3 dimmed, 4 gradient.
using KXProgressHUDMaskType = std::uint32_t;
// The values start at 1, so the 0 that maskType_ begins with equals none of these four.
inline constexpr KXProgressHUDMaskType KXProgressHUDMaskTypePassThrough = 1;
inline constexpr KXProgressHUDMaskType KXProgressHUDMaskTypeClear = 2;
inline constexpr KXProgressHUDMaskType KXProgressHUDMaskTypeDimmed = 3;
inline constexpr KXProgressHUDMaskType KXProgressHUDMaskTypeGradient = 4;

// Being inline, these constants have one definition for the whole program however many sources
// include the header.
inline constexpr const char* KXProgressHUDWillAppearNotification = "KXProgressHUDWillAppearNotification";
inline constexpr const char* KXProgressHUDDidAppearNotification = "KXProgressHUDDidAppearNotification";
inline constexpr const char* KXProgressHUDWillDisappearNotification = "KXProgressHUDWillDisappearNotification";
inline constexpr const char* KXProgressHUDDidDisappearNotification = "KXProgressHUDDidDisappearNotification";
inline constexpr const char* KXProgressHUDDidReceiveTouchEventNotification = "KXProgressHUDDidReceiveTouchEventNotification";
inline constexpr const char* KXProgressHUDStatusUserInfoKey = "KXProgressHUDStatusUserInfoKey";

// The application-wide modal loading overlay: one shared instance over the front-most window
// of normal level, with a spinner (or an image) and an optional status in a centred panel.
class KXProgressHUD : public ui::View {
 public:
  static std::shared_ptr<KXProgressHUD> sharedView();

  static void show();
  static void showWithStatus(const std::string& status);
  static void showWithMaskType(KXProgressHUDMaskType maskType);
  static void showWithStatus(const std::string& status, KXProgressHUDMaskType maskType);
  static void showSuccessWithStatus(const std::string& status);
  static void showErrorWithStatus(const std::string& status);
  static void showImage(std::shared_ptr<ui::Image> image, const std::string& status);
  static void popActivity();
  static void dismiss();
  static bool isVisible();
  static void setStatus(const std::string& status);
  static void setBackgroundColor(const ui::Color& color);
  static void setForegroundColor(const ui::Color& color);
  static void setFont(const ui::Font& font);
  static void setSuccessImage(std::shared_ptr<ui::Image> image);
  static void setErrorImage(std::shared_ptr<ui::Image> image);
  static void setOffsetFromCenter(ui::Offset offset);
  static void resetOffsetFromCenter();
  // The spinner's images (template images of the overlay's bundle).
  static std::shared_ptr<ui::Image> spinnerForegroundImage();
  static std::shared_ptr<ui::Image> spinnerBackgroundImage();

  // Public, so an overlay can also be built directly with its own frame, apart from the shared
  // one.
  explicit KXProgressHUD(const ui::Rect& frame);
  ~KXProgressHUD() override;

  void showProgress(float progress, const std::string& status, KXProgressHUDMaskType maskType);
  void showImage(std::shared_ptr<ui::Image> image, const std::string& status, double duration);
  void dismissHUD();
  void setStatusText(const std::string& status);
  static double displayDurationForString(const std::string& string);
  void updatePosition();
  void positionHUD(const foundation::Notification* notification);
  void moveToPoint(ui::Point point, double angle);
  void registerNotifications();
  // The result is optional: a caller has to handle the case of no user info before reading it.
  std::optional<foundation::UserInfo> notificationUserInfo();
  void overlayViewDidReceiveTouchEvent(ui::Control& sender);
  void animateIndefiniteView(bool animate);

  // Parts, for tests and screens that look.
  std::shared_ptr<ui::Control> overlayView() const { return overlayView_; }
  // Hands out a second owner of the panel, which keeps it alive after the overlay drops its own
  // pointer. It is null as long as hudView_ has not been set.
  std::shared_ptr<ui::View> hudView() const { return hudView_; }
  // Not const, unlike overlayView() and hudView(), so this and imageView() cannot be called
  // through a const overlay.
  std::shared_ptr<ui::Label> stringLabel();
  std::shared_ptr<ui::ImageView> imageView();
  std::shared_ptr<KXIndefiniteAnimatedView> indefiniteAnimatedView() const { return indefiniteAnimatedView_; }
  KXProgressHUDMaskType maskType() const { return maskType_; }
  std::shared_ptr<foundation::Timer> fadeOutTimer() const { return fadeOutTimer_; }
  std::uint32_t activityCount() const { return activityCount_; }
  ui::Offset offsetFromCenter() const { return offset_; }
  // True for pass-through (1) and clear (2). Dimmed (3), gradient (4) and the initial 0 give
  // false.
  bool isClear() const { return maskType_ == 1 || maskType_ == 2; }
  double visibleKeyboardHeight() const;

  void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;

  // Back to a new overlay and default settings (between tests).
  static void resetShared();

 private:
  // Private, while fadeOutTimer() is public: outside code can look at the timer but not replace
  // it.
  void setFadeOutTimer(std::shared_ptr<foundation::Timer> timer);
  std::shared_ptr<ui::Control> makeOverlayView();
  std::shared_ptr<ui::View> makeHudView();
  std::shared_ptr<KXIndefiniteAnimatedView> makeSpinner();

  std::shared_ptr<ui::Control> overlayView_;
  std::shared_ptr<ui::View> hudView_;
  std::shared_ptr<ui::Label> stringLabel_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<KXIndefiniteAnimatedView> indefiniteAnimatedView_;
  // 0 means that no mask type has been chosen yet; isClear() is false in this state.
  KXProgressHUDMaskType maskType_ = 0;
  std::shared_ptr<foundation::Timer> fadeOutTimer_;
  // Unsigned, so taking 1 from 0 would wrap to 4294967295. A decrement must be preceded by a check
  // for 0.
  std::uint32_t activityCount_ = 0;
  ui::Offset offset_;
};
