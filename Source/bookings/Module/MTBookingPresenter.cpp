#include "Source/bookings/Module/MTBookingPresenter.h"

#include <utility>

#include "Source/bookings/Calendar/KolvaneCalendarDataSource.h"
#include "Source/bookings/Module/MTBookingCalendarMapping.h"
#include "Source/bookings/Pending/KVBookingPendingController.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

namespace {

// Whether a card's error is (or wraps) this refusal.
bool cardShowsRefusal(const foundation::DomainError& shown, const foundation::DomainError& refusal) {
  for (const foundation::DomainError* e = &shown; e; e = e->underlyingError().get()) {
    if (e->domain() == refusal.domain() && e->code() == refusal.code() &&
        e->localizedDescription() == refusal.localizedDescription()) {
      return true;
    }
  }
  return false;
}

}  // namespace

void MTBookingPresenter::preparePresenterWithViewPresentationBlock(PresentationBlock block) {
  if (auto interactor = this->interactor()) interactor->registerForPush();
  MTPresenter::preparePresenterWithViewPresentationBlock(std::move(block));
}

// MARK: Formatting

MTCalendarBookingDO MTBookingPresenter::mt_formatCalendarBookingDO(MTCalendarBookingDO booking) {
  booking.formattedDate = booking.date ? NSDateAddon::localeTimeString(*booking.date) : std::string();
  booking.formattedName = KVFormat::format("%@ %@", {booking.firstName.value_or(""), booking.lastName.value_or("")});
  booking.group = booking.groupSize > 1;
  booking.questionAvailable = booking.question && !booking.question->empty();
  return booking;
}

std::string MTBookingPresenter::mt_formatPendingDate(foundation::Date date) {
  foundation::DateFormatter formatter("", foundation::Locale::current(), foundation::TimeZone::system());
  formatter.setLocalizedDateFormatFromTemplate("MMMdh:mma");
  return KVFormat::format("%@ %@", {NSDateAddon::localeStringWithFormat(date, "EEE"),
                                    NSDateAddon::localeStringWithFormat(date, formatter.dateFormat())});
}

MTPendingBookingDO MTBookingPresenter::mt_formatPendingBookingDO(MTPendingBookingDO booking) {
  static_cast<MTCalendarBookingDO&>(booking) = mt_formatCalendarBookingDO(static_cast<MTCalendarBookingDO&>(booking));
  booking.formattedDate = booking.date ? mt_formatPendingDate(*booking.date) : std::string();
  booking.formattedPreviousDate = booking.previousDate ? mt_formatPendingDate(*booking.previousDate) : std::string();
  booking.multiplePossibleTimes =
      booking.tentative && (booking.status == MTBookingStatusRequested || booking.status == MTBookingStatusReschedule ||
                            booking.status == MTBookingStatusUrgent);
  booking.pendingStatus = MTPendingStatusWaiting;
  return booking;
}

// MARK: Events of the screens

void MTBookingPresenter::resetCachedBookings() {
  cached_.reset();
  ++cacheGeneration_;
}

void MTBookingPresenter::eventUpdateView() {
  const std::uint64_t count = interactor() ? interactor()->numberOfPendingBookings() : 0;
  auto view = this->view();
  if (!view) return;
  view->showPendingNumber(count);
  if (count != 0) {
    view->showPending();
  } else {
    view->showCalendar();
  }
}

void MTBookingPresenter::eventUpdatePendingView() {
  if (auto view = this->view()) view->showProgress();
  eventRequestPendingBookings();
}

void MTBookingPresenter::eventUpdateCalendarViewWithBookingsStartingAt(foundation::Date start, foundation::Date end) {
  currentDate_ = start;
  currentEndDate_ = end;
  if (auto view = this->view()) view->showProgress();
  if (auto interactor = this->interactor()) interactor->requestCalendarBookingsFrom(start, end);
}

std::size_t MTBookingPresenter::numberOfPendingBookings() const { return cached_ ? cached_->size() : 0; }

std::size_t MTBookingPresenter::mt_countPendingBookingsByStatus(std::uint64_t status) const {
  std::size_t count = 0;
  if (!cached_) return 0;
  for (const auto& booking : *cached_) {
    if (booking.status == status) ++count;
  }
  return count;
}

std::size_t MTBookingPresenter::numberOfPendingCancelledBookings() const {
  return mt_countPendingBookingsByStatus(MTBookingStatusUserDeclined);
}

std::size_t MTBookingPresenter::numberOfPendingNewBookings() const {
  return mt_countPendingBookingsByStatus(MTBookingStatusRequested) +
         mt_countPendingBookingsByStatus(MTBookingStatusReschedule);
}

std::size_t MTBookingPresenter::numberOfPendingUrgentBookings() const {
  return mt_countPendingBookingsByStatus(MTBookingStatusUrgent);
}

std::optional<MTPendingBookingDO> MTBookingPresenter::pendingBookingAtIndex(std::size_t index) const {
  if (!cached_ || index >= cached_->size()) return std::nullopt;
  return (*cached_)[index];
}

