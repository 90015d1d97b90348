/*
 * Builds a calendar booking from raw values; the group and question flags and the formatted texts
 * keep their defaults until the presenter formats it.
 */
#include "Source/bookings/Module/MTCalendarBookingDO.h"

#include <utility>

MTCalendarBookingDO MTCalendarBookingDO::calendarBookingWithIdentifier(
    std::string identifier, std::uint64_t status, std::optional<foundation::Date> date,
    std::optional<std::string> firstName, std::optional<std::string> lastName, std::optional<std::string> phone,
    std::uint64_t groupSize, std::optional<std::string> title, std::optional<std::string> question,
    std::optional<std::string> answer) {
  MTCalendarBookingDO booking;
  booking.identifier = std::move(identifier);
  // The status is stored unchecked, so a number outside MTBookingStatus is kept as it came.
  booking.status = status;
  booking.date = date;
  booking.firstName = std::move(firstName);
  booking.lastName = std::move(lastName);
  booking.phone = std::move(phone);
  booking.groupSize = groupSize;
  booking.title = std::move(title);
  booking.question = std::move(question);
  booking.answer = std::move(answer);
  return booking;
}
