/*
 * Builds the row shown for a day that has no bookings: a clear cell with a hairline border and one
 * centred, localized message. All the work is done in create(), and nothing in the row depends on
 * the day, so a reused cell needs no refilling.
 */
#include "Source/bookings/Calendar/MTCalendarMonthDetailPlaceholderCollectionViewCell.h"

#include <algorithm>

#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Application.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

MTCalendarMonthDetailPlaceholderCollectionViewCell::MTCalendarMonthDetailPlaceholderCollectionViewCell(
    const ui::Rect& frame)
    : ui::CollectionViewCell(frame) {}

std::shared_ptr<MTCalendarMonthDetailPlaceholderCollectionViewCell>
MTCalendarMonthDetailPlaceholderCollectionViewCell::create() {
  auto cell = std::make_shared<MTCalendarMonthDetailPlaceholderCollectionViewCell>(ui::Rect{0, 0, 300, 120});
  // One device pixel in points, 0.5 at a scale of 2; the floor of 1 rules out a division by zero.
  const double pixel = 1.0 / std::max(1.0, ui::Application::shared().screenScale());
  auto background = std::make_shared<ui::View>(cell->bounds());
  background->setBackgroundColor(ui::Color::clear());
  // Only the width is flexible, here and for the panel and label, because the list keeps
  // placeholder rows at the default height of 120 that they are built with.
  background->setAutoresizingMask(A::FlexibleWidth);
  auto panel = std::make_shared<ui::View>(cell->bounds().insetBy(pixel, pixel));
  panel->setBackgroundColor(ui::Color::clear());
  panel->layer()->setBorderColor(C::MTLightGrayColor());
  panel->layer()->setBorderWidth(pixel);
  panel->setAutoresizingMask(A::FlexibleWidth);
  background->addSubview(panel);
  cell->setBackgroundView(background);
  cell->setUserInteractionEnabled(false);
  cell->label_ = MTBookingStyle::label(cell->bounds(), MTBookingStyle::light(24), C::MTLightGrayColor(),
                                       ui::TextAlignment::Center);
  cell->label_->setAutoresizingMask(A::FlexibleWidth);
  cell->label_->setText(KVLocalizedString("bookings_no_reservations_day_title"));
  cell->contentView()->addSubview(cell->label_);
  return cell;
}