void MTBookingPresenter::eventPendingSelected() {
  if (auto view = this->view()) view->showPending();
}

void MTBookingPresenter::eventCalendarSelected() {
  if (auto view = this->view()) view->showCalendar();
}

bool MTBookingPresenter::eventAcceptBooking(const std::string& bookingId, const std::optional<foundation::Date>& date) {
  if (!mt_startReply(bookingId)) return true;
  if (auto interactor = this->interactor()) interactor->confirmBooking(bookingId, date);
  return true;
}

bool MTBookingPresenter::eventDeclineBooking(const std::string& bookingId) {
  if (!mt_startReply(bookingId)) return true;
  if (auto interactor = this->interactor()) interactor->declineBooking(bookingId);
  return true;
}

bool MTBookingPresenter::eventAcknowledgeBooking(const std::string& bookingId) {
  if (!mt_startReply(bookingId)) return true;
  if (auto interactor = this->interactor()) interactor->acknowledgeBooking(bookingId);
  return true;
}

bool MTBookingPresenter::mt_startReply(const std::string& bookingId) {
  const auto index = mt_indexOfBooking(bookingId);
  if (!index) return true;
  auto& cached = (*cached_)[*index];
  // One reply per request until its answer: a card set up anew meanwhile must not send another.
  if (cached.replying) return false;
  cached.replying = true;
  return true;
}

void MTBookingPresenter::eventShowCompleteDescription(const std::string& bookingId) {
  const auto index = mt_indexOfBooking(bookingId);
  if (!index) return;
  if (auto view = this->view()) view->showCompleteDescriptionForPendingBooking((*cached_)[*index]);
}

// MARK: Recovery

bool MTBookingPresenter::eventRequesCalendarBookings() {
  // The month in view is asked for again.
  if (!currentDate_) return false;
  eventUpdateCalendarViewWithBookingsStartingAt(*currentDate_, currentEndDate_.value_or(
                                                                   KolvaneCalendarDataSource::lastDayOfMonthForDate(
                                                                       *currentDate_)));
  return true;
}

bool MTBookingPresenter::eventRequestPendingBookings() {
  const foundation::Date now = foundation::Date::now();
  if (auto interactor = this->interactor()) {
    interactor->requestPendingBookingsFrom(now, NSDateAddon::dateByAddingCalendarDays(now, kPendingWindowDays));
  }
  return true;
}

// MARK: Answers of the interactor

void MTBookingPresenter::didReceiveCalendarBookings(const std::vector<MTCalendarBookingDO>& bookings,
                                                    foundation::Date from) {
  auto view = this->view();
  if (currentDate_ != from) return;  // a month no longer shown
  std::vector<MTCalendarBookingDO> formatted;
  for (const auto& booking : bookings) formatted.push_back(mt_formatCalendarBookingDO(booking));
  const auto days = MTBookingCalendarMapping::bookingCalendarMappingForBookings(formatted, from);
  if (!view) return;
  view->updateViewWithBookingRepresentations(days);
  view->hideProgress();
}

void MTBookingPresenter::didFailRequestCalendarBookings(const MTBookingError& error, foundation::Date from) {
  if (currentDate_ != from) return;
  auto view = this->view();
  if (!view) return;
  view->hideProgress();
  view->showError(error);
}

void MTBookingPresenter::didReceivePendingBookings(const std::vector<MTPendingBookingDO>& bookings) {
  std::vector<MTPendingBookingDO> formatted;
  for (const auto& booking : bookings) {
    formatted.push_back(mt_formatPendingBookingDO(booking));
    // A reply on its way stays so through a reload of the list.
    if (const auto index = mt_indexOfBooking(booking.identifier)) {
      formatted.back().replying = formatted.back().replying || (*cached_)[*index].replying;
      formatted.back().replyNotKept = (*cached_)[*index].replyNotKept;
    }
  }
  cached_ = std::move(formatted);
  ++cacheGeneration_;
  // From now on it hears the answers of replies it did not make (held weakly).
  KVBookingPendingController::bookingController().addAudience(
      std::dynamic_pointer_cast<KVBookingReplyAudience>(shared_from_this()));
  if (auto view = this->view()) {
    view->hideProgress();
    view->updatePendingBookings();
  }
  mt_updateBadge();
}

void MTBookingPresenter::didFailRequestPendingBookings(const MTBookingError& error) {
  // The cards on screen stay as they were.
  auto view = this->view();
  if (!view) return;
  view->hideProgress();
  view->showError(error);
}

