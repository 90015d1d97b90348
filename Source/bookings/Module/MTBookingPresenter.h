#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Module/MTBookingErrorRecovererProtocol.h"
#include "Source/bookings/Module/MTBookingInteractor.h"
#include "Source/bookings/Module/MTBookingInteractorInputProtocol.h"
#include "Source/bookings/Module/MTBookingInteractorOutputProtocol.h"
#include "Source/bookings/Module/MTBookingPresenterProtocol.h"
#include "Source/bookings/Module/MTBookingViewProtocol.h"
#include "Source/bookings/Pending/KVBookingReplyAudience.h"
#include "Source/shell/module/MTPresenter.h"
#include "platform/ui/ViewController.h"
#include "Source/shell/router/MTRouterModules.h"

// The tablet bookings module: the pending requests as formatted display objects, the merchant's
// replies, the month of the calendar in view and the badge of pending requests.
//
// A successful reply marks its card at once and removes it 1.0 s later, by identity: nothing is
// removed when the list was reloaded meanwhile. An answer for a month other than the one last
// asked for is dropped. A request whose reply is under way (made here, on the phone or by an
// earlier screen) shows "Processing…" until that reply's answer, which this presenter hears
// while it shows the list. All of it runs on the main queue.
class MTBookingPresenter
    : public MTPresenter<MTBookingPresenter, MTBookingViewProtocol, MTBookingInteractorInputProtocol>,
      public MTBookingPresenterProtocol,
      public MTBookingInteractorOutputProtocol,
      public MTBookingErrorRecovererProtocol,
      public MTFeatureRefreshProtocol,
      public KVBookingReplyAudience {
 public:
  using Interactor = MTBookingInteractor;
  static std::optional<std::string> defaultStoryboardName() { return "MTBooking"; }
  static constexpr double kRemovalDelay = 1.0;
  static constexpr int kPendingWindowDays = 90;

  // MTAbstractPresenter
  void preparePresenterWithViewPresentationBlock(PresentationBlock block) override;

  // MTBookingPresenterProtocol
  void resetCachedBookings() override;
  void eventUpdateView() override;
  void eventUpdatePendingView() override;
  void eventUpdateCalendarViewWithBookingsStartingAt(foundation::Date start, foundation::Date end) override;
  std::size_t numberOfPendingBookings() const override;
  std::size_t numberOfPendingCancelledBookings() const override;
  std::size_t numberOfPendingNewBookings() const override;
  std::size_t numberOfPendingUrgentBookings() const override;
  std::optional<MTPendingBookingDO> pendingBookingAtIndex(std::size_t index) const override;
  void eventPendingSelected() override;
  void eventCalendarSelected() override;
  bool eventAcceptBooking(const std::string& bookingId, const std::optional<foundation::Date>& date) override;
  bool eventDeclineBooking(const std::string& bookingId) override;
  bool eventAcknowledgeBooking(const std::string& bookingId) override;
  void eventShowCompleteDescription(const std::string& bookingId) override;

  // MTBookingErrorRecovererProtocol
  bool eventRequesCalendarBookings() override;
  bool eventRequestPendingBookings() override;

  // MTBookingInteractorOutputProtocol
  void didReceiveCalendarBookings(const std::vector<MTCalendarBookingDO>& bookings, foundation::Date from) override;
  void didFailRequestCalendarBookings(const MTBookingError& error, foundation::Date from) override;
  void didReceivePendingBookings(const std::vector<MTPendingBookingDO>& bookings) override;
  void didFailRequestPendingBookings(const MTBookingError& error) override;
  void didConfirmBooking(const std::optional<MTPendingBookingDO>& booking) override;
  void didFailBookingConfirm(const std::optional<MTPendingBookingDO>& booking, const MTBookingError& error) override;
  void didDeclineBooking(const std::optional<MTPendingBookingDO>& booking) override;
  void didFailBookingDecline(const std::optional<MTPendingBookingDO>& booking, const MTBookingError& error) override;
  void didAcknowledgeBooking(const std::optional<MTPendingBookingDO>& booking) override;
  void didFailBookingAcknowledge(const std::optional<MTPendingBookingDO>& booking,
                                 const MTBookingError& error) override;
  void didNotKeepReply(const std::optional<MTPendingBookingDO>& booking) override;

  // KVBookingReplyAudience
  void replyAnswered(const std::string& bookingId, std::int32_t type) override;
  bool tellsReplyRefusal(const std::string& bookingId, const foundation::DomainError& error) override;

  const std::optional<std::vector<MTPendingBookingDO>>& cachedPendingBookings() const { return cached_; }
  const std::optional<foundation::Date>& currentDate() const { return currentDate_; }

  static MTCalendarBookingDO mt_formatCalendarBookingDO(MTCalendarBookingDO booking);
  static MTPendingBookingDO mt_formatPendingBookingDO(MTPendingBookingDO booking);
  // Weekday and month, day and time in the current locale ("Sat Dec 12, 3:00 PM").
  static std::string mt_formatPendingDate(foundation::Date date);

 private:
  std::optional<std::size_t> mt_indexOfBooking(const std::string& identifier) const;
  // Marks the request as answered by the merchant; false when a reply of theirs is already on its way.
  bool mt_startReply(const std::string& bookingId);
  void mt_didModifyPendingBooking(const std::optional<MTPendingBookingDO>& booking, std::uint64_t pendingStatus);
  void mt_didFailPendingBookingAction(const std::optional<MTPendingBookingDO>& booking, const MTBookingError& error);
  std::size_t mt_countPendingBookingsByStatus(std::uint64_t status) const;
  void mt_updateBadge();

  std::optional<std::vector<MTPendingBookingDO>> cached_;
  // Changes with every new or dropped list, so that a removal planned for one list never
  // touches another.
  std::uint64_t cacheGeneration_ = 0;
  std::optional<foundation::Date> currentDate_;
  std::optional<foundation::Date> currentEndDate_;
};
