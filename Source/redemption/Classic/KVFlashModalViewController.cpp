/*
 * Shows a check mark over a message and returns to the redemption container after a tap or when
 * the inherited timer fires. Both ways meet in unwindAction, which lets the first one through and
 * ignores the rest.
 */
#include "Source/redemption/Classic/KVFlashModalViewController.h"

#include "Source/redemption/Classic/KVRedemptionContainerViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void KVFlashModalViewController::loadView() {
  KVFlashModalBaseViewController::loadView();
  // A tap anywhere returns at once.
  view()->setAccessibilityIdentifier("redemption_success");
  std::weak_ptr<KVFlashModalViewController> weak = sharedAs<KVFlashModalViewController>();
  view()->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->unwindAction(true);
  }));
  messageLabel_ = std::make_shared<ui::Label>();
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setTextAlignment(ui::TextAlignment::Center);
  messageLabel_->setUserInteractionEnabled(false);
  auto image = std::make_shared<ui::ImageView>(ui::Image::named("check-on"));
  image->setTag(1);
  image->setContentMode(ui::ContentMode::ScaleAspectFit);
  // The image and label take no touches, so a tap on them counts as a tap on the screen.
  image->setUserInteractionEnabled(false);
  view()->addSubview(image);
  view()->addSubview(messageLabel_);
}

void KVFlashModalViewController::viewDidLayoutSubviews() {
  KVFlashModalBaseViewController::viewDidLayoutSubviews();
  const ui::Rect bounds = view()->bounds();
  const double width = std::max(0.0, bounds.width() - 40);
  const double height = messageLabel_->sizeThatFits({width, 400}).height;
  // Centres the 96-point image, the 24-point gap and the text as one block: at height 800 with 40
  // points of text, top is 320 and the text starts at 440.
  const double top = std::round(bounds.height() / 2 - (96 + 24 + height) / 2);
  if (auto image = view()->viewWithTag(1)) image->setFrame({(bounds.width() - 96) / 2, top, 96, 96});
  messageLabel_->setFrame({20, top + 96 + 24, width, height});
}

void KVFlashModalViewController::localize() {
  // A message set beforehand is kept; the standard text fills in when there is none.
  if (!message_) message_ = KVLocalizedString("success_success_all_set");
  messageLabel_->setText(*message_);
}

void KVFlashModalViewController::customize() {
  KVFlashModalBaseViewController::customize();
  view()->setBackgroundColor(ui::Color::white());
  messageLabel_->setTextColor(UIColorMerchant::MTMediumGrayColor());
  messageLabel_->setFont(UIFontRedemption1::MTLightFontWithSize(30));
}

void KVFlashModalViewController::dismissFlashController() { unwindAction(false); }

void KVFlashModalViewController::unwindAction(bool tapped) {
  if (returned_) return;
  if (tapped) Tracking::GASendEventWithCategory("GENERAL", "SUCCESS_KITTY_CLICK");
  // Calls the base version by name to stop the timer. The override in this class would call
  // unwindAction again and recurse without end, as returned_ is not yet set.
  KVFlashModalBaseViewController::dismissFlashController();
  // Set before unwinding, so a further call made during it returns at once.
  returned_ = true;
  kv_popToRedemption();
}

void KVFlashModalViewController::kv_popToRedemption() {
  performUnwind(KVRedemptionContainerViewController::kUnwindAction, sharedAs<ui::ViewController>());
}
