/*
 * Builds and styles a collection cell with one centred label that fills the content view. create()
 * makes the label and applies the unselected look through setSelected, and prepareForReuse returns
 * to that look by the same route, so the state-dependent colours and font are set in one place.
 */
#include "Source/bookings/Phone/KVBookingARSEBackViewTimeCell.h"

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/uikit/UIColorMerchant.h"

using C = UIColorMerchant;

KVBookingARSEBackViewTimeCell::KVBookingARSEBackViewTimeCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

std::shared_ptr<KVBookingARSEBackViewTimeCell> KVBookingARSEBackViewTimeCell::create() {
  auto cell = std::make_shared<KVBookingARSEBackViewTimeCell>();
  cell->setBackgroundColor(ui::Color::white());
  cell->textLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(14), C::MTDarkGrayColor(), ui::TextAlignment::Center);
  cell->contentView()->addSubview(cell->textLabel_);
  // Thin lines between the times: each cell draws its own edge.
  cell->layer()->setBorderWidth(0.5);
  cell->layer()->setBorderColor(C::MTBackgroundGrayColor());
  cell->setSelected(false);
  return cell;
}

void KVBookingARSEBackViewTimeCell::setSelected(bool selected) {
  ui::CollectionViewCell::setSelected(selected);
  // Before create() has made the label there is nothing to restyle, so only the base state
  // changes.
  if (!textLabel_) return;
  contentView()->setBackgroundColor(selected ? C::MTGreenColor() : ui::Color::white());
  textLabel_->setTextColor(selected ? ui::Color::white() : C::MTDarkGrayColor());
  textLabel_->setFont(selected ? MTBookingStyle::semiBold(14) : MTBookingStyle::light(14));
}

void KVBookingARSEBackViewTimeCell::prepareForReuse() {
  ui::CollectionViewCell::prepareForReuse();
  // Clears the green fill and heavier font, so a recycled cell does not show the previous slot's
  // choice.
  setSelected(false);
}

void KVBookingARSEBackViewTimeCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  textLabel_->setFrame(contentView()->bounds());
}
