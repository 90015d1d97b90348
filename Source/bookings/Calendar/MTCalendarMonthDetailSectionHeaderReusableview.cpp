/*
 * Shows a day's heading as a single bold label, upper-cased when set and positioned on each layout
 * pass.
 */
#include "Source/bookings/Calendar/MTCalendarMonthDetailSectionHeaderReusableview.h"

#include "Source/bookings/Tablet/MTBookingStyle.h"

MTCalendarMonthDetailSectionHeaderReusableview::MTCalendarMonthDetailSectionHeaderReusableview(const ui::Rect& frame)
    : ui::CollectionReusableView(frame) {}

std::shared_ptr<MTCalendarMonthDetailSectionHeaderReusableview> MTCalendarMonthDetailSectionHeaderReusableview::create() {
  auto header = std::make_shared<MTCalendarMonthDetailSectionHeaderReusableview>(ui::Rect{0, 0, 300, 75});
  header->titleLabel_ = MTBookingStyle::label({}, MTBookingStyle::bold(15), ui::Color::black());
  header->addSubview(header->titleLabel_);
  return header;
}

void MTCalendarMonthDetailSectionHeaderReusableview::setTitle(const std::string& title) {
  titleLabel_->setText(MTBookingStyle::upperName(title));
}

void MTCalendarMonthDetailSectionHeaderReusableview::layoutSubviews() {
  ui::CollectionReusableView::layoutSubviews();
  // The label takes the lower half, so the upper half separates the heading from the day above. At
  // a height of 75 the text area runs from 37.5 to 75.
  const double half = bounds().height() / 2;
  titleLabel_->setFrame({10, half, bounds().width() - 20, half});
}
