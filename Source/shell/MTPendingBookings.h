#pragma once

#include <functional>
#include <optional>

#include "platform/foundation/DomainError.h"

// The number of booking requests waiting for the merchant's answer (urgent, new and cancelled),
// kept under kPendingBookingsCount for the bookings badges. Asked from the back end's booking
// stats by whichever home screen shows: the dashboard, or on the tablet the screen of a user
// who is not in administrator mode.
namespace MTPendingBookings {

using Completion = std::function<void(bool ok, const std::optional<foundation::DomainError>& error)>;

// Asks for the merchant's booking stats and stores the count; the completion hears ok, or the
// request's error. An answer that comes after a logout or a change of merchant counts another
// business's requests: it is not stored, and the completion hears not ok without an error.
void refresh(Completion completion);

}  // namespace MTPendingBookings
