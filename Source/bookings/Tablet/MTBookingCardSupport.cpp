/*
 * Functions without shared state: a result depends on the arguments and, for the border width and
 * the party text, on the screen scale and the localization.
 */
#include "Source/bookings/Tablet/MTBookingCardSupport.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Layer.h"

namespace MTBookingCardSupport {

// Status 1 gives red, 3 and 4 gray; 0, 2 and unknown values fall through to green.
ui::Color statusColor(std::uint64_t bookingStatus) {
  if (bookingStatus == 1) return UIColorMerchant::MTRedColor();
  if (bookingStatus == 3 || bookingStatus == 4) return UIColorMerchant::MTMediumGrayColor();
  return UIColorMerchant::MTKolvaneGreenColor();
}

std::shared_ptr<ui::View> borderedBackground(const ui::Rect& bounds, ui::Color border) {
  // Inset by one point on each side, ignoring the origin of bounds: 300 by 200 gives 298 by 198 at
  // (1, 1).
  auto background = std::make_shared<ui::View>(ui::Rect{1, 1, bounds.width() - 2, bounds.height() - 2});
  background->setBackgroundColor(ui::Color::white());
  background->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  background->layer()->setBorderWidth(UIViewExtensions::onePixelScreenScaleBasedLineWidth());
  background->layer()->setBorderColor(border);
  return background;
}

std::string partyString(std::uint64_t groupSize) {
  return KVLocalizedFormat("bookings_party_size", {std::to_string(groupSize)});
}

}  // namespace MTBookingCardSupport
