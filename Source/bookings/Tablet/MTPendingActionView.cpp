/*
 * Shows one of three groups in the same space: the decline and accept pair, the acknowledge
 * button, or an icon with a message. Each group is built the first time it is needed and
 * afterwards only hidden or shown, so switching starts by hiding all of them. showStatus picks the
 * group from two status numbers and showProcessingMessage puts up the spinning message; both
 * record the outcome in state_. Taps go from the button's closure straight to the delegate and
 * change nothing here, so the owner has to call back in to show progress or a result.
 */
#include "Source/bookings/Tablet/MTPendingActionView.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/TextLayout.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

namespace {
// Two buttons and the gap make the pair 2 * 92 + 41 = 225 wide.
constexpr double kButtonSize = 92;
constexpr double kButtonGap = 41;
constexpr const char* kRotationKey = "rotationAnimation";
}  // namespace

MTPendingActionView::MTPendingActionView(const ui::Rect& frame) : ui::View(frame) {
  setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
}

// Groups not built yet are null, hence the tests. state_ is left alone, so the caller sets it
// after choosing what to show.
void MTPendingActionView::mt_hideAll() {
  if (messageView_) messageView_->setHidden(true);
  if (acceptDeclineView_) acceptDeclineView_->setHidden(true);
  if (ackButton_) ackButton_->setHidden(true);
}

// Builds one image button whose tap calls the given Delegate member with this view as its
// argument. A null disabled image is allowed and sets no image for that state.
std::shared_ptr<ui::Button> MTPendingActionView::mt_button(const ui::Rect& frame, const char* normal,
                                                           const char* highlighted, const char* disabled,
                                                           void (Delegate::*event)(MTPendingActionView&)) {
  auto button = ui::Button::create(ui::ButtonType::Custom, frame);
  button->setBackgroundImage(ui::Image::named(normal), ui::ControlState::Normal);
  button->setBackgroundImage(ui::Image::named(highlighted), ui::ControlState::Highlighted);
  if (disabled) button->setBackgroundImage(ui::Image::named(disabled), ui::ControlState::Disabled);
  // The delegate of the moment the button is built, as the cards set theirs first.
  std::weak_ptr<Delegate> delegate = delegate_;
  // The closure holds the delegate weakly and locks it at each tap, so a tap after the delegate is
  // gone does nothing.
  button->addTarget(
      this,
      [this, delegate, event](ui::Control&) {
        if (auto strong = delegate.lock()) ((*strong).*event)(*this);
      },
      ui::ControlEvent::TouchUpInside);
  return button;
}

// Runs its body once. alignButtonsToLeft_ is read only here, so it must be set before the pair is
// first shown; later changes do not move it.
void MTPendingActionView::mt_buildButtons() {
  if (acceptDeclineView_) return;
  const double width = 2 * kButtonSize + kButtonGap;
  if (alignButtonsToLeft_) {
    acceptDeclineView_ = std::make_shared<ui::View>(ui::Rect{0, 0, width, kButtonSize});
  } else {
    // Centres the gap between the buttons, then steps back one button. In a view 500 wide:
    // round(459 / 2) = 230, less 92 gives 138, so decline covers 138 to 230 and accept 271 to 363.
    acceptDeclineView_ = std::make_shared<ui::View>(
        ui::Rect{std::round((frame().width() - kButtonGap) / 2) - kButtonSize, 0, width, kButtonSize});
    // Both margins stretch, so the pair stays centred when the view's width changes after it was
    // built.
    acceptDeclineView_->setAutoresizingMask(A::FlexibleLeftMargin | A::FlexibleRightMargin);
  }
  declineButton_ = mt_button({0, 0, kButtonSize, kButtonSize}, "mt-booking-decline-default",
                             "mt-booking-decline-pressed", nullptr, &Delegate::pendingActionViewDidTapDeclineButton);
  declineButton_->setAccessibilityIdentifier("booking_decline");
  declineButton_->setAccessibilityLabel(KVLocalizedString("accessibility_decline"));
  acceptButton_ = mt_button({kButtonSize + kButtonGap, 0, kButtonSize, kButtonSize}, "mt-booking-accept-default",
                            "mt-booking-accept-pressed", nullptr, &Delegate::pendingActionViewDidTapAcceptAction);
  acceptButton_->setAccessibilityIdentifier("booking_accept");
  acceptButton_->setAccessibilityLabel(KVLocalizedString("accessibility_accept"));
  // Applies a setEnableAcceptButton call that came before the button existed. The accept button
  // has no disabled image, so the 0.4 alpha marks it as off.
  acceptButton_->setEnabled(enableAcceptButton_);
  acceptButton_->setAlpha(enableAcceptButton_ ? 1.0 : 0.4);
  acceptDeclineView_->addSubview(declineButton_);
  acceptDeclineView_->addSubview(acceptButton_);
  addSubview(acceptDeclineView_);
}

