#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

// What both pending cards share: the border colour of a status, the bordered white background,
// the party line.
namespace MTBookingCardSupport {
ui::Color statusColor(std::uint64_t bookingStatus);
std::shared_ptr<ui::View> borderedBackground(const ui::Rect& bounds, ui::Color border);
std::string partyString(std::uint64_t groupSize);
}  // namespace MTBookingCardSupport
