#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

class MTFeatureRouter;

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// The in-application banner that offers the un-pause: it slides in under the top of the key
// window and stays until it is tapped, pushed away or hidden. A tap hides it and runs the
// action only when the router says the un-pause screen may be presented now; the handle (or a
// swipe up) hides it and runs the dismissal.
class UnpauseNotificationBanner : public ui::View {
 public:
  using Block = std::function<void()>;
  static constexpr double kHeight = 75;
  static constexpr double kSlideSeconds = 0.3;

  UnpauseNotificationBanner();
  // The router is asked before the action runs; by default the shared one.
  void setSharedRouter(std::shared_ptr<MTFeatureRouter> router) { sharedRouter_ = std::move(router); }
  // Asked instead of the router when set (tests, and hosts without a router).
  void setSafetyCheck(std::function<bool()> check) { safetyCheck_ = std::move(check); }

  void setupNotificationWithTitle(const std::string& title, const std::string& imageName, Block actionBlock,
                                  Block dismissBlock);
  // Slides in (nothing while already visible); with autohide it goes after a few seconds.
  void showNotificationWithAutohide(bool autohide);
  void hideNotification();
  bool notificationVisible() const { return notificationVisible_; }

  // A tap on the banner (not its handle).
  void didTapActionButton();
  // The handle, or a swipe up.
  void didDismiss();

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::View>& handleView() const { return handle_; }

 private:
  bool isSafeToRunAction() const;
  void willMoveToSuperview(const std::shared_ptr<ui::View>& superview) override;
  bool assembled_ = false;

  std::shared_ptr<MTFeatureRouter> sharedRouter_;
  std::function<bool()> safetyCheck_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::View> handle_;
  std::shared_ptr<ui::View> grip_;
  Block actionBlock_;
  Block dismissBlock_;
  bool notificationVisible_ = false;
  int showGeneration_ = 0;
};
