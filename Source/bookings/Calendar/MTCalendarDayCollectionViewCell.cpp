/*
 * Draws one day of the month grid and keeps its state mostly in the views themselves. create()
 * must be used, because setup() makes the label and dots that the setters dereference. Two
 * backgrounds are prepared, a normal and a selected one, each with its own booking dot, and both
 * dots are kept in step. Today and availability have no field: they are read back from the label's
 * font and colour.
 */
#include "Source/bookings/Calendar/MTCalendarDayCollectionViewCell.h"

#include <cmath>

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/uikit/UIColorHex.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Layer.h"

using C = UIColorMerchant;

namespace {
ui::Color dayTextColor() { return UIColorHex::colorWithHexString("#515151"); }
}  // namespace

MTCalendarDayCollectionViewCell::MTCalendarDayCollectionViewCell(const ui::Rect& frame) : ui::CollectionViewCell(frame) {}

std::shared_ptr<MTCalendarDayCollectionViewCell> MTCalendarDayCollectionViewCell::create(const ui::Rect& frame) {
  auto view = std::make_shared<MTCalendarDayCollectionViewCell>(frame);
  view->setup();
  return view;
}

void MTCalendarDayCollectionViewCell::setup() {
  const ui::Rect frame = this->frame();
  dateStringLabel_ = MTBookingStyle::label({0, 0, frame.width(), frame.height()}, MTBookingStyle::light(18),
                                           dayTextColor(), ui::TextAlignment::Center);
  // White keeps the number readable on the green disc of the selected background.
  dateStringLabel_->setHighlightedTextColor(ui::Color::white());
  dateStringLabel_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  contentView()->addSubview(dateStringLabel_);
  mt_setupBackgrounds();
}

// The visible circle is two points smaller than the nominal width, and offsetY counts upwards from
// the bottom edge. In a 50 × 50 cell, width 6 with offsets 1 and 6 gives x = 22 + 1 = 23, y = 50 -
// 6 - 6 = 38 and a side of 4, which is centred on 25.
std::shared_ptr<ui::View> MTCalendarDayCollectionViewCell::dotViewWithColor(ui::Color color, double width,
                                                                            double offsetX, double offsetY,
                                                                            ui::Size cell) {
  auto dot = std::make_shared<ui::View>(ui::Rect{std::round((cell.width - width) / 2) + offsetX,
                                                 cell.height - width - offsetY, width - 2, width - 2});
  dot->setBackgroundColor(color);
  // Half the side as corner radius turns the square into a circle.
  dot->layer()->setCornerRadius((width - 2) / 2);
  return dot;
}

void MTCalendarDayCollectionViewCell::mt_setupBackgrounds() {
  // Made once: a reused cell only shows or hides its booking dots.
  const ui::Size size = frame().size;
  auto background = std::make_shared<ui::View>(ui::Rect{0, 0, size.width, size.height});
  background->setBackgroundColor(ui::Color::white());
  bookingDot_ = dotViewWithColor(C::MTKolvaneGreenColor(), 6, 1, 6, size);
  background->addSubview(bookingDot_);
  setBackgroundView(background);
  auto selected = std::make_shared<ui::View>(ui::Rect{0, 0, size.width, size.height});
  selected->setBackgroundColor(ui::Color::white());
  // The disc is a dot as wide as the cell: at 50 points, offsets 1 and -1 give a 48-point circle
  // at (1, 1). It is added before the white dot, which would otherwise be covered.
  selected->addSubview(dotViewWithColor(C::MTKolvaneGreenColor(), size.width, 1, -1, size));
  selectedBookingDot_ = dotViewWithColor(ui::Color::white(), 6, 1, 6, size);
  selected->addSubview(selectedBookingDot_);
  setSelectedBackgroundView(selected);
  bookingDot_->setHidden(!hasBooking_);
  selectedBookingDot_->setHidden(!hasBooking_);
}

void MTCalendarDayCollectionViewCell::setToday(bool today) {
  dateStringLabel_->setFont(today ? MTBookingStyle::bold(18) : MTBookingStyle::light(18));
}

// Compares with the very font setToday() sets, so the two must change together.
bool MTCalendarDayCollectionViewCell::isToday() const {
  return dateStringLabel_->font() == MTBookingStyle::bold(18);
}

void MTCalendarDayCollectionViewCell::setAvailable(bool available) {
  dateStringLabel_->setTextColor(available ? dayTextColor() : C::MTLightGrayColor());
}

// Relies on setAvailable() using dayTextColor() for available days and a different colour for the
// others.
bool MTCalendarDayCollectionViewCell::isAvailable() const { return dateStringLabel_->textColor() == dayTextColor(); }

void MTCalendarDayCollectionViewCell::setHasBooking(bool hasBooking) {
  hasBooking_ = hasBooking;
  // Both dots always change together, so checking one is enough to skip needless updates on a
  // reused cell.
  if (bookingDot_->isHidden() == !hasBooking) return;
  bookingDot_->setHidden(!hasBooking);
  selectedBookingDot_->setHidden(!hasBooking);
}

// The base class gets the state first; the label's highlight then switches the number to its white
// colour.
void MTCalendarDayCollectionViewCell::setSelected(bool selected) {
  ui::CollectionViewCell::setSelected(selected);
  dateStringLabel_->setHighlighted(selected);
}