// Built once, at the left edge whatever alignButtonsToLeft_ says. Unlike the accept button it has
// an image of its own for the disabled state.
void MTPendingActionView::mt_buildAckButton() {
  if (ackButton_) return;
  ackButton_ = mt_button({0, 0, kButtonSize, kButtonSize}, "mt-booking-Ok-default", "mt-booking-Ok-pressed",
                         "mt-booking-ok-accept_disabled", &Delegate::pendingActionViewDidTapAckAction);
  ackButton_->setAccessibilityIdentifier("booking_acknowledge");
  ackButton_->setAccessibilityLabel(KVLocalizedString("accessibility_acknowledge"));
  addSubview(ackButton_);
}

// Keeps the flag even when there is no button yet, as mt_buildButtons reads it later.
void MTPendingActionView::setEnableAcceptButton(bool enabled) {
  enableAcceptButton_ = enabled;
  if (acceptButton_) {
    acceptButton_->setEnabled(enabled);
    acceptButton_->setAlpha(enabled ? 1.0 : 0.4);
  }
}

// pendingStatus is tested first and wins over bookingStatus for 2, 3 and 4. So (1, 3) shows the
// declined message although bookingStatus 1 alone would show the buttons, while (1, 0) shows the
// buttons and (3, 0) the acknowledge button. A pair that matches no case leaves the view empty
// with State::Nothing.
void MTPendingActionView::showStatus(std::uint64_t bookingStatus, std::uint64_t pendingStatus) {
  mt_hideAll();
  if (pendingStatus == 4) {
    state_ = State::Nothing;
    return;
  }
  if (pendingStatus == 3) {
    mt_showMessage("mt-booking-decline-pressed", "bookings_declined", C::MTRedColor(), false);
    state_ = State::Declined;
    return;
  }
  if (pendingStatus == 2) {
    mt_showMessage("mt-booking-accept-pressed", "bookings_accepted", C::MTKolvaneGreenColor(), false);
    state_ = State::Accepted;
    return;
  }
  if (bookingStatus == 1 || bookingStatus == 2 || bookingStatus == 5) {
    mt_buildButtons();
    acceptDeclineView_->setHidden(false);
    state_ = State::Buttons;
  } else if (bookingStatus == 3 || bookingStatus == 4) {
    mt_buildAckButton();
    ackButton_->setHidden(false);
    state_ = State::AcknowledgeButton;
  } else {
    state_ = State::Nothing;
  }
}

void MTPendingActionView::showProcessingMessage() {
  mt_hideAll();
  mt_showMessage("mt-booking-loading", "bookings_status_processing", C::MTKolvaneGreenColor(), true);
  state_ = State::Progress;
}

// Fills the shared icon and label, sizes the row to the text, centres it and starts or stops the
// rotation. The row is reused for all messages, so everything that differs between them is set on
// each call.
void MTPendingActionView::mt_showMessage(const char* image, const char* key, ui::Color color, bool spinner) {
  const auto font = MTBookingStyle::light(30);
  // Widths start at 0 because the real ones depend on the text and are set below. The label starts
  // at 48 + 27 = 75, right of the icon, and is centred on the icon's height: a line height of 36
  // gives a top of 6.
  if (!messageView_) {
    messageView_ = std::make_shared<ui::View>(ui::Rect{0, 0, 0, frame().height()});
    messageView_->setAutoresizingMask(A::FlexibleWidth);
    messageImageView_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 48, 48});
    messageLabel_ = MTBookingStyle::label({48 + 27, (48 - font.lineHeight()) / 2, 0, font.lineHeight()}, font,
                                          C::MTKolvaneGreenColor());
    messageView_->addSubview(messageImageView_);
    messageView_->addSubview(messageLabel_);
    addSubview(messageView_);
  }
  messageImageView_->setImage(ui::Image::named(image));
  messageLabel_->setText(KVLocalizedString(key));
  messageLabel_->setTextColor(color);
  // Rounded up so that a fraction of a point does not cut off the last letter.
  messageLabel_->setWidth(std::ceil(ui::TextLayout::singleLineWidth(messageLabel_->text(), font)));
  // The label's x already covers the icon and the gap. Text 121 wide gives 75 + 121 = 196, which
  // in a view 500 wide starts at round(304 / 2) = 152.
  const double width = messageLabel_->frame().width() + messageLabel_->frame().x();
  messageView_->setFrame({std::round((frame().width() - width) / 2), 0, width, messageView_->frame().height()});
  auto layer = messageImageView_->layer();
  if (spinner) {
    // One full turn repeated without end; it runs until the other branch removes it by the same
    // key.
    auto rotation = ui::LayerAnimation::basic("transform.rotation.z", 0, 2 * std::numbers::pi, 1.1);
    rotation.repeatCount = std::numeric_limits<double>::infinity();
    layer->addAnimation(rotation, kRotationKey);
  } else {
    // The icon view is the one that spun during progress, so without this the result icon would go
    // on turning.
    layer->removeAnimation(kRotationKey);
  }
  spinning_ = spinner;
  messageView_->setHidden(false);
}
