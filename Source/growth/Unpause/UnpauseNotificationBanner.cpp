#include "Source/growth/Unpause/UnpauseNotificationBanner.h"

#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {
constexpr double kAutohideSeconds = 5;
constexpr double kImageSize = 40;
}  // namespace

UnpauseNotificationBanner::UnpauseNotificationBanner() : ui::View(ui::Rect(0, -kHeight, 320, kHeight)) {
  sharedRouter_ = MTFeatureRouter::sharedRouter();
  setAccessibilityIdentifier("unpause_banner");
  setBackgroundColor(UIColorMerchant::MTDarkGrayColor());
  setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  imageView_ = std::make_shared<ui::ImageView>(ui::Rect(12, (kHeight - kImageSize) / 2 - 4, kImageSize, kImageSize));
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(64, 6, 320 - 76, kHeight - 20));
  titleLabel_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  titleLabel_->setNumberOfLines(2);
  titleLabel_->setTextColor(ui::Color::white());
  titleLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(14));
  handle_ = std::make_shared<ui::View>(ui::Rect(0, kHeight - 14, 320, 14));
  handle_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  handle_->setAccessibilityIdentifier("unpause_banner_handle");
  auto grip = std::make_shared<ui::View>(ui::Rect(140, 5, 40, 4));
  grip->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin);
  grip->setBackgroundColor(UIColorMerchant::MTMediumGrayColor());
  grip->layer()->setCornerRadius(2);
  grip_ = grip;
}

// Subviews join once the view is owned (it cannot take them while it is being built).
void UnpauseNotificationBanner::willMoveToSuperview(const std::shared_ptr<ui::View>& superview) {
  ui::View::willMoveToSuperview(superview);
  if (assembled_) return;
  assembled_ = true;
  addSubview(imageView_);
  addSubview(titleLabel_);
  handle_->addSubview(grip_);
  addSubview(handle_);
}

void UnpauseNotificationBanner::setupNotificationWithTitle(const std::string& title, const std::string& imageName,
                                                           Block actionBlock, Block dismissBlock) {
  titleLabel_->setText(title);
  imageView_->setImage(ui::Image::named(imageName));
  actionBlock_ = std::move(actionBlock);
  dismissBlock_ = std::move(dismissBlock);
  if (gestureRecognizers().empty()) {
    std::weak_ptr<UnpauseNotificationBanner> weakSelf = sharedAs<UnpauseNotificationBanner>();
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weakSelf](ui::GestureRecognizer& g) {
      auto self = weakSelf.lock();
      if (!self) return;
      const auto point = g.locationInView(self->handle_.get());
      if (self->handle_->bounds().contains(point)) {
        self->didDismiss();
      } else {
        self->didTapActionButton();
      }
    }));
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>([weakSelf](ui::GestureRecognizer&) {
      if (auto self = weakSelf.lock()) self->didDismiss();
    });
    swipe->direction = ui::SwipeDirection::Up;
    addGestureRecognizer(swipe);
  }
}

void UnpauseNotificationBanner::showNotificationWithAutohide(bool autohide) {
  if (notificationVisible_) return;
  auto window = ui::Application::shared().keyWindow();
  if (!window) return;
  notificationVisible_ = true;
  const int generation = ++showGeneration_;
  setFrame(ui::Rect(0, -kHeight, window->bounds().size.width, kHeight));
  window->addSubview(sharedAs<ui::View>());
  std::weak_ptr<UnpauseNotificationBanner> weakSelf = sharedAs<UnpauseNotificationBanner>();
  ui::View::animate(kSlideSeconds, [weakSelf] {
    if (auto self = weakSelf.lock()) self->setFrame(ui::Rect(0, 0, self->frame().size.width, kHeight));
  });
  if (autohide) {
    foundation::RunLoop::main().postAfter(kAutohideSeconds, [weakSelf, generation] {
      auto self = weakSelf.lock();
      if (self && self->showGeneration_ == generation) self->hideNotification();
    });
  }
}

void UnpauseNotificationBanner::hideNotification() {
  if (!superview()) {
    notificationVisible_ = false;
    return;
  }
  ++showGeneration_;
  std::weak_ptr<UnpauseNotificationBanner> weakSelf = sharedAs<UnpauseNotificationBanner>();
  const int generation = showGeneration_;
  ui::View::animate(
      kSlideSeconds,
      [weakSelf] {
        if (auto self = weakSelf.lock()) self->setFrame(ui::Rect(0, -kHeight, self->frame().size.width, kHeight));
      },
      [weakSelf, generation](bool) {
        auto self = weakSelf.lock();
        // A show since the slide-out started keeps the banner.
        if (!self || self->showGeneration_ != generation) return;
        self->removeFromSuperview();
        self->notificationVisible_ = false;
      });
}

bool UnpauseNotificationBanner::isSafeToRunAction() const {
  if (safetyCheck_) return safetyCheck_();
  return sharedRouter_ && sharedRouter_->isSafeToPresentUnpauseUI();
}

void UnpauseNotificationBanner::didTapActionButton() {
  hideNotification();
  if (actionBlock_ && isSafeToRunAction()) actionBlock_();
}

void UnpauseNotificationBanner::didDismiss() {
  hideNotification();
  if (dismissBlock_) dismissBlock_();
}
