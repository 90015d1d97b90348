#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Module/MTBookingError.h"
#include "Source/bookings/Module/MTCalendarBookingDO.h"
#include "Source/bookings/Module/MTPossibleTimeDO.h"

// Where a pending request stands on the tablet: formatted and waiting, or answered.
enum MTPendingStatus : std::uint64_t {
  MTPendingStatusNone = 0,
  MTPendingStatusWaiting = 1,
  MTPendingStatusAccepted = 2,
  MTPendingStatusDeclined = 3,
  MTPendingStatusAcknowledged = 4,
};

// One pending request as its card shows it. Two are the same request when their identifiers
// are equal.
class MTPendingBookingDO : public MTCalendarBookingDO {
 public:
  static MTPendingBookingDO pendingBookingWithIdentifier(
      std::string identifier, std::uint64_t status, std::optional<foundation::Date> previousDate,
      std::optional<foundation::Date> date, std::vector<MTPossibleTimeDO> possibleTimes, bool tentative,
      std::optional<std::string> firstName, std::optional<std::string> lastName, std::optional<std::string> phone,
      std::uint64_t groupSize, std::optional<std::string> title, std::optional<std::string> question,
      std::optional<std::string> answer);

  std::vector<MTPossibleTimeDO> possibleTimes;
  std::optional<foundation::Date> previousDate;
  bool tentative = false;
  std::uint64_t pendingStatus = MTPendingStatusNone;
  // Set by the presenter.
  bool multiplePossibleTimes = false;
  std::optional<std::string> formattedPreviousDate;
  // The error of the last failed reply.
  std::optional<MTBookingError> error;
  // The reply under way could not be kept on this device (it is sent all the same); cleared by
  // its answer.
  bool replyNotKept = false;
  // A reply of the merchant is on its way: the card shows its progress, not its buttons.
  bool replying = false;

  bool isTentative() const { return tentative; }
  bool hasMultiplePossibleTimes() const { return multiplePossibleTimes; }
  std::uint64_t bookingStatus() const { return status; }
  std::optional<foundation::Date> bookingDate() const { return date; }

  bool isEqual(const MTPendingBookingDO& other) const { return identifier == other.identifier; }
};
