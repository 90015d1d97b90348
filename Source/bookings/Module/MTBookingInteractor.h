#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Module/MTBookingDataManager.h"
#include "Source/bookings/Module/MTBookingInteractorInputProtocol.h"
#include "Source/bookings/Module/MTBookingInteractorOutputProtocol.h"
#include "Source/bookings/Module/MTPossibleTimeDO.h"
#include "Source/shell/module/MTInteractor.h"

class KVBooking;

// The bookings module's interactor: listings and replies through the data manager, bookings
// turned into display objects, the start times of tentative requests, failures wrapped into the
// module's errors with the presenter as recoverer, and the stored pending count kept up to date.
// Requests under way hold the interactor; answers reach the presenter only while it is there.
class MTBookingInteractor
    : public MTInteractor<MTBookingInteractorOutputProtocol, MTBookingDataManagerInputProtocol>,
      public MTBookingInteractorInputProtocol,
      public std::enable_shared_from_this<MTBookingInteractor> {
 public:
  using DataManager = MTBookingDataManager;

  void requestCalendarBookingsFrom(foundation::Date from, foundation::Date to) override;
  void requestPendingBookingsFrom(foundation::Date from, foundation::Date to) override;
  void confirmBooking(const std::string& bookingId, const std::optional<foundation::Date>& date) override;
  void declineBooking(const std::string& bookingId) override;
  void acknowledgeBooking(const std::string& bookingId) override;
  void registerForPush() override;
  std::uint64_t numberOfPendingBookings() override;

  // Display objects of a booking (none for a null booking).
  static std::optional<MTCalendarBookingDO> mt_calendarBookingDO(const std::shared_ptr<KVBooking>& booking);
  static std::optional<MTPendingBookingDO> mt_pendingBookingDO(const std::shared_ptr<KVBooking>& booking);
  static std::uint64_t mt_calendarStatusCode(const std::optional<std::string>& status);
  static std::uint64_t mt_pendingStatusCode(const std::optional<std::string>& status);
  // Every start a merchant may choose: the booking's own time, or for a tentative request every
  // half hour of each proposed window that still leaves room for the window's duration (the
  // first start of a window always). Unsorted, in the order of generation.
  static std::vector<foundation::Date> mt_possibleStartTimesForBooking(const KVBooking& booking);
  // Grouped by local day, days and times ascending.
  static std::vector<MTPossibleTimeDO> mt_possibleTimeDOs(const std::vector<foundation::Date>& times);

 private:
  std::shared_ptr<MTBookingErrorRecovererProtocol> mt_recoverer() const;
  // The answer to a reply: one pending booking fewer when it went through; the presenter hears
  // `done` with the booking, or `failed` with it and the module's error that `wrap` makes.
  using ReplyDone = void (MTBookingInteractorOutputProtocol::*)(const std::optional<MTPendingBookingDO>&);
  using ReplyFailed = void (MTBookingInteractorOutputProtocol::*)(const std::optional<MTPendingBookingDO>&,
                                                                   const MTBookingError&);
  using ReplyError = std::function<MTBookingError(const foundation::DomainError& error,
                                                  const std::shared_ptr<MTBookingErrorRecovererProtocol>& recoverer)>;
  MTBookingDataManagerInputProtocol::BookingCompletion mt_replyCompletion(const std::string& bookingId, ReplyDone done,
                                                                          ReplyFailed failed, ReplyError wrap);
  // Tells the presenter that the reply could not be kept on this device.
  MTBookingDataManagerInputProtocol::ReplyNotKept mt_replyNotKept(const std::string& bookingId);
};
