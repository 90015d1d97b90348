/*
 * Builds and lays out the decline and accept circles, a result label between them and an OK
 * button, of which the last two start hidden. The positions and sizes of the circles come from
 * offset and height fields that layoutSubviews turns into frames, so a change to those fields
 * shows only after a new layout pass. resetConstraints returns them to their resting values.
 */
#include "Source/bookings/Phone/KVBookingButtonsView.h"

#include <cmath>

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

namespace {

// The given colour is used for both the mark and the border. The mark turns white when selected,
// to stand out on the fill that setReplySelected adds.
std::shared_ptr<ui::Button> roundButton(const std::string& title, ui::Color color, const std::string& identifier) {
  auto button = ui::Button::create(ui::ButtonType::Custom);
  button->setTitle(title);
  button->setTitleColor(color);
  button->setTitleColor(ui::Color::white(), ui::ControlState::Selected);
  button->titleLabel()->setFont(MTBookingStyle::regular(30));
  button->setBackgroundColor(ui::Color::white());
  button->layer()->setBorderWidth(2);
  button->layer()->setBorderColor(color);
  button->setAccessibilityIdentifier(identifier);
  return button;
}

}  // namespace

std::shared_ptr<KVBookingButtonsView> KVBookingButtonsView::create(const ui::Rect& frame) {
  auto view = std::make_shared<KVBookingButtonsView>(frame);
  view->setup();
  return view;
}

KVBookingButtonsView::KVBookingButtonsView(const ui::Rect& frame) : ui::View(frame) {}

// Creates the subviews that layoutSubviews positions, so create() runs it before handing the view
// out.
void KVBookingButtonsView::setup() {
  setBackgroundColor(ui::Color::clear());
  // Multiplication sign and check mark: the reply buttons read without words.
  declineButton_ = roundButton("\u2715", C::MTRedColor(), "booking_decline");
  acceptButton_ = roundButton("\u2713", C::MTGreenColor(), "booking_accept");
  declineButton_->setAccessibilityLabel(KVLocalizedString("accessibility_decline"));
  acceptButton_->setAccessibilityLabel(KVLocalizedString("accessibility_accept"));
  actionLabel_ = MTBookingStyle::label({0, 0, 10, 20}, MTBookingStyle::light(15), C::MTGreenColor(),
                                       ui::TextAlignment::Center);
  actionLabel_->setHidden(true);
  okButton_ = ui::Button::create(ui::ButtonType::Custom);
  okButton_->setTitle("OK");
  okButton_->setTitleColor(C::MTMediumGrayColor());
  okButton_->titleLabel()->setFont(MTBookingStyle::semiBold(18));
  okButton_->layer()->setBorderWidth(1);
  okButton_->layer()->setBorderColor(C::MTMediumGrayColor());
  okButton_->layer()->setCornerRadius(4);
  okButton_->setBackgroundColor(ui::Color::white());
  okButton_->setAccessibilityIdentifier("booking_ok");
  okButton_->setHidden(true);
  addSubview(declineButton_);
  addSubview(acceptButton_);
  addSubview(actionLabel_);
  addSubview(okButton_);
}

void KVBookingButtonsView::setReplySelected(ui::Button& button, bool selected) {
  button.setSelected(selected);
  // The fill is taken from the button's own border, so decline fills red and accept green without
  // a colour being passed in.
  button.setBackgroundColor(selected ? std::optional<ui::Color>(button.layer()->borderColor()) : ui::Color::white());
}

// Puts both circles back at their resting place and size. The frames follow at the next layout
// pass, which is requested here.
void KVBookingButtonsView::resetConstraints() {
  declineLeading_ = kRestOffset;
  declineHeight_ = kRestHeight;
  acceptTrailing_ = kRestOffset;
  acceptHeight_ = kRestHeight;
  setNeedsLayout();
}

void KVBookingButtonsView::layoutSubviews() {
  ui::View::layoutSubviews();
  const double width = bounds().width();
  const double middle = bounds().height() / 2;
  // The offset runs from the edge to the circle's centre, not to its side: with an offset of 80
  // and a height of 60 the frame starts at x 50. A change of height therefore shrinks or grows the
  // circle around the same centre.
  declineButton_->setFrame({declineLeading_ - declineHeight_ / 2, middle - declineHeight_ / 2, declineHeight_,
                            declineHeight_});
  declineButton_->layer()->setCornerRadius(declineHeight_ / 2);
  // The mark scales with its circle: a height of 80 gives a 30-point font, a height of 50 gives
  // 19.
  declineButton_->titleLabel()->setFont(MTBookingStyle::regular(std::round(declineHeight_ * 0.38)));
  // Mirrors the decline side, with the offset measured from the right edge to the centre.
  acceptButton_->setFrame({width - acceptTrailing_ - acceptHeight_ / 2, middle - acceptHeight_ / 2, acceptHeight_,
                           acceptHeight_});
  acceptButton_->layer()->setCornerRadius(acceptHeight_ / 2);
  acceptButton_->titleLabel()->setFont(MTBookingStyle::regular(std::round(acceptHeight_ * 0.38)));
  // The result text sits centred; its width follows its text so the shrunken button can sit beside it.
  const auto size = actionLabel_->sizeThatFits({width, 30});
  // The width is rounded up so that the text is not cut by a fraction of a point.
  actionLabel_->setFrame({std::round((width - size.width) / 2), middle - 12, std::ceil(size.width), 24});
  // Centred in the same area as the result label, 120 by 48.
  okButton_->setFrame({std::round(width / 2 - 60), middle - 24, 120, 48});
}
