/*
 * Builds a dimmed overlay with a white box holding an icon, a dark text and an optional light
 * text, and sizes the box to those texts. The factory creates every subview and wires the button;
 * layoutSubviews then measures the labels and places everything, and a tap ends in dismissAction.
 */
#include "Source/bookings/Phone/KVBookingTextPopupView.h"

#include <cmath>

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption.h"
#include "Source/uikit/UIFontRedemption1.h"

using C = UIColorMerchant;

std::shared_ptr<KVBookingTextPopupView> KVBookingTextPopupView::bookingTextPopupViewForIcon(
    const std::string& icon, const std::string& textDark, const std::optional<std::string>& textLight) {
  auto popup = std::make_shared<KVBookingTextPopupView>(ui::Rect{0, 0, 375, 667});
  popup->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.5));
  popup->setAccessibilityIdentifier("booking_text_popup");
  popup->dismissButton_ = ui::Button::create(ui::ButtonType::Custom);
  popup->innerView_ = std::make_shared<ui::View>();
  popup->innerView_->setBackgroundColor(ui::Color::white());
  popup->innerView_->layer()->setCornerRadius(4);
  // The box lies above the full-size dismiss button, so it must not take touches, or taps on the
  // text would not close the popup.
  popup->innerView_->setUserInteractionEnabled(false);
  popup->iconFontImageView_ = std::make_shared<KVFontImageView>(ui::Rect{0, 0, 22, 22});
  popup->iconFontImageView_->defaultView()->setFont(UIFontRedemption::MXIconFontWithSize(18));
  popup->iconFontImageView_->setIconColor(C::MTLightGrayColor());
  popup->iconFontImageView_->setIconIdentifier(icon);
  popup->darkLabel_ = MTBookingStyle::label(
      {}, UIFontRedemption1::MTLightItalicFontWithSize(15).value_or(MTBookingStyle::light(15)), C::MTDarkGrayColor(),
      ui::TextAlignment::Left, 0);
  popup->lightLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(15), C::MTMediumGrayColor(),
                                             ui::TextAlignment::Left, 0);
  popup->darkLabel_->setText(textDark);
  // A missing light text becomes an empty string, which layoutSubviews takes as no second
  // paragraph.
  popup->lightLabel_->setText(textLight.value_or(""));
  popup->innerView_->addSubview(popup->iconFontImageView_);
  popup->innerView_->addSubview(popup->darkLabel_);
  popup->innerView_->addSubview(popup->lightLabel_);
  popup->addSubview(popup->dismissButton_);
  popup->addSubview(popup->innerView_);
  popup->dismissButton_->addTarget(popup, &KVBookingTextPopupView::dismissAction, ui::ControlEvent::TouchUpInside);
  // A tap anywhere closes it, and so does Escape.
  popup->dismissButton_->setKeyEquivalent(ui::Key::Escape);
  return popup;
}

void KVBookingTextPopupView::dismissAction() { removeFromSuperviewAnimated(true); }

void KVBookingTextPopupView::layoutSubviews() {
  KVPopupView::layoutSubviews();
  const ui::Rect b = bounds();
  dismissButton_->setFrame(b);
  const double width = std::min(b.width() - 40, 500.0);
  // The 62 is 46 to the left of the text, for the icon, and 16 to its right: a view 375 wide gives
  // a box of 335 and a text width of 273.
  const double textWidth = width - 62;
  const double dark = std::ceil(darkLabel_->sizeThatFits({textWidth, 0}).height);
  const double light = lightLabel_->text().empty() ? 0 : std::ceil(lightLabel_->sizeThatFits({textWidth, 0}).height);
  // The gap of 10 counts only when there is light text: heights of 36 and 18 give 20 + 36 + 10 +
  // 18 + 20 = 104, while 36 alone gives 76.
  const double height = 20 + dark + (light > 0 ? 10 + light : 0) + 20;
  innerView_->setFrame({std::round((b.width() - width) / 2), std::round((b.height() - height) / 2), width, height});
  iconFontImageView_->setFrame({16, 18, 22, 22});
  darkLabel_->setFrame({46, 20, textWidth, dark});
  lightLabel_->setFrame({46, 30 + dark, textWidth, light});
}