void MTBookingPresenter::didConfirmBooking(const std::optional<MTPendingBookingDO>& booking) {
  mt_didModifyPendingBooking(booking, MTPendingStatusAccepted);
}
void MTBookingPresenter::didDeclineBooking(const std::optional<MTPendingBookingDO>& booking) {
  mt_didModifyPendingBooking(booking, MTPendingStatusDeclined);
}
void MTBookingPresenter::didAcknowledgeBooking(const std::optional<MTPendingBookingDO>& booking) {
  mt_didModifyPendingBooking(booking, MTPendingStatusAcknowledged);
}
void MTBookingPresenter::didFailBookingConfirm(const std::optional<MTPendingBookingDO>& booking,
                                               const MTBookingError& error) {
  mt_didFailPendingBookingAction(booking, error);
}
void MTBookingPresenter::didFailBookingDecline(const std::optional<MTPendingBookingDO>& booking,
                                               const MTBookingError& error) {
  mt_didFailPendingBookingAction(booking, error);
}
void MTBookingPresenter::didFailBookingAcknowledge(const std::optional<MTPendingBookingDO>& booking,
                                                   const MTBookingError& error) {
  mt_didFailPendingBookingAction(booking, error);
}

void MTBookingPresenter::didNotKeepReply(const std::optional<MTPendingBookingDO>& booking) {
  const auto index = booking ? mt_indexOfBooking(booking->identifier) : std::nullopt;
  if (!index) return;
  auto& cached = (*cached_)[*index];
  // An earlier failure's message no longer belongs to the reply now under way.
  cached.error.reset();
  cached.replyNotKept = true;
  if (auto view = this->view()) view->updatePendingBookingAtIndex(*index);
}

std::optional<std::size_t> MTBookingPresenter::mt_indexOfBooking(const std::string& identifier) const {
  if (!cached_) return std::nullopt;
  for (std::size_t index = 0; index < cached_->size(); ++index) {
    if ((*cached_)[index].identifier == identifier) return index;
  }
  return std::nullopt;
}

void MTBookingPresenter::mt_didModifyPendingBooking(const std::optional<MTPendingBookingDO>& booking,
                                                    std::uint64_t pendingStatus) {
  const auto index = booking ? mt_indexOfBooking(booking->identifier) : std::nullopt;
  if (index) {
    auto& cached = (*cached_)[*index];
    cached.error.reset();
    cached.replyNotKept = false;
    cached.replying = false;
    cached.pendingStatus = pendingStatus;
    if (auto view = this->view()) view->updatePendingBookingAtIndex(*index);
    const std::string identifier = cached.identifier;
    const std::uint64_t generation = cacheGeneration_;
    std::weak_ptr<MTAbstractPresenter> weak = weak_from_this();
    foundation::RunLoop::main().postAfter(kRemovalDelay, [weak, identifier, generation] {
      auto self = std::static_pointer_cast<MTBookingPresenter>(weak.lock());
      if (!self || self->cacheGeneration_ != generation) return;
      const auto current = self->mt_indexOfBooking(identifier);
      if (!current) return;
      self->cached_->erase(self->cached_->begin() + static_cast<std::ptrdiff_t>(*current));
      if (auto view = self->view()) view->deletePendingBookingAtIndex(*current);
    });
  }
  mt_updateBadge();
}

void MTBookingPresenter::mt_didFailPendingBookingAction(const std::optional<MTPendingBookingDO>& booking,
                                                        const MTBookingError& error) {
  const auto index = booking ? mt_indexOfBooking(booking->identifier) : std::nullopt;
  if (!index) return;
  (*cached_)[*index].error = error;
  (*cached_)[*index].replyNotKept = false;
  (*cached_)[*index].replying = false;
  if (auto view = this->view()) view->updatePendingBookingAtIndex(*index);
}

void MTBookingPresenter::replyAnswered(const std::string& bookingId, std::int32_t type) {
  const auto index = mt_indexOfBooking(bookingId);
  // Its own replies' cards heard it from their completion already.
  if (!index || !(*cached_)[*index].replying) return;
  const std::uint64_t status = type == KVBookingControllerAction::kTypeAccept    ? MTPendingStatusAccepted
                               : type == KVBookingControllerAction::kTypeDecline ? MTPendingStatusDeclined
                                                                                 : MTPendingStatusAcknowledged;
  mt_didModifyPendingBooking((*cached_)[*index], status);
}

bool MTBookingPresenter::tellsReplyRefusal(const std::string& bookingId, const foundation::DomainError& error) {
  const auto index = mt_indexOfBooking(bookingId);
  auto shown = view();
  if (!index || !shown) return false;
  // A reply made elsewhere: its card shows the refusal as one made here would.
  if ((*cached_)[*index].replying) {
    mt_didFailPendingBookingAction((*cached_)[*index], MTBookingError::generalErrorWithError(error));
  }
  // Told by the card only when it shows this refusal (set above, or by the card's own reply just
  // before; not an older error it still holds) to a merchant looking at the list: in the
  // background, with the calendar shown, or with no card showing it, the application's notice
  // tells and counts it.
  const auto& held = (*cached_)[*index].error;
  return held && cardShowsRefusal(*held, error) && shown->showsPendingList() &&
         ui::Application::shared().applicationState() == ui::ApplicationState::Active;
}

void MTBookingPresenter::mt_updateBadge() {
  auto view = this->view();
  if (view && interactor()) view->showPendingNumber(interactor()->numberOfPendingBookings());
}
