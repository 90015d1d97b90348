/*
 * Checks how bookings are listed, answered and shown, against a sandbox back end that records each
 * request and can be told to fail one. The first fixture calls the data manager alone and looks at
 * query values, PUT bodies and error codes. The second drives a presenter, whose view logs its
 * calls as strings such as "showPendingNumber 7", and checks those calls, the cards and the badge.
 * Answers come through the run loop, so a test acts, waits for a condition and then asserts; the
 * delayed removal of a card needs the clock moved on by hand. Replies look the booking up in the
 * local store, so a pending list has to be loaded first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/KVBooking.h"
#include "Source/bookings/Module/MTBookingDataManager.h"
#include "Source/bookings/Module/MTBookingError.h"
#include "Source/bookings/Module/MTBookingInteractor.h"
#include "Source/bookings/Calendar/KolvaneCalendarDataSource.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KolvaneCalendarUtilities.h"
#include "Source/shell/NSDateAddon.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TimeZone.h"
#include "tests/Source/bookings/BookingTestSupport.h"

namespace {

using foundation::Date;
using foundation::Json;
using Bookings = MTBookingDataManagerInputProtocol::Bookings;

// The helpers' completions write what they share: an answer that comes after a wait that gave up
// comes after the helper returned.
class BookingDataManagerTest : public BookingSandboxTest {
 protected:
  // Lists the next 90 days and waits for the answer. Tests also call it just for its side effect:
  // the listed bookings land in the local store, where fetchWithIdentifier and the replies find
  // them.
  Bookings pending() {
    struct Listed {
      Bookings bookings;
      bool done = false;
    };
    auto listed = std::make_shared<Listed>();
    const Date now = Date::now();
    manager_.pendingBookingsFrom(now, NSDateAddon::dateByAddingCalendarDays(now, 90), [listed](const auto& bookings, const auto& error) {
      EXPECT_FALSE(error);
      listed->bookings = bookings;
      listed->done = true;
    });
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void. After a
    // wait that gave up, the test goes on with an empty list.
    EXPECT_TRUE(waitFor([listed] { return listed->done; }));
    return listed->bookings;
  }
  // Runs one reply to its end. The caller's function receives the completion to pass on, and the
  // result is the error, empty on success. The booking handed to the completion goes to the
  // optional out parameter.
  std::optional<foundation::DomainError> reply(const std::function<void(MTBookingDataManager::BookingCompletion)>& send,
                                               std::shared_ptr<KVBooking>* answered = nullptr) {
    struct Replied {
      std::optional<foundation::DomainError> error;
      std::shared_ptr<KVBooking> booking;
      // A count and not a flag, so that a completion called twice is noticed.
      int calls = 0;
    };
    auto replied = std::make_shared<Replied>();
    send([replied](const auto& booking, const auto& error) {
      ++replied->calls;
      replied->error = error;
      replied->booking = booking;
    });
    EXPECT_TRUE(waitFor([replied] { return replied->calls > 0; }));
    // The wait ends at the first call; draining the loop gives a second one already queued the
    // chance to run before the count is compared with 1.
    foundation::RunLoop::main().drain();
    EXPECT_EQ(replied->calls, 1);
    // Overwritten even when the answer carried no booking, so a null here means the completion got
    // null.
    if (answered) *answered = replied->booking;
    return replied->error;
  }
  // gtest builds a new fixture object for each test, so no test sees another one's manager.
  MTBookingDataManager manager_;
};

TEST_F(BookingDataManagerTest, ListingsAskForTheirStatusesAndSeenFlag) {
  const auto bookings = pending();
  std::vector<std::string> ids;
  for (const auto& booking : bookings) ids.push_back(booking->identifier().value_or(""));
  // Unseen requests and customer cancellations only; the seen request rr-10001-10 stays out.
  EXPECT_NE(std::find(ids.begin(), ids.end(), "rr-10001-08"), ids.end());
  EXPECT_EQ(std::find(ids.begin(), ids.end(), "rr-10001-10"), ids.end());
  // This one is a confirmed booking, and confirmed is not among the two statuses the pending list
  // asks for.
  EXPECT_EQ(std::find(ids.begin(), ids.end(), "rr-10001-06"), ids.end());
  const auto sent = sandbox().requests("GET", requestsPath());
  // One listing makes one GET. ASSERT, because the lines below index the first element.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].queryValue("merchant_seen"), "0");
  EXPECT_EQ(sent[0].queryValue("payload_version"), "3");
  std::vector<std::string> statuses;
  // The key statuses[] is repeated once per status, so the whole query is walked to collect them.
  // The comparison below also fixes their order.
  for (const auto& [key, value] : sent[0].query) {
    if (key == "statuses[]") statuses.push_back(value);
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"user_declined", "requested"}));

  bool done = false;
  manager_.calendarBookingsFrom(Date::now(), Date::now().addingTimeInterval(86400 * 30),
                                [&](const auto&, const auto& error) {
                                  EXPECT_FALSE(error);
                                  done = true;
                                });
  ASSERT_TRUE(waitFor([&] { return done; }));
  // The pending list's request came earlier on the same path, so the calendar's is the last one.
  const auto calendar = sandbox().requests("GET", requestsPath()).back();
  // The parameter is absent altogether: the calendar takes seen and unseen bookings alike.
  EXPECT_FALSE(calendar.queryValue("merchant_seen"));
  statuses.clear();
  for (const auto& [key, value] : calendar.query) {
    if (key == "statuses[]") statuses.push_back(value);
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"user_declined", "merchant_declined", "confirmed"}));
}

TEST_F(BookingDataManagerTest, EachReplySendsItsExactBody) {
  // Without this the store holds none of the bookings answered below, and each reply would end in
  // an error with no request sent.
  pending();
  // The first proposed window of rr-10001-02 starts 70 h from the data's hour; its service lasts 3 h.
  auto tentative = KVBooking::fetchWithIdentifier(std::string("rr-10001-02"));
  ASSERT_TRUE(tentative);
  const Date start = *tentative->sortingDate();
  EXPECT_FALSE(reply([&](auto completion) { manager_.confirmBooking("rr-10001-02", start, completion, {}); }));
  // A reply with a start sends both ends of the slot: the start, and the start plus the service's
  // 3 h, which is 10800 s.
  EXPECT_EQ(body(puts("rr-10001-02").at(0)),
            (Json{{"initial_time", NSDateAddon::strFromZ(start)},
                  {"final_time", NSDateAddon::strFromZ(start.addingTimeInterval(10800))},
                  {"status", "confirmed"}}));

  // Without a chosen start the body carries the status alone and no times.
  EXPECT_FALSE(reply([&](auto completion) { manager_.confirmBooking("rr-10001-01", std::nullopt, completion, {}); }));
  EXPECT_EQ(body(puts("rr-10001-01").at(0)), (Json{{"status", "confirmed"}}));
  EXPECT_FALSE(reply([&](auto completion) { manager_.declineBooking("rr-10001-05", completion, {}); }));
  EXPECT_EQ(body(puts("rr-10001-05").at(0)), (Json{{"status", "merchant_declined"}}));
  // An acknowledgement sends no status, so the customer's cancellation stays as it is; the flag
  // goes as the string "true", not as a boolean.
  EXPECT_FALSE(reply([&](auto completion) { manager_.acknowledgeBooking("rr-10001-08", completion, {}); }));
  EXPECT_EQ(body(puts("rr-10001-08").at(0)), (Json{{"merchant_seen", "true"}}));
}

TEST_F(BookingDataManagerTest, ConfirmParamsAddTheDurationInUTC) {
  pending();
  auto booking = KVBooking::fetchWithIdentifier(std::string("rr-10001-01"));
  ASSERT_TRUE(booking);
  // Replaces the loaded duration with 5400 s, or 90 minutes, so that the end is known: 10:00 plus
  // 1 h 30 min gives 11:30.
  booking->setDurationValue(5400);
  // A fixed instant parsed in UTC keeps the expected strings independent of the machine's zone and
  // of today's date.
  const Date start = *foundation::DateFormatter::posixUtc("yyyy-MM-dd'T'HH:mm:ss'Z'").date("2030-03-04T10:00:00Z");
  const auto params = MTBookingDataManager::confirmParams(*booking, start);
  ASSERT_TRUE(params);
  EXPECT_EQ((*params)["initial_time"], "2030-03-04T10:00:00Z");
  EXPECT_EQ((*params)["final_time"], "2030-03-04T11:30:00Z");
  // No start gives no parameters at all, which is why a confirmation without a time sends only its
  // status.
  EXPECT_FALSE(MTBookingDataManager::confirmParams(*booking, std::nullopt));
}

TEST_F(BookingDataManagerTest, AFailedReplyHandsBackTheStoredBooking) {
  pending();
  // The fault is used up by one request: the retry tests below script a single fault and expect
  // the second PUT to succeed.
  sandbox().script("PUT", requestPath("rr-10001-01"), sandbox::Fault::withStatus(500));
  std::shared_ptr<KVBooking> answered;
  const auto error = reply([&](auto completion) { manager_.declineBooking("rr-10001-01", completion, {}); }, &answered);
  ASSERT_TRUE(error);
  // This is the data manager's own code. The presenter turns the same status 500 into 803 before
  // it reaches a card.
  EXPECT_EQ(error->code(), 11000);
  // A refused reply gives both an error and the booking, unlike a reply for a booking that is not
  // stored, which gives the error with a null booking.
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->identifier(), "rr-10001-01");
}

// The lookup in the store comes before any request, so an unknown identifier fails on the device
// with 13000.
TEST_F(BookingDataManagerTest, AReplyForABookingNoLongerStoredSendsNothing) {
  std::shared_ptr<KVBooking> answered;
  const auto error = reply([&](auto completion) { manager_.confirmBooking("rr-gone", std::nullopt, completion, {}); },
                           &answered);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), 13000);
  EXPECT_FALSE(answered);
  EXPECT_TRUE(sandbox().requests("PUT", requestPath("rr-gone")).empty());
  // The path of the whole collection is checked as well, so a PUT that lost its identifier on the
  // way would also be caught.
  EXPECT_TRUE(sandbox().requests("PUT", requestsPath()).empty());
}

TEST_F(BookingDataManagerTest, TheStoredCountNeverGoesBelowZero) {
  EXPECT_EQ(manager_.numberOfPendingBookings(), 0u);
  manager_.decreaseNumberOfPendingBookings();
  EXPECT_EQ(manager_.numberOfPendingBookings(), 0u);
  EXPECT_EQ(KVBasicStore::numberForKey(MTBookingDataManager::kPendingBookingsCountKey), 0.0);
  // Traces the floor: 0 stays 0, 1 becomes 0 and 2 becomes 1.
  for (std::uint64_t stored : {0u, 1u, 2u}) {
    manager_.setNumberOfPendingBookings(stored);
    manager_.decreaseNumberOfPendingBookings();
    // The count is unsigned, so 0 - 1 would wrap to a huge number; the expected value needs the
    // same guard as the code under test.
    EXPECT_EQ(manager_.numberOfPendingBookings(), stored > 0 ? stored - 1 : 0) << stored;
  }
}

// MARK: The module

class BookingModuleTest : public BookingSandboxTest {};

TEST_F(BookingModuleTest, PendingListIsSortedCountedAndFormatted) {
  auto presenter = makeModule();
  loadPending(presenter);
  // The whole sequence is compared, so order counts: progress goes before the list is refreshed,
  // and the number follows the refresh.
  EXPECT_EQ(view_->calls,
            (std::vector<std::string>{"showProgress", "hideProgress", "updatePendingBookings", "showPendingNumber 7"}));
  std::vector<std::string> order;
  for (std::size_t i = 0; i < presenter->numberOfPendingBookings(); ++i) {
    order.push_back(presenter->pendingBookingAtIndex(i)->identifier);
  }
  // Urgent, cancelled, rescheduled, then the rest by date.
  EXPECT_EQ(order, (std::vector<std::string>{"rr-10001-03", "rr-10001-08", "rr-10001-04", "rr-10001-01", "rr-10001-02",
                                             "rr-10001-11", "rr-10001-05"}));
  // Seven cards have indexes 0 to 6; one past the end answers empty instead of failing.
  EXPECT_FALSE(presenter->pendingBookingAtIndex(7));
  EXPECT_EQ(presenter->numberOfPendingUrgentBookings(), 1u);
  EXPECT_EQ(presenter->numberOfPendingCancelledBookings(), 1u);
  // The three groups add up to the list, 1 + 1 + 5 = 7, so the rescheduled request counts among
  // the new ones.
  EXPECT_EQ(presenter->numberOfPendingNewBookings(), 5u);
  // Index 4 is rr-10001-02 in the order checked above. Other tests in this fixture rely on the
  // same positions.
  const auto tentative = *presenter->pendingBookingAtIndex(4);
  EXPECT_TRUE(tentative.hasMultiplePossibleTimes());
  EXPECT_EQ(tentative.pendingStatus, MTPendingStatusWaiting);
  EXPECT_EQ(tentative.formattedName, "Marcus Oyelaran");
  EXPECT_TRUE(tentative.isGroup());
  const auto rescheduled = *presenter->pendingBookingAtIndex(2);
  EXPECT_EQ(rescheduled.status, MTBookingStatusReschedule);
  EXPECT_FALSE(rescheduled.formattedPreviousDate.value_or("").empty());
  // The count is stored as well as shown; the opening tab is chosen from this stored number.
  EXPECT_EQ(KVBasicStore::numberForKey("kPendingBookingsCount"), 7.0);
}

// The choice is made from the stored count before any list is loaded: 0 opens the calendar, 3
// opens the pending list.
TEST_F(BookingModuleTest, StoredCountChoosesTheOpeningTab) {
  auto presenter = makeModule();
  presenter->eventUpdateView();
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"showPendingNumber 0", "showCalendar"}));
  KVBasicStore::setNilNumber(3, "kPendingBookingsCount");
  view_->calls.clear();
  presenter->eventUpdateView();
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"showPendingNumber 3", "showPending"}));
}

TEST_F(BookingModuleTest, AReplyMarksTheCardAtOnceAndRemovesItOneSecondLater) {
  auto presenter = makeModule();
  loadPending(presenter);
  view_->calls.clear();
  presenter->eventDeclineBooking("rr-10001-01");
  presenter->eventAcceptBooking("rr-10001-05", std::nullopt);
  // Waits for both requests and for both badge updates, since a PUT is recorded before its answer
  // has been handled. An rfind from position 0 that returns 0 is a prefix test.
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-01").size() == 1 && puts("rr-10001-05").size() == 1 &&
                                   std::count_if(view_->calls.begin(), view_->calls.end(), [](const auto& c) {
                                     return c.rfind("showPendingNumber", 0) == 0;
                                   }) == 2; }));
  // Indexes 3 and 6 are rr-10001-01 and rr-10001-05; both cards keep their places until the second
  // has passed.
  EXPECT_EQ(presenter->pendingBookingAtIndex(3)->pendingStatus, MTPendingStatusDeclined);
  EXPECT_EQ(presenter->pendingBookingAtIndex(6)->pendingStatus, MTPendingStatusAccepted);
  EXPECT_EQ(view_->badge, 5u);  // the badge drops at once
  // Badge and list differ on purpose during that second: 7 - 2 = 5 on the badge, while all seven
  // cards are still listed.
  EXPECT_EQ(presenter->numberOfPendingBookings(), 7u);
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < 7; ++i) shown.push_back(presenter->pendingBookingAtIndex(i)->identifier);
  // Moves the clock to the planned removals. If the decline is handled first the indexes are 3
  // then 5, because the other card has moved up by one; the other way round they are 6 then 3.
  advance(1.0);
  // Replaying the deletions on the list as it was shows that each removed its own card, in
  // whichever order the answers came: no index is a stale one.
  std::vector<std::string> removed;
  for (const auto& call : view_->calls) {
    if (call.rfind("deletePendingBookingAtIndex ", 0) != 0) continue;
    // The prefix is 28 characters long, so substr(27) starts at its closing space, which stoul
    // skips.
    const auto index = static_cast<std::size_t>(std::stoul(call.substr(27)));
    ASSERT_LT(index, shown.size());
    removed.push_back(shown[index]);
    shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(index));
  }
  // The two answers may come in either order, so the identifiers are sorted before they are
  // compared.
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"rr-10001-01", "rr-10001-05"}));
  ASSERT_EQ(presenter->numberOfPendingBookings(), 5u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(presenter->pendingBookingAtIndex(i)->identifier, shown[i]);
}

TEST_F(BookingModuleTest, ARemovalPlannedForAReloadedListTouchesNothing) {
  auto presenter = makeModule();
  loadPending(presenter);
  presenter->eventDeclineBooking("rr-10001-01");
  // The card is marked now and its removal is planned, but not yet due.
  ASSERT_TRUE(waitFor([&] { return view_->saw("updatePendingBookingAtIndex 3"); }));
  // The new list no longer holds the declined booking, and index 3 is now rr-10001-02. A removal
  // still acting on index 3 would take away a card nobody answered.
  loadPending(presenter);
  advance(1.0);
  EXPECT_FALSE(view_->saw("deletePendingBookingAtIndex 3"));
  EXPECT_EQ(presenter->numberOfPendingBookings(), 6u);
}

TEST_F(BookingModuleTest, FailedRepliesStayOnTheCardWithTheirErrors) {
  auto presenter = makeModule();
  loadPending(presenter);
  // Pairs a back end status with the error expected on the card. Code 803 stands for both the
  // conflict and the server failure, so the recovery options are what tells them apart.
  const struct {
    const char* name;
    int status;
    long code;
    bool retry;
  } cases[] = {{"conflict", 409, 803, false}, {"other", 422, 800, false}, {"server", 500, 803, true}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    view_->calls.clear();
    // Requests add up over the rows. When the 500 row starts, two have been sent, so its failed
    // PUT is at index 2 and its retry makes four.
    const std::size_t before = puts("rr-10001-02").size();
    sandbox().script("PUT", requestPath("rr-10001-02"), sandbox::Fault::withStatus(entry.status));
    const Date start = presenter->pendingBookingAtIndex(4)->possibleTimes.at(0).times.at(0);
    presenter->eventAcceptBooking("rr-10001-02", start);
    ASSERT_TRUE(waitFor([&] { return view_->saw("updatePendingBookingAtIndex 4"); }));
    const auto card = *presenter->pendingBookingAtIndex(4);
    ASSERT_TRUE(card.error);
    EXPECT_EQ(card.error->code(), entry.code);
    // The card goes back to waiting and keeps its place, so the next row can answer the same
    // booking at index 4 again.
    EXPECT_EQ(card.pendingStatus, MTPendingStatusWaiting);
    EXPECT_EQ(card.error->localizedRecoveryOptions().has_value(), entry.retry);
    EXPECT_EQ(view_->badge, 7u);
    if (entry.code == 803 && !entry.retry) {
      EXPECT_EQ(card.error->suggestedMessage(), "This booking was changed in the meantime. Please refresh and try again.");
      EXPECT_EQ(card.error->suggestedCancelButtonTitle(), "Dismiss");
    }
    if (entry.retry) {
      EXPECT_EQ(card.error->suggestedMessage(), "The request could not be completed. Please try again.");
      // The retry sends the same reply again, with the same start.
      EXPECT_TRUE(card.error->attemptRecovery(0));
      ASSERT_TRUE(waitFor([&] { return puts("rr-10001-02").size() == before + 2; }));
      EXPECT_EQ(body(puts("rr-10001-02").back()), body(puts("rr-10001-02")[before]));
      EXPECT_EQ(body(puts("rr-10001-02").back())["initial_time"], NSDateAddon::strFromZ(start));
      ASSERT_TRUE(waitFor([&] { return presenter->pendingBookingAtIndex(4)->pendingStatus == MTPendingStatusAccepted; }));
      EXPECT_EQ(view_->badge, 6u);
      // The retry has succeeded and the card is accepted, so the test ends here. The row with a
      // retry must stay last, as a row after it would not run.
      return;
    }
  }
}

TEST_F(BookingModuleTest, AFailedDeclineOrAcknowledgementRetriesTheSameReply) {
  auto presenter = makeModule();
  loadPending(presenter);
  // Finds a card by identifier, because a card answered in an earlier row may have been removed
  // meanwhile, which shifts the indexes.
  auto cardOf = [&](const std::string& id) -> std::optional<MTPendingBookingDO> {
    for (std::size_t i = 0; i < presenter->numberOfPendingBookings(); ++i) {
      if (presenter->pendingBookingAtIndex(i)->identifier == id) return presenter->pendingBookingAtIndex(i);
    }
    return std::nullopt;
  };
  const struct {
    const char* id;
    bool decline;
    Json body;
    std::uint64_t status;
  } cases[] = {{"rr-10001-05", true, Json{{"status", "merchant_declined"}}, MTPendingStatusDeclined},
               {"rr-10001-08", false, Json{{"merchant_seen", "true"}}, MTPendingStatusAcknowledged}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.id);
    // Read anew for each row, since each successful retry lowers it by one: 7 to 6, then 6 to 5.
    const auto badge = view_->badge;
    sandbox().script("PUT", requestPath(entry.id), sandbox::Fault::withStatus(500));
    if (entry.decline) {
      presenter->eventDeclineBooking(entry.id);
    } else {
      presenter->eventAcknowledgeBooking(entry.id);
    }
    ASSERT_TRUE(waitFor([&] { return cardOf(entry.id) && cardOf(entry.id)->error; }));
    const auto card = *cardOf(entry.id);
    EXPECT_EQ(card.pendingStatus, MTPendingStatusWaiting);
    EXPECT_EQ(view_->badge, badge) << "a failed reply leaves the count";
    ASSERT_TRUE(card.error->localizedRecoveryOptions().has_value());
    // The argument is the index of the chosen recovery option; 0 is the first.
    EXPECT_TRUE(card.error->attemptRecovery(0));
    ASSERT_TRUE(waitFor([&] { return cardOf(entry.id) && cardOf(entry.id)->pendingStatus == entry.status; }));
    // The failed PUT and its retry, both compared with the same body.
    ASSERT_EQ(puts(entry.id).size(), 2u);
    for (const auto& sent : puts(entry.id)) EXPECT_EQ(body(sent), entry.body);
    EXPECT_EQ(view_->badge, badge - 1);
  }
}

TEST_F(BookingModuleTest, AFailedPendingListKeepsTheCardsAndOffersRetry) {
  auto presenter = makeModule();
  loadPending(presenter);
  sandbox().script("GET", requestsPath(), sandbox::Fault::withStatus(500));
  loadPending(presenter);
  // There is no updatePendingBookings here: a failed reload reports its error and leaves the seven
  // old cards on screen.
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"showProgress", "hideProgress", "showError 802"}));
  EXPECT_EQ(presenter->numberOfPendingBookings(), 7u);
  const auto& error = view_->errors.back();
  EXPECT_EQ(error.suggestedTitle(), "Something went wrong");
  EXPECT_EQ(error.localizedRecoveryOptions(), (std::vector<std::string>{"Retry"}));
  const auto before = sandbox().requests("GET", requestsPath()).size();
  view_->calls.clear();
  EXPECT_TRUE(error.attemptRecovery(0));
  ASSERT_TRUE(waitFor([&] { return view_->saw("updatePendingBookings"); }));
  EXPECT_EQ(sandbox().requests("GET", requestsPath()).size(), before + 1);
  // The retry reloads without the progress that a normal load shows.
  EXPECT_FALSE(view_->saw("showProgress"));
}

TEST_F(BookingModuleTest, CalendarAnswersForAnotherMonthAreDroppedAndRetryReRequests) {
  auto presenter = makeModule();
  const Date now = Date::now();
  const Date thisMonth = KolvaneCalendarUtilities::firstDateOfMonthForDate(now);
  // Adding 40 days to the 1st lands between the 10th and the 13th of the following month, whatever
  // the month's length, and is then brought back to its 1st.
  const Date nextMonth = KolvaneCalendarUtilities::firstDateOfMonthForDate(thisMonth.addingTimeInterval(40 * 86400.0));
  presenter->eventUpdateCalendarViewWithBookingsStartingAt(thisMonth,
                                                           KolvaneCalendarDataSource::lastDayOfMonthForDate(thisMonth));
  // Asked for before the first answer has been handled, so two requests are out at once and the
  // later month is the one in view.
  presenter->eventUpdateCalendarViewWithBookingsStartingAt(nextMonth,
                                                           KolvaneCalendarDataSource::lastDayOfMonthForDate(nextMonth));
  ASSERT_TRUE(waitFor([&] { return sandbox().requests("GET", requestsPath()).size() == 2 && view_->saw("hideProgress"); }));
  // Lets an answer for the first month that is still queued run, so that a wrong second update
  // would be counted below.
  foundation::RunLoop::main().drain();
  // Only the month in view is shown, once.
  EXPECT_EQ(std::count(view_->calls.begin(), view_->calls.end(), "updateViewWithBookingRepresentations"), 1);
  ASSERT_FALSE(view_->days.empty());
  EXPECT_EQ(view_->days.front().date, nextMonth);

  sandbox().script("GET", requestsPath(), sandbox::Fault::withStatus(500));
  view_->calls.clear();
  presenter->eventUpdateCalendarViewWithBookingsStartingAt(thisMonth,
                                                           KolvaneCalendarDataSource::lastDayOfMonthForDate(thisMonth));
  // The calendar's failure has its own code, 801; the pending list's is 802.
  ASSERT_TRUE(waitFor([&] { return view_->saw("showError 801"); }));
  view_->calls.clear();
  EXPECT_TRUE(view_->errors.back().attemptRecovery(0));
  ASSERT_TRUE(waitFor([&] { return view_->saw("updateViewWithBookingRepresentations"); }));
  const auto again = sandbox().requests("GET", requestsPath()).back();
  // The month's first day is held with its clock time in UTC; the request carries the instant at
  // which the local clock shows that same time.
  EXPECT_EQ(again.queryValue("from"), NSDateAddon::strFromZ(KolvaneCalendarDataSource::localDateWithUTCClockTimeOf(thisMonth)));
  EXPECT_EQ(view_->days.front().date, thisMonth);
  // The demo month holds confirmed bookings; each sits on its local day.
  int booked = 0;
  for (const auto& day : view_->days) booked += static_cast<int>(day.bookings.size());
  EXPECT_GT(booked, 0);
}

TEST_F(BookingModuleTest, ShowingTheFullDescriptionFindsTheCachedBooking) {
  auto presenter = makeModule();
  loadPending(presenter);
  view_->calls.clear();
  presenter->eventShowCompleteDescription("rr-10001-01");
  presenter->eventShowCompleteDescription("rr-unknown");
  // The unknown identifier adds no call, so the one entry is the known booking's.
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"showCompleteDescription rr-10001-01"}));
}

// A booking sits on its local day. The month asked for is the local month, so that the last
// evening of a month west of UTC and the first night of a month east of it are shown on their day,
// and in no other month.
TEST_F(BookingModuleTest, AMonthHoldsTheBookingsOfItsLocalDaysWestAndEastOfUTC) {
  struct Case {
    const char* zone;
    const char* start;   // UTC
    int year, month, day;  // the local day it is shown on
    int otherYear, otherMonth;  // the neighbouring month, which must not hold it
  };
  const Case cases[] = {
      {"America/Chicago", "2027-01-01T01:00:00Z", 2026, 12, 31, 2027, 1},  // 19:00 on 31 December
      {"America/Chicago", "2026-12-01T06:30:00Z", 2026, 12, 1, 2026, 11},  // 00:30 on 1 December
      {"Asia/Tokyo", "2026-12-31T16:00:00Z", 2027, 1, 1, 2026, 12},        // 01:00 on 1 January
      {"Asia/Tokyo", "2026-12-31T14:30:00Z", 2026, 12, 31, 2027, 1},       // 23:30 on 31 December
  };
  // One presenter serves all the rows, so the days must follow a change of the system's zone while
  // it lives.
  auto presenter = makeModule();
  // Shows the month and answers on which of its days the booking is (0 for none).
  const auto dayShowing = [&](int year, int month) {
    // Without this the wait below would be satisfied by the update of the month shown before.
    view_->calls.clear();
    const Date first = KolvaneCalendarDataSource::UTCDateWithDay(1, month, year);
    presenter->eventUpdateCalendarViewWithBookingsStartingAt(first, KolvaneCalendarDataSource::lastDayOfMonthForDate(first));
    EXPECT_TRUE(waitFor([&] { return view_->saw("updateViewWithBookingRepresentations"); }));
    for (std::size_t day = 0; day < view_->days.size(); ++day) {
      for (const auto& booking : view_->days[day].bookings) {
        // The list of days starts at the month's 1st, so index 30 is the 31st.
        if (booking.identifier == "rr-edge") return static_cast<int>(day) + 1;
      }
    }
    return 0;
  };
  for (const auto& entry : cases) {
    foundation::TimeZone::setSystem(std::string(entry.zone));
    sandbox().data().update([&](Json& all) {
      auto& bookings = all["bookings"];
      // Takes out the previous row's booking first; with two under one identifier, the old one
      // could be found on its own day.
      bookings.erase(std::remove_if(bookings.begin(), bookings.end(),
                                    [](const Json& booking) { return booking.value("id", "") == "rr-edge"; }),
                     bookings.end());
      bookings.push_back({{"id", "rr-edge"}, {"merchantId", "10001"}, {"dealId", "a1f4c2d0-5b7e-4c11-9d3a-000000000102"},
                          {"optionId", "401021"}, {"userId", "c-7006"}, {"status", "confirmed"}, {"merchantSeen", true},
                          {"partySize", 2}, {"serviceDuration", 3600}, {"expiresAt", "+2h"},
                          {"possibleSegments", Json::array({{{"start", entry.start}, {"duration", 3600}}})},
                          {"selectedSegment", {{"start", entry.start}, {"duration", 3600}}}});
    });
    // The first row, for example: 01:00 UTC on 1 January is still 31 December in Chicago, so
    // December answers 31 and January 0.
    EXPECT_EQ(dayShowing(entry.year, entry.month), entry.day) << entry.zone << " " << entry.start;
    EXPECT_EQ(dayShowing(entry.otherYear, entry.otherMonth), 0) << entry.zone << " " << entry.start;
  }
  // The zone is a setting of the whole process and has to be given back. The loop above uses
  // EXPECT, so a failed check still reaches this line.
  foundation::TimeZone::setSystem(std::nullopt);
}

}  // namespace
