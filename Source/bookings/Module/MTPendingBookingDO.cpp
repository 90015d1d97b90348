/*
 * Builds a pending request by letting the calendar factory fill the shared fields, then adding
 * what only a request has.
 */
#include "Source/bookings/Module/MTPendingBookingDO.h"

#include <utility>

MTPendingBookingDO MTPendingBookingDO::pendingBookingWithIdentifier(
    std::string identifier, std::uint64_t status, std::optional<foundation::Date> previousDate,
    std::optional<foundation::Date> date, std::vector<MTPossibleTimeDO> possibleTimes, bool tentative,
    std::optional<std::string> firstName, std::optional<std::string> lastName, std::optional<std::string> phone,
    std::uint64_t groupSize, std::optional<std::string> title, std::optional<std::string> question,
    std::optional<std::string> answer) {
  MTPendingBookingDO booking;
  // The cast selects the base class's assignment, so only the inherited part is overwritten;
  // pendingStatus, error and the reply flags keep their defaults.
  static_cast<MTCalendarBookingDO&>(booking) = calendarBookingWithIdentifier(
      std::move(identifier), status, date, std::move(firstName), std::move(lastName), std::move(phone), groupSize,
      std::move(title), std::move(question), std::move(answer));
  booking.possibleTimes = std::move(possibleTimes);
  booking.tentative = tentative;
  booking.previousDate = previousDate;
  return booking;
}
