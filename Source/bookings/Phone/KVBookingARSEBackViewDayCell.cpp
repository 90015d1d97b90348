/*
 * Builds and styles a collection cell that stacks two centred labels. create() adds the labels and
 * then applies the unselected look through setSelected, which holds the state-dependent colours
 * and fonts in one place. prepareForReuse goes through the same method, so a recycled cell starts
 * unselected.
 */
#include "Source/bookings/Phone/KVBookingARSEBackViewDayCell.h"

#include <cmath>

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/uikit/UIColorMerchant.h"

using C = UIColorMerchant;

KVBookingARSEBackViewDayCell::KVBookingARSEBackViewDayCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

std::shared_ptr<KVBookingARSEBackViewDayCell> KVBookingARSEBackViewDayCell::create() {
  auto cell = std::make_shared<KVBookingARSEBackViewDayCell>();
  cell->setBackgroundColor(ui::Color::white());
  cell->dayLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(14), C::MTLightGrayColor(), ui::TextAlignment::Center);
  cell->dateLabel_ = MTBookingStyle::label({}, MTBookingStyle::light(14), C::MTDarkGrayColor(), ui::TextAlignment::Center);
  cell->contentView()->addSubview(cell->dayLabel_);
  cell->contentView()->addSubview(cell->dateLabel_);
  cell->setSelected(false);
  return cell;
}

void KVBookingARSEBackViewDayCell::setSelected(bool selected) {
  ui::CollectionViewCell::setSelected(selected);
  // The labels exist only once create() has made them, so a call before that stops at the base
  // state.
  if (!dayLabel_) return;
  contentView()->setBackgroundColor(selected ? C::MTGreenColor() : ui::Color::white());
  dayLabel_->setTextColor(selected ? ui::Color::white() : C::MTLightGrayColor());
  dateLabel_->setTextColor(selected ? ui::Color::white() : C::MTDarkGrayColor());
  dateLabel_->setFont(selected ? MTBookingStyle::semiBold(14) : MTBookingStyle::light(14));
  // The date's font changes with the selection, so a new layout pass is requested.
  setNeedsLayout();
}

void KVBookingARSEBackViewDayCell::prepareForReuse() {
  ui::CollectionViewCell::prepareForReuse();
  setSelected(false);
}

void KVBookingARSEBackViewDayCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const ui::Rect b = contentView()->bounds();
  const double line = 18;
  // The two 18-point lines meet at the vertical middle: in a cell 60 high the tops are 12 and 30.
  dayLabel_->setFrame({0, std::round(b.height() / 2 - line), b.width(), line});
  dateLabel_->setFrame({0, std::round(b.height() / 2), b.width(), line});
}
