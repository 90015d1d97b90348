#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// Status codes of a booking as the tablet booking views read them.
enum MTBookingStatus : std::uint64_t {
  MTBookingStatusUrgent = 1,
  MTBookingStatusRequested = 2,
  MTBookingStatusUserDeclined = 3,
  MTBookingStatusConfirmed = 4,
  MTBookingStatusReschedule = 5,
  MTBookingStatusMerchantDeclined = 6,
  MTBookingStatusUnknown = std::numeric_limits<std::uint64_t>::max(),
};

// One booking of the calendar, as its views show it. The booking fields are set at creation;
// the presenter fills the formatting fields.
class MTCalendarBookingDO {
 public:
  static MTCalendarBookingDO calendarBookingWithIdentifier(
      std::string identifier, std::uint64_t status, std::optional<foundation::Date> date,
      std::optional<std::string> firstName, std::optional<std::string> lastName, std::optional<std::string> phone,
      std::uint64_t groupSize, std::optional<std::string> title, std::optional<std::string> question,
      std::optional<std::string> answer);

  std::string identifier;
  std::uint64_t status = MTBookingStatusUnknown;
  std::optional<foundation::Date> date;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::optional<std::string> phone;
  std::uint64_t groupSize = 0;
  std::optional<std::string> title;
  std::optional<std::string> question;
  std::optional<std::string> answer;

  // Set by the presenter.
  bool group = false;
  bool questionAvailable = false;
  std::optional<std::string> formattedName;
  std::optional<std::string> formattedDate;

  bool isGroup() const { return group; }
  bool isQuestionAvailable() const { return questionAvailable; }
};
