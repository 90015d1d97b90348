/*
 * Builds and styles a day cell made of two centred labels and a green bar. create() gives a usable
 * cell: it makes the subviews first and then calls awakeFromNib() itself, because that method
 * writes to them. setupForDay() fills the cell and can be called again when the cell is reused,
 * while layoutSubviews() places the parts from the content view's size.
 */
#include "Source/bookings/Phone/KVDayPickerViewCell.h"

#include <cmath>

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/UIColorMerchant.h"

using C = UIColorMerchant;

// Leaves the three subview pointers null; create() fills them.
KVDayPickerViewCell::KVDayPickerViewCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

std::shared_ptr<KVDayPickerViewCell> KVDayPickerViewCell::create() {
  auto cell = std::make_shared<KVDayPickerViewCell>();
  cell->dayInitialLabel_ = MTBookingStyle::label({}, MTBookingStyle::regular(9), C::MTLightGrayColor(),
                                                 ui::TextAlignment::Center);
  cell->dayNumberLabel_ = MTBookingStyle::label({}, MTBookingStyle::regular(15), C::MTMediumGrayColor(),
                                                ui::TextAlignment::Center);
  cell->indicatorView_ = std::make_shared<ui::View>();
  cell->indicatorView_->setBackgroundColor(C::MTGreenColor());
  cell->contentView()->addSubview(cell->dayInitialLabel_);
  cell->contentView()->addSubview(cell->dayNumberLabel_);
  cell->contentView()->addSubview(cell->indicatorView_);
  cell->awakeFromNib();
  return cell;
}

void KVDayPickerViewCell::awakeFromNib() {
  ui::CollectionViewCell::awakeFromNib();
  dayInitialLabel_->setFont(MTBookingStyle::regular(9));
  dayInitialLabel_->setTextColor(C::MTLightGrayColor());
  dayNumberLabel_->setFont(MTBookingStyle::regular(15));
  dayNumberLabel_->setTextColor(C::MTMediumGrayColor());
  indicatorView_->setHidden(true);
}

// A null day blanks both texts. Selection is tested before today, so today gets the green number
// when it is selected and the dark gray one otherwise.
void KVDayPickerViewCell::setupForDay(const KVPickerDay* day, bool selected) {
  dayNumberLabel_->setText(day ? std::to_string(day->day) : "");
  dayInitialLabel_->setText(day ? day->name : "");
  if (selected) {
    dayNumberLabel_->setFont(MTBookingStyle::semiBold(15));
    dayNumberLabel_->setTextColor(C::MTGreenColor());
    indicatorView_->setHidden(false);
  } else if (day && NSDateAddon::isToday(day->date)) {
    dayNumberLabel_->setFont(MTBookingStyle::semiBold(15));
    dayNumberLabel_->setTextColor(C::MTDarkGrayColor());
    dayInitialLabel_->setTextColor(C::MTDarkGrayColor());
    indicatorView_->setHidden(true);
  } else {
    // Restores the plain look that a reused cell may have lost.
    dayNumberLabel_->setFont(MTBookingStyle::regular(15));
    dayNumberLabel_->setTextColor(C::MTMediumGrayColor());
    dayInitialLabel_->setTextColor(C::MTLightGrayColor());
    indicatorView_->setHidden(true);
  }
}

void KVDayPickerViewCell::layoutSubviews() {
  ui::CollectionViewCell::layoutSubviews();
  const ui::Rect b = contentView()->bounds();
  dayInitialLabel_->setFrame({0, 6, b.width(), 12});
  dayNumberLabel_->setFrame({0, 20, b.width(), 20});
  // Centres a 24-point bar one point above the bottom edge: at 45 by 50 it starts at x =
  // round(10.5) = 11 and covers y 46 to 49.
  indicatorView_->setFrame({std::round(b.width() / 2 - 12), b.height() - 4, 24, 3});
}
