#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVBookingTimeSegment.h"
#include "Source/bookings/Phone/KVBookingARSECollectionViewCell.h"
#include "Source/bookings/Phone/KVBookingCalendarCollectionViewCell.h"
#include "Source/bookings/Phone/KVBookingCalendarViewController.h"
#include "Source/bookings/Phone/KVBookingContainerViewController.h"
#include "Source/bookings/Phone/KVBookingG3CollectionViewCell.h"
#include "Source/bookings/Phone/KVBookingInboxViewController.h"
#include "Source/bookings/MTBookingModules.h"
#include "Source/bookings/Pending/KVBookingReplyNotices.h"
#include "Source/bookings/Pending/KVBookingReplyStore.h"
#include "Source/bookings/Phone/KVBookingUndoView.h"
#include "Source/notifications/BookingPushManager.h"
#include "Source/backend/KVAPI.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/InAppNotification.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/net/DataTask.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationMain.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "sandbox/routes/PushRoutes.h"
#include "tests/Source/bookings/BookingTestSupport.h"
#include "tests/Source/bookings/phone/PhoneTestSupport.h"

namespace {

using foundation::Date;
using phone_test::GAEvent;
using phone_test::RecordingGA;
using Action = KVBookingControllerAction;

// The phone's bookings screen in a window against the sandbox's demo bookings.
class PhoneBookingScreensTest : public BookingSandboxTest {
 protected:
  void SetUp() override {
    BookingSandboxTest::SetUp();
    ui::Application::shared().reset();
    ui::Application::shared().setIdiom(ui::UserInterfaceIdiom::Phone);
    ui::Animator::shared().reset();
    ui::Storyboard::clearRegistry();
    KVBookingContainerViewController::registerStoryboard();
    ga_ = std::make_shared<RecordingGA>();
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, nullptr));
    foundation::Locale::setCurrent("en_US");
    // The application's own notification centre: nothing installed in its place.
    services::LocalNotificationCenter::shared().reset();
  }
  void TearDown() override {
    services::LocalNotificationCenter::shared().reset();
    window_.reset();
    container_.reset();
    Tracking::setSharedInstance(nullptr);
    ui::Storyboard::clearRegistry();
    ui::Animator::shared().reset();
    ui::Application::shared().reset();
    foundation::Locale::setCurrent(std::nullopt);
    BookingSandboxTest::TearDown();
    ui::Image::clearCache();
  }

  void open(int defaultScreen) {
    auto screen = ui::Storyboard::named(KVBookingContainerViewController::kStoryboard)->instantiateInitialViewController();
    container_ = std::dynamic_pointer_cast<KVBookingContainerViewController>(screen);
    ASSERT_TRUE(container_);
    container_->setDefaultViewController(defaultScreen);
    window_ = ui::Window::create();
    window_->setRootViewController(ui::NavigationController::withRoot(container_));
    window_->makeKeyAndVisible();
    settle();
  }
  std::shared_ptr<KVBookingInboxViewController> inbox() const {
    return std::dynamic_pointer_cast<KVBookingInboxViewController>(container_->currentViewController());
  }
  std::shared_ptr<KVBookingCalendarViewController> calendar() const {
    return std::dynamic_pointer_cast<KVBookingCalendarViewController>(container_->currentViewController());
  }
  // Opens on the inbox and waits for the demo's seven pending requests.
  void openInbox() {
    open(0);
    ASSERT_TRUE(inbox());
    settleUntil([&] { return inbox()->viewStatus() == KVBookingInboxViewController::kStatusCards; });
    ASSERT_EQ(inbox()->pageControl()->numberOfPages(), 7);
  }
  // Opens on the calendar once the day it opens on is settled: the back end has said which
  // reservations come (its answer moves the day) and that day's page has its answer.
  void openCalendar() {
    open(1);
    ASSERT_TRUE(calendar());
    settleUntil([&] {
      ui::Interaction::layout();
      return !calendar()->awaitsUpcomingReservations() && dayPage() && !dayPage()->isLoading();
    });
  }
  // A quick swipe across the day pages by the pointer, as the window passes it on: `points` to the
  // left (negative: to the right) in three moves a hundredth of a second apart, thrown. The
  // pointer's drag goes to the scroll view that scrolls its way, whatever page lies under it.
  // `beforeLift` runs while it is still down.
  void swipePages(double points, const std::function<void()>& beforeLift = {}) {
    ASSERT_TRUE(ui::Interaction::pointerDown(calendar()->collectionView()));
    for (int i = 1; i <= 3; ++i) {
      foundation::RunLoop::main().advance(0.01);
      ASSERT_TRUE(ui::Interaction::pointerMove({-points * i / 3, 0}));
    }
    if (beforeLift) beforeLift();
    ASSERT_TRUE(ui::Interaction::pointerUp());
    settle(1.0);
  }
  // The first calendar reservation the back end holds from the start of today on, within the
  // strip's days, read apart from the screens.
  std::optional<Date> backEndsFirstComingReservation() {
    const Date today = NSDateAddon::localDay(Date::now());
    struct Answer {
      bool answered = false;
      std::optional<Date> first;
    };
    auto answer = std::make_shared<Answer>();
    KVAPI::bookingClient()->getBookingsFrom(
        today, NSDateAddon::dateByAddingCalendarDays(today, 31),
        {KVBooking::kStatusUserDeclined, KVBooking::kStatusMerchantDeclined, KVBooking::kStatusConfirmed}, std::nullopt,
        [answer, today](const std::optional<KVBookingAPIClient::Bookings>& bookings, const KVBookingAPIClient::Error&) {
          answer->answered = true;
          for (const auto& booking : bookings.value_or(KVBookingAPIClient::Bookings{})) {
            const auto when = booking->sortingDate();
            if (when && *when >= today && (!answer->first || *when < *answer->first)) answer->first = when;
          }
        });
    EXPECT_TRUE(waitFor([&] { return answer->answered; })) << "no answer about the coming reservations";
    return answer->first;
  }
  void settleUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(waitFor([&] {
      foundation::RunLoop::main().drain();
      return done();
    }));
    settle(0);
  }
  static void settle(double seconds = 0.5) {
    foundation::RunLoop::main().advance(seconds);
    foundation::RunLoop::main().drain();
    ui::Interaction::layout();
  }
  static KVBookingPendingController& queue() { return KVBookingPendingController::bookingController(); }
  static std::string idAt(std::size_t index) {
    auto booking = queue().bookingForIndex(index);
    return booking ? booking->identifier().value_or("") : "";
  }
  template <class Card>
  std::shared_ptr<Card> card(const std::string& id) const {
    for (const auto& cell : inbox()->collectionView()->visibleCells()) {
      auto typed = std::dynamic_pointer_cast<Card>(cell);
      if (typed && typed->bookingId() == id && !typed->isHidden()) return typed;
    }
    return nullptr;
  }
  void showPage(int page) {
    inbox()->collectionView()->setContentOffset({page * KVBookingInboxViewController::pageWidth(), 0}, false);
    inbox()->updatePagingCount(queue().pendingBookingsCount());
    settle(0);
  }
  // A person's swipe to the next card (to the one before: `back`): the pointer dragged 200 points
  // over a second.
  void swipeToNextCard(bool back = false) {
    ASSERT_TRUE(ui::Interaction::pointerDown(inbox()->collectionView()));
    for (int i = 1; i <= 20; ++i) {
      foundation::RunLoop::main().advance(0.05);
      ASSERT_TRUE(ui::Interaction::pointerMove({(back ? 10.0 : -10.0) * i, 0}));
    }
    ASSERT_TRUE(ui::Interaction::pointerUp());
    settle(1.0);
  }
  // The card of the page the dots say is shown.
  std::shared_ptr<KVBookingCollectionViewCell> shownCard() const {
    const auto path = ui::IndexPath::forItem(inbox()->pageControl()->currentPage(), 0);
    return std::dynamic_pointer_cast<KVBookingCollectionViewCell>(inbox()->collectionView()->cellForItem(path));
  }
  // What a card shows of a request: when, who, their phone and the deal.
  struct RequestText {
    std::string id;
    std::string date;  // a tentative request's: the day of its first window, which begins its line
    std::string name;
    std::string phone;
    std::string deal;
  };
  static RequestText textOf(const KVBooking& booking) {
    RequestText text{booking.identifier().value_or(""), "", booking.oneLineName(), booking.phoneNumber().value_or(""),
                     booking.dealTitle().value_or("")};
    if (booking.isTentative().value_or(false)) {
      std::optional<Date> first;
      for (const auto& window : booking.timeSegments()) {
        const auto start = window ? window->startDate() : std::nullopt;
        if (start && (!first || *start < *first)) first = start;
      }
      if (first) text.date = KVBookingARSECollectionViewCell::formatSlotDate(*first);
    } else if (const auto date = booking.sortingDate()) {
      text.date = NSDateAddon::localeDateTimeString(*date);
    }
    return text;
  }
  // The card shows the request whole, each part in a label a person can see.
  static void expectShows(const KVBookingCollectionViewCell& card, const RequestText& request) {
    EXPECT_EQ(card.bookingId(), request.id);
    for (const auto& part : {request.name, request.phone, request.deal}) {
      EXPECT_FALSE(part.empty()) << request.id;
      EXPECT_EQ(labelsShowing(card, part), 1u) << request.id << ": " << part;
    }
    ASSERT_FALSE(request.date.empty()) << request.id;
    if (const auto* tentative = dynamic_cast<const KVBookingARSECollectionViewCell*>(&card)) {
      ASSERT_FALSE(tentative->dateBlockLabels().empty());
      const auto& line = *tentative->dateBlockLabels().front();
      EXPECT_EQ(line.text().rfind(request.date, 0), 0u) << request.id << ": " << line.text();
      EXPECT_EQ(labelsShowing(card, line.text()), 1u) << request.id;
    } else {
      EXPECT_EQ(labelsShowing(card, request.date), 1u) << request.id << ": " << request.date;
    }
  }
  // From the first card, swiped to each in turn: each shows its request of `requests`, in order.
  void swipeThroughShowing(const std::vector<RequestText>& requests) {
    for (std::size_t page = 0; page < requests.size(); ++page) {
      SCOPED_TRACE("card " + std::to_string(page + 1));
      if (page > 0) ASSERT_NO_FATAL_FAILURE(swipeToNextCard());
      ASSERT_EQ(inbox()->pageControl()->currentPage(), static_cast<int>(page));
      auto card = shownCard();
      ASSERT_TRUE(card);
      expectShows(*card, requests[page]);
    }
  }
  // The requests the inbox lists now, as their cards should show them, in its order.
  static std::vector<RequestText> listedNow() {
    std::vector<RequestText> listed;
    for (const auto& booking : queue().sortedPendingBookings()) listed.push_back(textOf(*booking));
    return listed;
  }
  // A booking push heard while the application is in front: the booking push manager lists the
  // pending requests for its banner. Waits for that listing's answer.
  void bookingPushArrives(const std::shared_ptr<BookingPushManager>& pushes) {
    const std::size_t listings = sandbox().requests("GET", requestsPath()).size();
    pushes->handleNotificationInForeground(std::nullopt, "BOOKING");
    settleUntil([&] {
      return sandbox().requests("GET", requestsPath()).size() > listings && net::DataTask::awaitedTaskCount() == 0;
    });
  }
  // The inbox asked to refresh (the push's banner tapped), and its answer shown.
  void inboxRefreshed() {
    inbox()->becomeActiveUpdate();
    settleUntil([&] { return inbox()->viewStatus() == KVBookingInboxViewController::kStatusCards; });
  }
  std::shared_ptr<KVBookingCalendarCollectionViewCell> dayPage() const {
    auto screen = calendar();
    if (!screen || !screen->lastDate()) return nullptr;
    for (const auto& cell : screen->collectionView()->visibleCells()) {
      auto page = std::dynamic_pointer_cast<KVBookingCalendarCollectionViewCell>(cell);
      if (page && page->date() == screen->lastDate()) return page;
    }
    return nullptr;
  }
  // Runs the application's own loop until it stops. A stalled screen ends it after kLoopGuard
  // seconds of real time instead of hanging the suite (false then): generous, for the answers of
  // the stand-in on a loaded 2-CPU machine.
  static constexpr int kLoopGuard = 120;
  static bool runApplication(const std::shared_ptr<ui::ApplicationDelegate>& delegate,
                             const ui::ApplicationMainOptions& options) {
    auto& loop = foundation::RunLoop::main();
    const int guard = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (guard < 0) {
      ADD_FAILURE() << "no timer for the loop's guard";
      return false;
    }
    itimerspec limit{};
    limit.it_value.tv_sec = kLoopGuard;
    ::timerfd_settime(guard, 0, &limit, nullptr);
    bool timedOut = false;
    const auto guardSource = loop.addEventSource(guard, POLLIN, [&](short) {
      timedOut = true;
      foundation::RunLoop::main().stop();
    });
    ui::ApplicationMain(delegate, options);
    loop.removeEventSource(guardSource);
    ::close(guard);
    return !timedOut;
  }
  // A pass of the application's loop moves the test's clock only while no answer is awaited: the
  // passes come as fast as the machine allows, and a slow answer must not find its request past
  // its deadline (or a screen's timers run out) on the test's clock.
  static void advanceWhileNothingIsAwaited(double seconds) {
    if (net::DataTask::awaitedTaskCount() == 0) foundation::RunLoop::main().advance(seconds);
  }
  void render(const std::string& name) {
    const char* dir = std::getenv("MC_BOOKINGS_PHONE_PNG_DIR");
    if (!dir || !window_) return;
    ui::Interaction::layout();
    if (auto image = ui::Renderer::render(*window_, 2)) image->writePNG(std::string(dir) + "/" + name + ".png");
  }

  std::shared_ptr<RecordingGA> ga_;
  std::shared_ptr<KVBookingContainerViewController> container_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(PhoneBookingScreensTest, OneOpensTheCalendarAnyOtherValueTheInbox) {
  for (int value : {1, 0, 2}) {
    open(value);
    const bool onCalendar = value == 1;
    EXPECT_EQ(calendar() != nullptr, onCalendar) << value;
    EXPECT_EQ(inbox() != nullptr, !onCalendar) << value;
    EXPECT_EQ(container_->calendarButton()->isSelected(), onCalendar);
    const auto& button = onCalendar ? container_->calendarButton() : container_->inboxButton();
    EXPECT_EQ(container_->selectionView()->frame().minX(), button->frame().minX()) << value;
    EXPECT_EQ(container_->title(), "Reservations");
    EXPECT_EQ(container_->inboxButton()->titleForState(ui::ControlState::Normal), "Pending");
  }
  // Opening sends no tab event; a tap on the shown tab sends one and changes nothing.
  EXPECT_TRUE(ga_->events.empty() || ga_->events.back().action != "PENDING_TAB_CLICK");
  auto shown = inbox();
  ASSERT_TRUE(ui::Interaction::tap(container_->inboxButton()));
  EXPECT_EQ(inbox(), shown);
  ASSERT_FALSE(ga_->events.empty());
  EXPECT_EQ(ga_->events.back(), (GAEvent{"BOOKINGS", "PENDING_TAB_CLICK", std::nullopt}));
}

TEST_F(PhoneBookingScreensTest, TheInboxShowsOneCardAndDotPerRequest) {
  openInbox();
  EXPECT_EQ(inbox()->collectionView()->numberOfItems(0), 7);
  EXPECT_TRUE(inbox()->noBookingsView()->isHidden());
  // Urgent first, red; the cancelled request grey; the others green.
  auto& dots = *inbox()->pageControl();
  EXPECT_EQ(dots.colorForDot(0), UIColorMerchant::MTRedColor());
  EXPECT_EQ(dots.colorForDot(1), UIColorMerchant::MTMediumGrayColor());
  EXPECT_EQ(dots.colorForDot(2), UIColorMerchant::MTGreenColor());
  EXPECT_EQ(dots.selectedDotShape(), ui::PageControlDotShape::Ring);
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  EXPECT_EQ(urgent->statusLabel()->text(), "URGENT");
  // It expires in three hours: no "expires soon" note yet.
  EXPECT_TRUE(urgent->urgentDateLabel()->isHidden());
  render("inbox");
  // The dots sit at the bottom of the screen, inside the window.
  EXPECT_LE(inbox()->pageControl()->convertRectTo(inbox()->pageControl()->bounds(), nullptr).maxY(),
            window_->bounds().height());
  showPage(5);
  auto tentative = card<KVBookingARSECollectionViewCell>(idAt(5));
  ASSERT_TRUE(tentative);
  render("inbox_tentative_front");
  ASSERT_TRUE(ui::Interaction::tap(tentative->selectTimeButton()));
  settle(1.0);
  tentative->backView()->timesCollectionView()->tapItem(ui::IndexPath::forItem(1, 0));
  settle(0);
  render("inbox_tentative_back");
}

TEST_F(PhoneBookingScreensTest, WithoutPendingRequestsTheInboxSaysSo) {
  sandbox().script("GET", requestsPath(), sandbox::Fault::withStatus(200, R"({"reservation_requests": []})"));
  open(0);
  ASSERT_TRUE(inbox());
  settleUntil([&] { return inbox()->viewStatus() != KVBookingInboxViewController::kStatusLoading; });
  EXPECT_EQ(inbox()->viewStatus(), KVBookingInboxViewController::kStatusNoBookings);
  EXPECT_FALSE(inbox()->noBookingsView()->isHidden());
  EXPECT_TRUE(inbox()->pageControl()->isHidden());
  EXPECT_EQ(inbox()->noBookingsTitleLabel()->text(), "No pending reservations");
  EXPECT_EQ(inbox()->noBookingMessageLabel()->text(), "New reservation requests will show up here.");
  render("inbox_empty");
}

TEST_F(PhoneBookingScreensTest, ADragSettlesOnTheNextPageOnlyWhenThrownThatWay) {
  openInbox();
  const double page = KVBookingInboxViewController::pageWidth();
  ASSERT_TRUE(ui::Interaction::beginDrag(inbox()->collectionView()));
  ui::Interaction::moveDrag({-60, 0});
  EXPECT_EQ(inbox()->startOffset(), 0);
  ui::Interaction::endDrag({500, 0}, 0.3);
  settle(1.0);
  EXPECT_EQ(inbox()->startOffset(), -1);
  EXPECT_DOUBLE_EQ(inbox()->collectionView()->contentOffset().x, page);
  EXPECT_EQ(inbox()->pageControl()->currentPage(), 1);
  EXPECT_DOUBLE_EQ(inbox()->lastOffset(), page);
  // A short drag without a throw goes back to the page it started in.
  ASSERT_TRUE(ui::Interaction::beginDrag(inbox()->collectionView()));
  ui::Interaction::moveDrag({-60, 0});
  ui::Interaction::endDrag({0, 0});
  settle(1.0);
  EXPECT_DOUBLE_EQ(inbox()->collectionView()->contentOffset().x, page);
  EXPECT_EQ(inbox()->pageControl()->currentPage(), 1);
}

// The mouse in the window, as xdotool moves it: many small moves spread over time, sometimes held
// still before the button comes up. Past half a card the row goes on to the next one; short of
// it, only a throw (a fast lift) does; a pause before the lift is no throw.
TEST_F(PhoneBookingScreensTest, AMouseDragPagesByHowFarPastHalfACardAndHowFastItLifts) {
  openInbox();
  const double page = KVBookingInboxViewController::pageWidth();
  const struct {
    const char* what;
    double step;  // points each move, to the right when positive
    int moves;
    double apart;  // seconds between moves
    double hold;   // seconds held still before the lift
    int pages;     // cards moved forward
  } cases[] = {
      {"30 points left, held still 0.5 s", -10, 3, 0.05, 0.5, 0},
      {"30 points right, held still 0.5 s", 10, 3, 0.05, 0.5, 0},
      {"30 points left quickly, held still 0.5 s", -10, 3, 0.02, 0.5, 0},
      {"100 points left, held still", -10, 10, 0.05, 0.5, 0},
      {"200 points left, slowly", -10, 20, 0.05, 0, 1},
      {"200 points right, slowly", 10, 20, 0.05, 0, -1},
      {"200 points left, more slowly", -10, 20, 0.06, 0, 1},
      {"200 points left, held still", -10, 20, 0.05, 0.5, 1},
      {"60 points left, thrown", -20, 3, 0.01, 0, 1},
      {"60 points right, thrown", 20, 3, 0.01, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    showPage(3);
    ASSERT_DOUBLE_EQ(inbox()->collectionView()->contentOffset().x, 3 * page);
    ASSERT_TRUE(ui::Interaction::pointerDown(inbox()->collectionView()));
    for (int i = 1; i <= c.moves; ++i) {
      foundation::RunLoop::main().advance(c.apart);
      ASSERT_TRUE(ui::Interaction::pointerMove({c.step * i, 0}));
    }
    EXPECT_EQ(inbox()->startOffset(), 3 * page) << "the row follows the pointer";
    if (c.hold > 0) foundation::RunLoop::main().advance(c.hold);
    ASSERT_TRUE(ui::Interaction::pointerUp());
    settle(1.0);
    EXPECT_DOUBLE_EQ(inbox()->collectionView()->contentOffset().x, (3 + c.pages) * page);
    EXPECT_EQ(inbox()->pageControl()->currentPage(), 3 + c.pages);
    EXPECT_DOUBLE_EQ(inbox()->lastOffset(), (3 + c.pages) * page);
  }
}

// A short drag (far from half a card) is a throw only when the pointer lifts at the throw speed or
// faster: slower, the row rests on the card it started on; faster, it goes on exactly one card
// that way, however fast. The pointer moves every hundredth of a second on the loop's clock.
TEST_F(PhoneBookingScreensTest, AShortDragGoesOnOneCardOnlyWhenLiftedAtTheThrowSpeed) {
  openInbox();
  const double page = KVBookingInboxViewController::pageWidth();
  // A throw is a lift at half a point per millisecond or faster.
  const struct {
    const char* what;
    double speed;  // points per millisecond the pointer moves; to the left (onwards) when positive
    int pages;     // cards moved forward
  } cases[] = {
      {"slowly onwards", 0.3, 0},
      {"just below the throw speed onwards", 0.49, 0},
      {"just above the throw speed onwards", 0.51, 1},
      {"fast onwards", 6.0, 1},
      {"slowly back", -0.3, 0},
      {"just below the throw speed back", -0.49, 0},
      {"just above the throw speed back", -0.51, -1},
      {"fast back", -6.0, -1},
  };
  constexpr double kApart = 0.01;     // seconds between moves
  constexpr double kDistance = 60.0;  // points the pointer goes in all
  ASSERT_LT(kDistance, page / 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    showPage(3);
    ASSERT_DOUBLE_EQ(inbox()->collectionView()->contentOffset().x, 3 * page);
    ASSERT_TRUE(ui::Interaction::pointerDown(inbox()->collectionView()));
    const double step = -c.speed * 1000 * kApart;
    const int moves = static_cast<int>(std::ceil(kDistance / std::abs(step)));
    for (int i = 1; i <= moves; ++i) {
      foundation::RunLoop::main().advance(kApart);
      ASSERT_TRUE(ui::Interaction::pointerMove({step * i, 0}));
    }
    EXPECT_LT(std::abs(inbox()->collectionView()->contentOffset().x - 3 * page), page / 2) << "a short drag";
    ASSERT_TRUE(ui::Interaction::pointerUp());
    settle(1.0);
    EXPECT_DOUBLE_EQ(inbox()->collectionView()->contentOffset().x, (3 + c.pages) * page);
    EXPECT_EQ(inbox()->pageControl()->currentPage(), 3 + c.pages);
    EXPECT_DOUBLE_EQ(inbox()->lastOffset(), (3 + c.pages) * page);
  }
  // Thrown past either end, the row stays on the card at that end.
  const int last = inbox()->collectionView()->numberOfItems(0) - 1;
  for (const auto& [from, speed] : {std::pair{last, 2.0}, std::pair{0, -2.0}}) {
    SCOPED_TRACE(from);
    showPage(from);
    ASSERT_DOUBLE_EQ(inbox()->collectionView()->contentOffset().x, from * page);
    ASSERT_TRUE(ui::Interaction::pointerDown(inbox()->collectionView()));
    for (int i = 1; i <= 3; ++i) {
      foundation::RunLoop::main().advance(kApart);
      ASSERT_TRUE(ui::Interaction::pointerMove({-speed * 1000 * kApart * i, 0}));
    }
    ASSERT_TRUE(ui::Interaction::pointerUp());
    settle(1.0);
    EXPECT_DOUBLE_EQ(inbox()->collectionView()->contentOffset().x, from * page);
    EXPECT_EQ(inbox()->pageControl()->currentPage(), from);
    EXPECT_DOUBLE_EQ(inbox()->lastOffset(), from * page);
  }
}

TEST_F(PhoneBookingScreensTest, EachCardMessageBecomesItsQueueAction) {
  openInbox();
  auto inboxScreen = inbox();
  auto anyCard = std::dynamic_pointer_cast<KVBookingCollectionViewCell>(inboxScreen->collectionView()->visibleCells()[0]);
  ASSERT_TRUE(anyCard);
  const Date start = foundation::DateFormatter::posixUtc("yyyy-MM-dd'T'HH:mm:ss'Z'").date("2030-05-03T22:00:00Z").value();
  inboxScreen->cellAcceptBookingIdStartEnd(*anyCard, "rr-10001-11", start, start.addingTimeInterval(3600), 3.4);
  inboxScreen->cellDeclineBookingId(*anyCard, "rr-10001-01", 3.4);
  inboxScreen->cellAckBookingId(*anyCard, "rr-10001-08", 0.4);
  inboxScreen->cellAcceptBookingId(*anyCard, "rr-10001-02", 3.4);
  const auto& queued = queue().actionBookings();
  ASSERT_EQ(queued.size(), 4u);
  EXPECT_EQ(queued[0]->action.type, Action::kTypeAccept);
  EXPECT_EQ(*queued[0]->action.jsonParams,
            (foundation::Json{{"initial_time", "2030-05-03T22:00:00Z"}, {"final_time", "2030-05-03T23:00:00Z"}}));
  EXPECT_EQ(queued[1]->action.type, Action::kTypeDecline);
  EXPECT_EQ(queued[2]->action.type, Action::kTypeAcknowledge);
  EXPECT_EQ(queued[3]->action.type, Action::kTypeAccept);
  EXPECT_FALSE(queued[3]->action.jsonParams);
  inboxScreen->cellUndoBookingId(*anyCard, "rr-10001-01", 0);
  EXPECT_EQ(queue().actionBookings().size(), 3u);
  // A card that is reset flushes its reply: it falls due now, not 3.4 s later.
  inboxScreen->willReuseCell(*anyCard, "rr-10001-02");
  settle(0.5);
  EXPECT_EQ(KVBooking::fetchWithIdentifier("rr-10001-02")->status(), "confirmed");
  EXPECT_EQ(KVBooking::fetchWithIdentifier("rr-10001-11")->status(), "requested");
}

TEST_F(PhoneBookingScreensTest, AnAnsweredCardBeforeTheShownOneMovesTheRowBackOnePage) {
  openInbox();
  showPage(2);
  const double page = KVBookingInboxViewController::pageWidth();
  ASSERT_EQ(inbox()->pageControl()->currentPage(), 2);
  auto anyCard = std::dynamic_pointer_cast<KVBookingCollectionViewCell>(inbox()->collectionView()->visibleCells()[0]);
  const std::string shown = idAt(2);
  // Before the shown card.
  inbox()->cellDeclineBookingId(*anyCard, idAt(0), 0.2);
  settle(0.5);
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 6);
  EXPECT_EQ(inbox()->pageControl()->currentPage(), 1);
  EXPECT_DOUBLE_EQ(inbox()->collectionView()->contentOffset().x, page);
  EXPECT_EQ(idAt(1), shown);
  // After the shown card: the row stays.
  inbox()->cellDeclineBookingId(*anyCard, idAt(4), 0.2);
  settle(0.5);
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 5);
  EXPECT_EQ(inbox()->pageControl()->currentPage(), 1);
  EXPECT_DOUBLE_EQ(inbox()->collectionView()->contentOffset().x, page);
  EXPECT_EQ(inbox()->collectionView()->numberOfItems(0), 5);
}

TEST_F(PhoneBookingScreensTest, AnAcceptedCardIsRemovedAtItsDelayAndSentASecondLater) {
  openInbox();
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  ASSERT_TRUE(ui::Interaction::tap(urgent->acceptButton()));
  settle(1.0);
  EXPECT_TRUE(urgent->showsUndoState());
  render("inbox_undo");
  settle(2.0);  // 3.0 s: the card has fallen away, the reply still waits
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 7);
  settle(0.5);  // the first tick after 3.4 s applies it
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 6);
  EXPECT_EQ(KVBooking::fetchWithIdentifier("rr-10001-03")->status(), "confirmed");
  EXPECT_TRUE(puts("rr-10001-03").empty());
  settle(1.1);
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-03").size() == 1; }));
  EXPECT_EQ(body(puts("rr-10001-03")[0]), (foundation::Json{{"status", "confirmed"}}));
}

TEST_F(PhoneBookingScreensTest, UndoKeepsTheCardAndSendsNothing) {
  openInbox();
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  ASSERT_TRUE(ui::Interaction::tap(urgent->declineButton()));
  settle(1.5);
  ASSERT_TRUE(ui::Interaction::tap(urgent->undoView()->undoButton()));
  settle(10);
  EXPECT_TRUE(puts("rr-10001-03").empty());
  EXPECT_TRUE(queue().actionBookings().empty());
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 7);
  EXPECT_EQ(KVBooking::fetchWithIdentifier("rr-10001-03")->status(), "urgent");
  EXPECT_FALSE(urgent->showsUndoState());
  EXPECT_EQ(urgent->cardView()->alpha(), 1);
}

// With the keyboard alone: Return on the card's accept, the focus goes to the bar's UNDO as it
// shows, and Return on it keeps the card and sends nothing.
TEST_F(PhoneBookingScreensTest, UndoIsReachedAndPressedWithTheKeyboard) {
  openInbox();
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  for (int i = 0; i < 40 && ui::Interaction::focusedView() != urgent->acceptButton(); ++i) {
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  }
  ASSERT_EQ(ui::Interaction::focusedView(), urgent->acceptButton());
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  for (int frame = 0; frame < 120 && !urgent->showsUndoState(); ++frame) settle(1.0 / 60);
  ASSERT_TRUE(urgent->showsUndoState());
  ASSERT_EQ(ui::Interaction::focusedView(), urgent->undoView()->undoButton()) << "UNDO is at hand";
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  settle(10);
  EXPECT_TRUE(puts("rr-10001-03").empty());
  EXPECT_TRUE(queue().actionBookings().empty());
  EXPECT_EQ(KVBooking::fetchWithIdentifier("rr-10001-03")->status(), "urgent");
  EXPECT_FALSE(urgent->showsUndoState());
}

// With the keyboard alone, a second Return while the reply still plays on the card (the UNDO bar
// not yet up) is the undo it can only mean: nothing is sent, for an accept and a decline alike,
// and the card is whole again with the focus on the reply it was answered with.
TEST_F(PhoneBookingScreensTest, ReturnWhileTheReplyPlaysUndoesIt) {
  openInbox();
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  struct Case {
    const char* name;
    bool accept;
    double after;  // seconds from the reply to the second Return
  };
  for (const Case& c : {Case{"accept, 0.85 s", true, 0.85}, Case{"decline, 0.85 s", false, 0.85},
                        Case{"accept, 0.1 s", true, 0.1}, Case{"accept, 0.5 s", true, 0.5}}) {
    SCOPED_TRACE(c.name);
    const auto reply = c.accept ? urgent->acceptButton() : urgent->declineButton();
    for (int i = 0; i < 40 && ui::Interaction::focusedView() != reply; ++i) {
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
    }
    ASSERT_EQ(ui::Interaction::focusedView(), reply);
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    const int frames = static_cast<int>(std::lround(c.after * 60));
    for (int frame = 0; frame < frames; ++frame) settle(1.0 / 60);
    ASSERT_FALSE(urgent->showsUndoState() && urgent->currentAnimation() == KVBookingCollectionViewCell::kAnimationNone)
        << "pressed before the bar is up, or as it fades in";
    EXPECT_TRUE(ui::Interaction::pressKey(ui::Key::Return)) << "the key is taken";
    settle(1.0);
    EXPECT_FALSE(urgent->showsUndoState());
    EXPECT_EQ(urgent->currentAnimation(), KVBookingCollectionViewCell::kAnimationNone);
    EXPECT_EQ(urgent->cardView()->alpha(), 1);
    EXPECT_EQ(ui::Interaction::focusedView(), reply) << "the focus is back on the reply";
    settle(5);
    EXPECT_TRUE(queue().actionBookings().empty());
    EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 7);
    EXPECT_EQ(KVBooking::fetchWithIdentifier("rr-10001-03")->status(), "urgent");
  }
  settle(2);
  EXPECT_TRUE(puts("rr-10001-03").empty()) << "no reply reached the stand-in";
}

// With the keyboard alone: after UNDO the focus is back on the reply the card was answered with,
// on the restored card, so the keys go on from there: a decline undone, Tab to accept, an accept
// undone, Return there again sends that one reply once.
TEST_F(PhoneBookingScreensTest, AfterUndoByKeysTheFocusIsBackOnTheRestoredCard) {
  openInbox();
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  for (int i = 0; i < 40 && ui::Interaction::focusedView() != urgent->declineButton(); ++i) {
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  }
  auto& keys = ui::Application::shared().keyFocus();
  const std::vector<std::shared_ptr<ui::Button>> replies{urgent->declineButton(), urgent->acceptButton()};
  for (const auto& reply : replies) {
    SCOPED_TRACE(reply == urgent->acceptButton() ? "accept" : "decline");
    for (int i = 0; i < 4 && ui::Interaction::focusedView() != reply; ++i) {
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
    }
    ASSERT_EQ(ui::Interaction::focusedView(), reply);
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    for (int frame = 0; frame < 120 && !urgent->showsUndoState(); ++frame) settle(1.0 / 60);
    ASSERT_EQ(ui::Interaction::focusedView(), urgent->undoView()->undoButton());
    settle(0.5);
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    // From the first frame of the way back, and once the card is whole again.
    EXPECT_EQ(ui::Interaction::focusedView(), reply) << "the focus is back on the card at once";
    settle(1.0);
    EXPECT_FALSE(urgent->showsUndoState());
    EXPECT_EQ(urgent->cardView()->alpha(), 1);
    EXPECT_EQ(ui::Interaction::focusedView(), reply) << "the focus is on the restored card";
    EXPECT_TRUE(keys.showsRing(*reply)) << "with its ring";
    EXPECT_EQ(KVBooking::fetchWithIdentifier("rr-10001-03")->status(), "urgent");
  }
  // The focus is on accept: Return answers again, and that reply alone is sent, once.
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  settle(3.5);
  settle(1.1);
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-03").size() == 1; }));
  settle(2.0);
  ASSERT_EQ(puts("rr-10001-03").size(), 1u);
  EXPECT_EQ(body(puts("rr-10001-03")[0]), (foundation::Json{{"status", "confirmed"}}));
}

// With the keyboard alone and no undo: once the answered card has fallen away, the focus is on the
// card now in its place, and the reply is sent once.
TEST_F(PhoneBookingScreensTest, AnAnswerByKeysLeavesTheFocusOnTheNextCard) {
  openInbox();
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  const auto at = inbox()->collectionView()->indexPathForCell(urgent.get());
  ASSERT_TRUE(at);
  for (int i = 0; i < 40 && ui::Interaction::focusedView() != urgent->acceptButton(); ++i) {
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  }
  ASSERT_EQ(ui::Interaction::focusedView(), urgent->acceptButton());
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  settle(3.5);  // the card falls away and its row goes
  settle(0.5);
  ASSERT_EQ(inbox()->pageControl()->numberOfPages(), 6);
  auto next = inbox()->collectionView()->cellForItem(*at);
  ASSERT_TRUE(next);
  EXPECT_NE(next, urgent);
  EXPECT_EQ(ui::Interaction::focusedView(), next) << "the focus is on the card in the answered one's place";
  EXPECT_TRUE(ui::Application::shared().keyFocus().showsRing(*next));
  settle(1.1);
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-03").size() == 1; }));
  settle(2.0);
  EXPECT_EQ(puts("rr-10001-03").size(), 1u);
}

// With the keyboard alone the focus goes on from one card to the next, and the row comes to rest
// on the page of the card the focus is on, its dot lit, as after a swipe.
TEST_F(PhoneBookingScreensTest, TabOnToTheNextCardTurnsTheRowToItsPage) {
  openInbox();
  auto list = inbox()->collectionView();
  auto second = list->cellForItem(ui::IndexPath::forItem(1, 0));
  ASSERT_TRUE(second);
  for (int i = 0; i < 20; ++i) {
    auto f = ui::Interaction::focusedView();
    if (f && (f == second || f->isDescendantOf(second.get()))) break;
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  }
  auto f = ui::Interaction::focusedView();
  ASSERT_TRUE(f && (f == second || f->isDescendantOf(second.get())));
  settle(0.5);
  EXPECT_DOUBLE_EQ(list->contentOffset().x, KVBookingInboxViewController::pageWidth());
  EXPECT_EQ(inbox()->pageControl()->currentPage(), 1);
  ASSERT_EQ(ui::Interaction::focusedView(), f) << "the focus stays where Tab put it";
  EXPECT_TRUE(ui::Application::shared().keyFocus().showsRing(*f));
  {
    const ui::Color green = ui::Color::rgba(0.13, 0.55, 0.13);
    ui::Appearance::shared().focusRingColor = green;
    ui::Interaction::layout();
    const auto picture = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(picture);
    ui::Appearance::shared().reset();
    // Its ring shows, though the card drawn after it clips to its own bounds.
    const ui::Rect r = f->convertRectTo(f->bounds(), window_.get());
    const ui::Color c = picture->pixelAt(static_cast<int>(r.minX() + 1), static_cast<int>(r.midY()));
    EXPECT_NEAR(c.red, green.red, 0.02);
    EXPECT_NEAR(c.green, green.green, 0.02);
    EXPECT_NEAR(c.blue, green.blue, 0.02);
  }
  // And back with Shift+Tab to the first card's page.
  auto first = list->cellForItem(ui::IndexPath::forItem(0, 0));
  ASSERT_TRUE(first);
  for (int i = 0; i < 20; ++i) {
    auto g = ui::Interaction::focusedView();
    if (g && (g == first || g->isDescendantOf(first.get()))) break;
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab, ui::KeyModifier::Shift));
  }
  settle(0.5);
  EXPECT_DOUBLE_EQ(list->contentOffset().x, 0);
  EXPECT_EQ(inbox()->pageControl()->currentPage(), 0);
}

// UNDO counts from the first frame the bar shows, while it still fades in.
TEST_F(PhoneBookingScreensTest, UndoTappedAsTheBarFadesInSendsNothing) {
  openInbox();
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  ASSERT_TRUE(ui::Interaction::tap(urgent->acceptButton()));
  for (int frame = 0; frame < 120 && !urgent->showsUndoState(); ++frame) settle(1.0 / 60);
  ASSERT_TRUE(urgent->showsUndoState());
  EXPECT_EQ(urgent->currentAnimation(), KVBookingCollectionViewCell::kAnimationUndo) << "the bar fades in";
  ASSERT_TRUE(ui::Interaction::tap(urgent->undoView()->undoButton()));
  settle(10);
  EXPECT_TRUE(puts("rr-10001-03").empty());
  EXPECT_TRUE(queue().actionBookings().empty());
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 7);
  EXPECT_EQ(KVBooking::fetchWithIdentifier("rr-10001-03")->status(), "urgent");
  EXPECT_FALSE(urgent->showsUndoState());
  EXPECT_EQ(urgent->currentAnimation(), KVBookingCollectionViewCell::kAnimationNone);
  EXPECT_EQ(urgent->cardView()->alpha(), 1);
  // The card answers again as a new request.
  ASSERT_TRUE(ui::Interaction::tap(urgent->declineButton()));
  settle(5);
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-03").size() == 1; }));
  EXPECT_EQ(body(puts("rr-10001-03")[0]), (foundation::Json{{"status", "merchant_declined"}}));
}

TEST_F(PhoneBookingScreensTest, AReplyFailingInTheBackgroundIsNotifiedOnceASecondLater) {
  openInbox();
  sandbox().script("PUT", requestPath("rr-10001-03"), sandbox::Fault::withStatus(500));
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(ui::Interaction::tap(urgent->acceptButton()));
  ui::Application::shared().setApplicationState(ui::ApplicationState::Background);
  settle(4.6);
  // The reply is refused: the booking comes back.
  ASSERT_TRUE(waitFor([&] {
    foundation::RunLoop::main().drain();
    return KVBooking::fetchWithIdentifier("rr-10001-03")->status() == "urgent";
  }));
  ui::Interaction::layout();
  EXPECT_EQ(puts("rr-10001-03").size(), 1u);
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 7);
  const auto& notifications = services::LocalNotificationCenter::shared().presented();
  EXPECT_TRUE(notifications.empty());
  settle(1.0);
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_FALSE(notifications[0].alertBody.value_or("").empty());
  EXPECT_EQ(notifications[0].soundName, services::LocalNotificationCenter::kDefaultSoundName);
  EXPECT_FALSE(ui::Interaction::visibleAlert());
}

TEST_F(PhoneBookingScreensTest, AnAcceptedCardStaysAwayWhenTheTabsAreSwitchedBeforeItsSend) {
  openInbox();
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  ASSERT_TRUE(ui::Interaction::tap(urgent->acceptButton()));
  settle(3.5);  // applied: the card has gone, the send waits a second
  ASSERT_EQ(inbox()->pageControl()->numberOfPages(), 6);
  // Calendar and at once Pending: the new inbox's listing reaches the back end before the reply.
  ASSERT_TRUE(ui::Interaction::tap(container_->calendarButton()));
  settle(0);
  ASSERT_TRUE(ui::Interaction::tap(container_->inboxButton()));
  settle(0);
  ASSERT_TRUE(inbox());
  settleUntil([&] { return inbox()->viewStatus() == KVBookingInboxViewController::kStatusCards; });
  ASSERT_GE(sandbox().requests("GET", requestsPath()).size(), 2u);
  EXPECT_TRUE(puts("rr-10001-03").empty());
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 6);
  EXPECT_FALSE(card<KVBookingG3CollectionViewCell>("rr-10001-03"));
  EXPECT_EQ(KVBooking::fetchWithIdentifier("rr-10001-03")->status(), "confirmed");
  settle(1.1);
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-03").size() == 1; }));
  settle(10);
  EXPECT_EQ(puts("rr-10001-03").size(), 1u);
  EXPECT_EQ(body(puts("rr-10001-03")[0]), (foundation::Json{{"status", "confirmed"}}));
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 6);
}

// Answered meanwhile (another device, a listing): the reply is not played and nothing is sent,
// and the merchant reads why; the card goes once they have.
TEST_F(PhoneBookingScreensTest, AReplyToARequestNoLongerWaitingIsNotPlayedAndSaysWhyBeforeItsCardGoes) {
  openInbox();
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  KVBooking::fetchWithIdentifier("rr-10001-03")->setMerchantSeenValue(true);
  ASSERT_TRUE(ui::Interaction::tap(urgent->acceptButton()));
  settle(0);
  EXPECT_EQ(urgent->currentAnimation(), KVBookingCollectionViewCell::kAnimationNone);
  EXPECT_TRUE(urgent->actionLabel()->isHidden());
  settle(1.0);
  EXPECT_FALSE(urgent->showsUndoState());
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), KVLocalizedString("bookings_error_title"));
  EXPECT_EQ(alert->message(), KVLocalizedString("bookings_error_conflict"));
  render("inbox_reply_not_taken");
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 7) << "the card stays while its words are up";
  EXPECT_TRUE(card<KVBookingG3CollectionViewCell>("rr-10001-03"));
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  settle(1.0);
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 6);
  EXPECT_FALSE(card<KVBookingG3CollectionViewCell>("rr-10001-03"));
  settle(5.0);
  EXPECT_TRUE(queue().actionBookings().empty());
  EXPECT_TRUE(puts("rr-10001-03").empty());
}

// A reply pressed on a card whose request has left the pending list by the clock while the card
// was shown (its time came, or the wall clock stepped a day) is taken as any other: the undo bar,
// then one request, and the back end's answer decides. Nothing goes in silence.
TEST_F(PhoneBookingScreensTest, AReplyOnACardWhoseTimePassedWhileShownIsSentOnce) {
  enum class Press { kAccept, kDecline, kPickedTime, kSeen };
  struct Row {
    const char* name;
    const char* booking;
    Press press;
    bool byKeys;
    double startsIn;  // seconds from the inbox's opening
    double wait;      // then the clock runs on this long
    double wallStep;  // or the wall clock steps this far
    const char* status;
  };
  const Row rows[] = {
      {"accept, its time came", "rr-10001-03", Press::kAccept, false, 80, 90, 0, "confirmed"},
      {"accept by keys, the wall clock stepped a day", "rr-10001-01", Press::kAccept, true, 3 * 3600, 0, 86400,
       "confirmed"},
      {"decline, its time came", "rr-10001-04", Press::kDecline, false, 80, 90, 0, "merchant_declined"},
      {"decline, the wall clock stepped a day", "rr-10001-05", Press::kDecline, false, 3 * 3600, 0, 86400,
       "merchant_declined"},
      {"a time picked on a tentative card, its first time came", "rr-10001-11", Press::kPickedTime, false, 80, 90, 0,
       "confirmed"},
      {"a cancelled request seen, the wall clock stepped a day", "rr-10001-08", Press::kSeen, false, 3 * 3600, 0,
       86400, "user_declined"},
  };
  std::size_t sent = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Date start = foundation::Date::now().addingTimeInterval(row.startsIn);
    windowAt(row.booking, start, 3 * 3600);
    open(0);
    ASSERT_TRUE(inbox());
    settleUntil([&] { return inbox()->viewStatus() == KVBookingInboxViewController::kStatusCards; });
    const long index = queue().indexForBookingId(row.booking);
    ASSERT_NE(index, KVBookingPendingController::kNotFound);
    showPage(static_cast<int>(index));
    std::shared_ptr<KVBookingCollectionViewCell> shown = card<KVBookingG3CollectionViewCell>(row.booking);
    std::shared_ptr<ui::Button> button;
    if (row.press == Press::kPickedTime) {
      auto tentative = card<KVBookingARSECollectionViewCell>(row.booking);
      ASSERT_TRUE(tentative);
      ASSERT_TRUE(ui::Interaction::tap(tentative->selectTimeButton()));
      settle(1.0);
      tentative->backView()->timesCollectionView()->tapItem(ui::IndexPath::forItem(0, 0));
      settle(0);
      button = tentative->backView()->acceptButton();
      ASSERT_TRUE(button->isEnabled());
      shown = tentative;
    } else {
      ASSERT_TRUE(shown);
      button = row.press == Press::kAccept    ? shown->acceptButton()
               : row.press == Press::kDecline ? shown->declineButton()
                                              : shown->okButton();
    }
    // The request leaves the pending list while its card is on screen.
    if (row.wait > 0) settle(row.wait);
    if (row.wallStep != 0) foundation::RunLoop::main().stepWallClock(row.wallStep);
    settle(0);
    ASSERT_EQ(queue().indexForBookingId(row.booking), KVBookingPendingController::kNotFound);
    if (row.byKeys) {
      for (int i = 0; i < 40 && ui::Interaction::focusedView() != button; ++i) {
        ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
      }
      ASSERT_EQ(ui::Interaction::focusedView(), button);
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    } else {
      ASSERT_TRUE(ui::Interaction::tap(button));
    }
    settle(1.0);
    if (row.press != Press::kSeen) {
      EXPECT_TRUE(shown->showsUndoState()) << "no undo bar: the press was not taken";
      render(std::string("inbox_past_") + row.booking);
    }
    EXPECT_FALSE(ui::Interaction::visibleAlert());
    const auto row0 = inbox()->collectionView()->indexPathForCell(shown.get());
    settle(3.0);
    if (row.byKeys) {
      // As for any answer by keys: the focus is on the card in the answered one's place.
      settle(0.5);
      auto next = row0 ? inbox()->collectionView()->cellForItem(*row0) : nullptr;
      ASSERT_TRUE(next);
      EXPECT_NE(next, shown);
      EXPECT_EQ(ui::Interaction::focusedView(), next);
      EXPECT_TRUE(ui::Application::shared().keyFocus().showsRing(*next));
    }
    settle(1.1);
    if (row.wallStep != 0) foundation::RunLoop::main().stepWallClock(-row.wallStep);
    if (!waitFor([&] { return puts(row.booking).size() == 1; })) {
      ADD_FAILURE() << "nothing sent";
      continue;
    }
    ++sent;
    const auto request = body(puts(row.booking)[0]);
    if (row.press == Press::kSeen) {
      EXPECT_EQ(request, (foundation::Json{{"merchant_seen", "true"}}));
    } else {
      EXPECT_EQ(request["status"], row.status);
    }
    if (row.press == Press::kPickedTime) {
      EXPECT_EQ(request["initial_time"], NSDateAddon::strFromZ(start));
      EXPECT_EQ(request["final_time"], NSDateAddon::strFromZ(start.addingTimeInterval(3600)));
    }
    settleUntil([&] { return queue().heldCount() == 0; });
    EXPECT_EQ(backEndStatus(row.booking), row.status);
    EXPECT_FALSE(ui::Interaction::visibleAlert()) << "the back end took it: nothing to tell";
    EXPECT_FALSE(queue().holdsReplyFor(row.booking));
    settle(5.0);
    EXPECT_EQ(puts(row.booking).size(), 1u);
    std::size_t replies = 0;
    for (const auto& request : sandbox().requests()) replies += request.method == "PUT" ? 1 : 0;
    EXPECT_EQ(replies, sent) << "one request for each reply, none for anything else";
  }
}

TEST_F(PhoneBookingScreensTest, AFailedRefreshKeepsTheCardsAndSaysSo) {
  openInbox();
  sandbox().script("GET", requestsPath(), sandbox::Fault::withStatus(500));
  inbox()->becomeActiveUpdate();
  settleUntil([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_EQ(queue().pendingBookingsCount(), 7);
  EXPECT_EQ(inbox()->collectionView()->numberOfItems(0), 7);
  EXPECT_EQ(inbox()->viewStatus(), KVBookingInboxViewController::kStatusCards);
}

// The demo's booking push while the inbox shows its cards: a customer sends a request, and the
// push's manager lists the pending requests for its banner, which stores each of them anew; the
// inbox refreshes too when the merchant taps the banner, before that listing's answer or after
// it. Whatever came first, each card a person swipes to shows its request whole (the two laid
// out before the push and those laid out after alike), under a dot of its own colour.
TEST_F(PhoneBookingScreensTest, AfterABookingPushEachCardSwipedToShowsItsRequest) {
  enum class Refresh { kNone, kBeforeThePushsListing, kAfterThePushsListing };
  const struct {
    const char* what;
    Refresh refresh;
  } cases[] = {
      {"the push's listing only", Refresh::kNone},
      {"the inbox refreshed, then the push's listing", Refresh::kBeforeThePushsListing},
      {"the push's listing, then the inbox refreshed", Refresh::kAfterThePushsListing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The demo's requests only: none a customer sent in an earlier case.
    ASSERT_TRUE(sandbox().data().reload().ok());
    openInbox();
    const auto before = listedNow();
    ASSERT_EQ(before.size(), 7u);
    ASSERT_TRUE(sandbox::emitDemoEvent(sandbox(), kBlueDoorUUID, "BOOKING"));
    auto pushes = std::make_shared<BookingPushManager>();
    if (c.refresh == Refresh::kBeforeThePushsListing) inboxRefreshed();
    // Listed before the push's listing stores them anew: what the cards are to show.
    const auto shown = c.refresh == Refresh::kBeforeThePushsListing ? listedNow() : before;
    bookingPushArrives(pushes);
    auto expected = shown;
    if (c.refresh == Refresh::kAfterThePushsListing) {
      inboxRefreshed();
      expected = listedNow();
    }
    // The customer's request shows once the inbox has listed it.
    ASSERT_EQ(expected.size(), c.refresh == Refresh::kNone ? 7u : 8u);
    ASSERT_EQ(inbox()->pageControl()->numberOfPages(), static_cast<int>(expected.size()));
    // Urgent first, red; the cancelled request grey.
    EXPECT_EQ(inbox()->pageControl()->colorForDot(0), UIColorMerchant::MTRedColor());
    EXPECT_EQ(inbox()->pageControl()->colorForDot(1), UIColorMerchant::MTMediumGrayColor());
    ASSERT_NO_FATAL_FAILURE(swipeThroughShowing(expected));
  }
}

// A request answered on another device leaves the store with the next listing (the push's), while
// its card is still in the row: every card swiped to still shows its own request, in the row's
// order, until the row is reloaded. A reply on that card is told in words, and the row then
// drops it.
TEST_F(PhoneBookingScreensTest, ACardWhoseRequestLeftTheStoreMeanwhileStillShowsItAndAReplySaysWhy) {
  openInbox();
  const auto cards = listedNow();
  ASSERT_EQ(cards.size(), 7u);
  // Not one of the two cards laid out already, and a fixed-time one.
  constexpr int kAnswered = 3;
  const std::string answered = cards[kAnswered].id;
  ASSERT_FALSE(KVBooking::fetchWithIdentifier(answered)->isTentative().value_or(false));
  declinedElsewhere(answered);
  auto pushes = std::make_shared<BookingPushManager>();
  bookingPushArrives(pushes);
  ASSERT_FALSE(KVBooking::fetchWithIdentifier(answered)) << "the listing no longer holds it";
  ASSERT_EQ(inbox()->pageControl()->numberOfPages(), 7);
  ASSERT_NO_FATAL_FAILURE(swipeThroughShowing(cards));
  while (inbox()->pageControl()->currentPage() > kAnswered) swipeToNextCard(true);
  auto fixed = std::dynamic_pointer_cast<KVBookingG3CollectionViewCell>(shownCard());
  ASSERT_TRUE(fixed);
  ASSERT_EQ(fixed->bookingId(), answered);
  ASSERT_TRUE(ui::Interaction::tap(fixed->acceptButton()));
  settle(0);
  ASSERT_TRUE(ui::Interaction::visibleAlert());
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("OK"));
  settle(0);
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 6);
  for (const auto& cell : inbox()->collectionView()->visibleCells()) {
    auto card = std::dynamic_pointer_cast<KVBookingCollectionViewCell>(cell);
    ASSERT_TRUE(card);
    EXPECT_NE(card->bookingId(), answered);
  }
  EXPECT_EQ(backEndStatus(answered), "merchant_declined");
  EXPECT_TRUE(puts(answered).empty());
}

// After a push's listing the inbox's next reload (a reply applied) still finds every other
// request: the listing keeps the stored requests it lists, so the list the inbox reads keeps them.
TEST_F(PhoneBookingScreensTest, AfterABookingPushAnAnsweredCardLeavesTheOthers) {
  openInbox();
  auto pushes = std::make_shared<BookingPushManager>();
  bookingPushArrives(pushes);
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  ASSERT_TRUE(ui::Interaction::tap(urgent->acceptButton()));
  settle(3.5);
  EXPECT_EQ(inbox()->viewStatus(), KVBookingInboxViewController::kStatusCards);
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 6);
  EXPECT_EQ(queue().pendingBookingsCount(), 6);
  auto next = shownCard();
  ASSERT_TRUE(next);
  EXPECT_NE(next->bookingId(), "rr-10001-03");
  EXPECT_FALSE(next->nameLabel()->text().empty());
}

TEST_F(PhoneBookingScreensTest, SwitchingToTheCalendarRunsAWaitingReplyAndComesBackToTheSamePage) {
  openInbox();
  showPage(3);
  inbox()->scrollViewWillEndDragging(*inbox()->collectionView(), {}, *std::make_unique<ui::Point>(ui::Point{0, 0}));
  const double offset = inbox()->lastOffset();
  auto anyCard = std::dynamic_pointer_cast<KVBookingCollectionViewCell>(inbox()->collectionView()->visibleCells()[0]);
  const std::string waiting = idAt(4);
  inbox()->cellAcceptBookingId(*anyCard, waiting, 3.4);
  ASSERT_TRUE(ui::Interaction::tap(container_->calendarButton()));
  settle(0);
  ASSERT_TRUE(calendar());
  ASSERT_FALSE(ga_->events.empty());
  EXPECT_EQ(ga_->events.back().action, "CALENDAR_TAB_CLICK");
  // Applied at once, sent a second later; it can no longer be undone.
  EXPECT_EQ(KVBooking::fetchWithIdentifier(waiting)->status(), "confirmed");
  EXPECT_TRUE(queue().actionBookings().empty());
  // The test's clock stands still until the reply is sent: the answers below all come before it.
  // Once the back end has said which reservations come, the calendar is on the first of them or
  // on the accepted booking's day, whichever is earlier.
  const Date acceptedDay = NSDateAddon::localDay(*KVBooking::fetchWithIdentifier(waiting)->sortingDate());
  settleUntil([&] { return !calendar()->awaitsUpcomingReservations(); });
  const auto coming = backEndsFirstComingReservation();
  const Date comingDay = coming ? NSDateAddon::localDay(*coming) : acceptedDay;
  EXPECT_EQ(calendar()->lastDate(), std::min(comingDay, acceptedDay));
  // The accepted booking's day: its answer does not hold the booking (the back end still has it
  // waiting) and must not drop it.
  auto picker = calendar()->dayPickerView();
  picker->tapItem(ui::IndexPath::forItem(picker->daySource().indexForDate(acceptedDay), 0));
  settle(0);
  ASSERT_EQ(calendar()->lastDate(), acceptedDay);
  settleUntil([&] { return dayPage() && !dayPage()->isLoading(); });
  EXPECT_TRUE(puts(waiting).empty());
  ASSERT_TRUE(KVBooking::fetchWithIdentifier(waiting));
  EXPECT_EQ(KVBooking::fetchWithIdentifier(waiting)->status(), "confirmed");
  settle(1.1);
  ASSERT_TRUE(waitFor([&] { return puts(waiting).size() == 1; }));
  ASSERT_TRUE(ui::Interaction::tap(container_->inboxButton()));
  settle(0.5);
  ASSERT_TRUE(inbox());
  EXPECT_DOUBLE_EQ(container_->savedOffset(), offset);
  EXPECT_GT(inbox()->lastOffset(), 0);
}

TEST_F(PhoneBookingScreensTest, TheCalendarListsOnlyThePageDayAndKeepsItsDayAcrossTabs) {
  openInbox();
  ASSERT_TRUE(ui::Interaction::tap(container_->calendarButton()));
  settle(0.5);
  ASSERT_TRUE(calendar());
  auto picker = calendar()->dayPickerView();
  ASSERT_EQ(picker->daySource().numberOfDays(), 62);
  // rr-10001-16 is confirmed thirty hours after the start of the hour the demo was loaded in,
  // moved by the stand-in into the shop's opening hours on that instant's day in Chicago: here,
  // that instant's day or the one either side of it.
  const double now1970 = Date::now().timeIntervalSince1970();
  const Date around =
      NSDateAddon::localDay(Date::fromTimeIntervalSince1970(std::floor(now1970 / 3600) * 3600 + 30 * 3600));
  auto showDay = [&](Date shown) {
    const int index = picker->daySource().indexForDate(shown);
    ASSERT_GE(index, 0);
    picker->tapItem(ui::IndexPath::forItem(index, 0));
    settle(0);
    EXPECT_EQ(calendar()->lastDate(), shown);
    settleUntil([&] { return dayPage() && !dayPage()->isLoading(); });
  };
  Date day = around;
  std::shared_ptr<KVBooking> confirmed;
  for (const int shift : {0, -1, 1}) {
    day = NSDateAddon::dateByAddingCalendarDays(around, shift);
    showDay(day);
    confirmed = KVBooking::fetchWithIdentifier("rr-10001-16");
    if (confirmed && confirmed->sortingDate() && NSDateAddon::localDay(*confirmed->sortingDate()) == day) break;
  }
  auto page = dayPage();
  ASSERT_TRUE(page);
  ASSERT_FALSE(page->dayBookings().empty());
  bool listed = false;
  for (const auto& booking : page->dayBookings()) {
    EXPECT_EQ(NSDateAddon::localDay(*booking->sortingDate()), day);
    listed = listed || booking->identifier() == "rr-10001-16";
  }
  EXPECT_TRUE(listed);
  EXPECT_LE(page->dayBookings().size(), page->bookings().size());
  EXPECT_FALSE(page->showsEmptyState());
  page->tableView()->tapRow(ui::IndexPath::forItem(0, 0));
  EXPECT_EQ(page->expandedRow(), 0);
  render("calendar_day");
  page->tableView()->tapRow(ui::IndexPath::forItem(0, 0));
  EXPECT_EQ(page->expandedRow(), -1);
  // Back from the inbox the calendar opens on the day last shown.
  ASSERT_TRUE(ui::Interaction::tap(container_->inboxButton()));
  settle(0.5);
  ASSERT_TRUE(ui::Interaction::tap(container_->calendarButton()));
  settle(0.5);
  ASSERT_TRUE(calendar());
  EXPECT_EQ(calendar()->dayPickerView()->currentDate(), day);
  EXPECT_EQ(calendar()->lastDate(), day);
}

TEST_F(PhoneBookingScreensTest, SwipingThePagesMovesTheStripAndADayOutsideItOpensToday) {
  openCalendar();
  auto picker = calendar()->dayPickerView();
  const auto first = calendar()->lastDate();
  ASSERT_TRUE(first);
  swipePages(120);
  EXPECT_EQ(calendar()->lastDate(), NSDateAddon::dateByAddingCalendarDays(*first, 1));
  EXPECT_EQ(picker->currentDate(), calendar()->lastDate());
  ASSERT_FALSE(ga_->events.empty()) << "the swipe did not settle";
  EXPECT_EQ(ga_->events.back(), (GAEvent{"BOOKINGS", "CALENDAR_SWIPE_DATE", std::nullopt}));
  // A screen asked to open on a day beyond the strip opens on today.
  auto far = std::make_shared<KVBookingCalendarViewController>();
  far->setRestoreDate(NSDateAddon::dateByAddingCalendarDays(Date::now(), 90));
  window_->setRootViewController(far);
  settle(0);
  EXPECT_EQ(far->lastDate(), NSDateAddon::localDay(Date::now()));
  EXPECT_EQ(far->dayPickerView()->currentIndex()->row, 31);
  EXPECT_DOUBLE_EQ(far->collectionView()->contentOffset().x, 31 * far->collectionView()->bounds().width());
}

// The calendar opens on the first upcoming reservation's day although, opened from the inbox,
// only pending requests are stored: the day is chosen again once the back end has said which
// reservations come. A day the merchant chose meanwhile stays, tapped in the strip or swiped to
// (the answer comes while the finger is still on the pages).
TEST_F(PhoneBookingScreensTest, TheCalendarOpensOnTheFirstUpcomingReservationsDayOnceItIsKnown) {
  const Date today = NSDateAddon::localDay(Date::now());
  enum class Meanwhile { kNothing, kTapped, kSwiped };
  for (const Meanwhile meanwhile : {Meanwhile::kNothing, Meanwhile::kTapped, Meanwhile::kSwiped}) {
    SCOPED_TRACE(meanwhile == Meanwhile::kNothing ? "nothing chosen"
                 : meanwhile == Meanwhile::kTapped ? "a day tapped meanwhile"
                                                   : "a day swiped to meanwhile");
    openInbox();
    // The back end holds its answers until the merchant is choosing.
    if (meanwhile != Meanwhile::kNothing) sandbox().script("GET", requestsPath(), sandbox::Fault::held(), 100);
    ASSERT_TRUE(ui::Interaction::tap(container_->calendarButton()));
    settle(0);
    ASSERT_TRUE(calendar());
    auto picker = calendar()->dayPickerView();
    if (meanwhile != Meanwhile::kNothing) {
      ASSERT_TRUE(calendar()->awaitsUpcomingReservations());
      const auto opened = calendar()->lastDate();
      ASSERT_TRUE(opened);
      Date chosen = NSDateAddon::dateByAddingCalendarDays(today, 5);
      const auto answer = [] {
        sandbox().clearFaults();
        sandbox().releaseHeld();
        ASSERT_TRUE(waitFor([] { return net::DataTask::awaitedTaskCount() == 0; })) << "the answers while choosing";
        settle(0);
      };
      if (meanwhile == Meanwhile::kTapped) {
        picker->tapItem(ui::IndexPath::forItem(picker->daySource().indexForDate(chosen), 0));
        settle(0);
        answer();
      } else {
        // Back a day: never the day of a coming reservation.
        chosen = NSDateAddon::dateByAddingCalendarDays(*opened, -1);
        swipePages(-120, answer);
      }
      EXPECT_EQ(calendar()->lastDate(), chosen);
      EXPECT_EQ(picker->currentDate(), chosen);
      ASSERT_TRUE(ui::Interaction::tap(container_->inboxButton()));
      settle(0.5);
      window_.reset();
      container_.reset();
      settle(0);
      continue;
    }
    settleUntil([&] { return !calendar()->awaitsUpcomingReservations() && dayPage() && !dayPage()->isLoading(); });
    const auto first = backEndsFirstComingReservation();
    ASSERT_TRUE(first);
    const Date expected = NSDateAddon::localDay(*first);
    ASSERT_NE(expected, today) << "the demo's first upcoming reservation is today: nothing to tell apart";
    EXPECT_EQ(calendar()->lastDate(), expected);
    EXPECT_EQ(picker->currentDate(), expected);
    EXPECT_DOUBLE_EQ(calendar()->collectionView()->contentOffset().x,
                     picker->daySource().indexForDate(expected) * calendar()->collectionView()->bounds().width());
    auto page = dayPage();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->dayBookings().empty());
    EXPECT_FALSE(page->showsEmptyState());
    render("calendar_opened_on_upcoming");
    // Back to the inbox for the next case.
    ASSERT_TRUE(ui::Interaction::tap(container_->inboxButton()));
    settle(0.5);
    window_.reset();
    container_.reset();
    settle(0);
  }
}

// The day strip by the keyboard alone: Tab reaches the chosen day (the strip is not scrolled to its
// first day), arrows move between days, Return or Space chooses one and the day's page below
// follows as after a tap. Choosing makes the strip's days again: the focus stays on the day.
// Tab then goes on to the page in view, which stays on the chosen day.
TEST_F(PhoneBookingScreensTest, TheDayStripIsUsedByKeysAloneAndKeepsItsFocusOnTheChosenDay) {
  openCalendar();
  auto picker = calendar()->dayPickerView();
  auto pages = calendar()->collectionView();
  auto& keys = ui::Application::shared().keyFocus();
  auto focusedDay = [&]() -> int {
    auto cell = std::dynamic_pointer_cast<ui::CollectionViewCell>(ui::Interaction::focusedView());
    if (!cell || cell->superview() != picker || !keys.showsRing(*cell)) return -1;
    const auto path = picker->indexPathForCell(cell.get());
    return path ? path->row : -1;
  };
  ASSERT_TRUE(picker->currentIndex());
  const int chosen = picker->currentIndex()->row;
  const double stripAt = picker->contentOffset().x;
  for (int i = 0; i < 10 && focusedDay() < 0; ++i) ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  EXPECT_EQ(focusedDay(), chosen) << "Tab reaches the chosen day";
  EXPECT_DOUBLE_EQ(picker->contentOffset().x, stripAt) << "the strip stays where it was";
  // Each key and the day focused after it; Return and Space choose that day.
  const std::vector<std::pair<ui::Key, int>> steps{{ui::Key::Right, chosen + 1}, {ui::Key::Right, chosen + 2},
                                                   {ui::Key::Return, chosen + 2}, {ui::Key::Left, chosen + 1},
                                                   {ui::Key::Space, chosen + 1}};
  for (const auto& [key, to] : steps) {
    SCOPED_TRACE(to - chosen);
    ASSERT_TRUE(ui::Interaction::pressKey(key));
    EXPECT_EQ(focusedDay(), to);
    settle(0.5);
    EXPECT_EQ(focusedDay(), to) << "the strip made again keeps the focus on its day";
    if (key == ui::Key::Return || key == ui::Key::Space) {
      EXPECT_EQ(picker->currentIndex()->row, to);
      const auto date = picker->daySource().dateForIndex(to);
      EXPECT_EQ(calendar()->lastDate(), date) << "the page below follows the chosen day";
      EXPECT_DOUBLE_EQ(pages->contentOffset().x, to * pages->bounds().width());
      settleUntil([&] { return dayPage() && !dayPage()->isLoading(); });
    }
  }
  // The strip scrolled far by the pointer's wheel: the focused day goes out of sight, and no other
  // day takes its ring with its reused cell.
  {
    const double back = picker->contentOffset().x;
    ASSERT_GE(focusedDay(), 0);
    picker->setContentOffset({std::max(0.0, back - 20 * picker->bounds().width() / 7), 0}, false);
    settle(0);
    auto shown = std::dynamic_pointer_cast<ui::CollectionViewCell>(ui::Interaction::focusedView());
    EXPECT_FALSE(shown && shown->superview() == picker) << "the ring went with the cell to another day";
    picker->setContentOffset({back, 0}, false);
    settle(0);
    ASSERT_TRUE(keys.focus(static_cast<ui::CollectionView&>(*picker).cellForItem(ui::IndexPath::forItem(chosen + 1, 0))));
  }
  // Tab goes through the days in sight, then on below to the chosen day's page, which stays.
  const double pageAt = pages->contentOffset().x;
  const double stripNow = picker->contentOffset().x;
  for (int i = 0; i < 8 && focusedDay() >= 0; ++i) ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  auto focused = ui::Interaction::focusedView();
  ASSERT_TRUE(focused);
  EXPECT_FALSE(focused->isDescendantOf(picker.get())) << "Tab leaves the strip after the days it shows";
  EXPECT_DOUBLE_EQ(picker->contentOffset().x, stripNow);
  EXPECT_DOUBLE_EQ(pages->contentOffset().x, pageAt) << "Tab does not scroll the pages to the first day";
  EXPECT_EQ(calendar()->lastDate(), picker->daySource().dateForIndex(chosen + 1));
}

// The tabs fill their bar, which cuts off what lies outside it: the ring of a focused tab lies
// inside it, whole on its four sides.
TEST_F(PhoneBookingScreensTest, TheRingOfAFocusedTabShowsOnItsFourSides) {
  open(1);
  ASSERT_TRUE(calendar());
  auto tab = container_->calendarButton();
  for (int i = 0; i < 6 && ui::Interaction::focusedView() != tab; ++i) ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  ASSERT_EQ(ui::Interaction::focusedView(), tab);
  const ui::Color green = ui::Color::rgba(0.13, 0.55, 0.13);
  ui::Appearance::shared().focusRingColor = green;
  ui::Interaction::layout();
  const auto picture = ui::Renderer::render(*window_, 1);
  ui::Appearance::shared().reset();
  ASSERT_TRUE(picture);
  const ui::Rect f = tab->convertRectTo(tab->bounds(), window_.get());
  auto ringAt = [&](double x, double y) {
    const ui::Color c = picture->pixelAt(static_cast<int>(x), static_cast<int>(y));
    return std::abs(c.red - green.red) < 0.02 && std::abs(c.green - green.green) < 0.02 &&
           std::abs(c.blue - green.blue) < 0.02;
  };
  EXPECT_TRUE(ringAt(f.minX() + 1, f.midY())) << "left";
  EXPECT_TRUE(ringAt(f.maxX() - 2, f.midY())) << "right";
  EXPECT_TRUE(ringAt(f.midX(), f.minY() + 1)) << "top";
  EXPECT_TRUE(ringAt(f.midX(), f.maxY() - 2)) << "bottom";
  render("calendar_tab_focused");
}

TEST_F(PhoneBookingScreensTest, TodaysPageSaysTodayAndAFailedDayOffersARetry) {
  open(1);
  ASSERT_TRUE(calendar());
  // The day it opens on is settled first: the upcoming reservations' answer moves it.
  settleUntil([&] { return !calendar()->awaitsUpcomingReservations(); });
  auto picker = calendar()->dayPickerView();
  picker->setCurrentDate(Date::now());
  calendar()->refreshDay();
  settleUntil([&] { return dayPage() && !dayPage()->isLoading(); });
  EXPECT_EQ(dayPage()->headerTitle().rfind("Today, ", 0), 0u) << dayPage()->headerTitle();
  // The back end fails this day's listing, each time it is asked, and only it: the listings of
  // the same path that other pages or the calendar ask meanwhile are answered as usual, whenever
  // the back end takes them. The next day's, as the page beside it asks it, goes out just before.
  ASSERT_TRUE(dayPage()->date());
  const Date day = *dayPage()->date();
  const std::vector<std::pair<std::string, std::string>> dayQuery = {
      {"from", NSDateAddon::strFromZ(day)}, {"until", NSDateAddon::strFromZ(NSDateAddon::dateByAddingCalendarDays(day, 1))}};
  // Whether the next day's listing was answered with its bookings: set once it is answered.
  auto besideListed = std::make_shared<std::optional<bool>>();
  KVAPI::bookingClient()->getCalendarBookings24HoursFrom(
      NSDateAddon::dateByAddingCalendarDays(day, 1),
      [besideListed](const auto& bookings, const auto& error) { *besideListed = bookings.has_value() && !error; });
  sandbox().script("GET", requestsPath(), sandbox::Fault::withStatus(500).withQuery(dayQuery), -1);
  const auto dayListings = [&] {
    std::size_t count = 0;
    for (const auto& request : sandbox().requests("GET", requestsPath())) {
      if (request.queryValue("from") == dayQuery[0].second && request.queryValue("until") == dayQuery[1].second) ++count;
    }
    return count;
  };
  const std::size_t asked = dayListings();
  dayPage()->refreshInfo();
  // Its answer, however long it takes to come.
  settleUntil([&] { return dayListings() > asked && besideListed->has_value() && dayPage() && !dayPage()->isLoading(); });
  EXPECT_TRUE(**besideListed) << "the next day's listing is answered as usual";
  EXPECT_TRUE(dayPage()->showsEmptyState());
  EXPECT_EQ(dayPage()->noBookingsLabel()->text(), KVLocalizedString("bookings_error_network_retry"));
  render("calendar_failed_day");
}


// The application's own loop, as the running application has it: the dashboard's card pushes the
// container and names its first screen, the merchant taps the calendar tab, and the loop's passes
// (no test lays anything out here) bring up the day page, whose answer it lists.
class ContainerAsTheAppOpensIt : public ui::ApplicationDelegate {
 public:
  bool didFinishLaunching(const std::map<std::string, std::string>&) override {
    navigation = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
    window_ = ui::Window::create();
    window_->setRootViewController(navigation);
    window_->makeKeyAndVisible();
    auto screen = ui::Storyboard::named(KVBookingContainerViewController::kStoryboard)->instantiateInitialViewController();
    container = std::dynamic_pointer_cast<KVBookingContainerViewController>(screen);
    if (!container) return false;
    navigation->pushViewController(container, true);
    container->setDefaultViewController(0);
    return true;
  }
  std::shared_ptr<ui::Window> window() const override { return window_; }
  std::shared_ptr<ui::NavigationController> navigation;
  std::shared_ptr<KVBookingContainerViewController> container;

 private:
  std::shared_ptr<ui::Window> window_;
};

TEST_F(PhoneBookingScreensTest, InTheApplicationsLoopTheCalendarTabListsTheDayItOpensOn) {
  auto delegate = std::make_shared<ContainerAsTheAppOpensIt>();
  bool tapped = false;
  std::shared_ptr<KVBookingCalendarCollectionViewCell> shown;
  ui::ApplicationMainOptions options;
  options.afterEachPass = [&] {
    container_ = delegate->container;
    if (!container_) return;
    if (!tapped) {
      // The push's animation runs on the test's clock.
      advanceWhileNothingIsAwaited(0.5);
      if (!inbox() || inbox()->viewStatus() != KVBookingInboxViewController::kStatusCards) return;
      tapped = ui::Interaction::tap(container_->calendarButton());
      return;
    }
    if (auto page = dayPage(); page && !page->isLoading() && !page->bookings().empty()) {
      shown = page;
      foundation::RunLoop::main().stop();
    }
  };
  const bool ended = runApplication(delegate, options);
  container_ = delegate->container;
  ASSERT_TRUE(ended) << "the calendar's day page never listed its answer (" << (tapped ? "" : "no tab tapped, ")
                     << kLoopGuard << " s)";
  ASSERT_TRUE(calendar());
  ASSERT_TRUE(shown);
  // It opens on the first stored calendar reservation from today on, and lists it.
  EXPECT_EQ(calendar()->lastDate(), KVBookingCalendarViewController::firstUpcomingReservationDay());
  EXPECT_EQ(shown->date(), calendar()->lastDate());
  ASSERT_FALSE(shown->dayBookings().empty());
  for (const auto& booking : shown->dayBookings()) {
    EXPECT_EQ(NSDateAddon::localDay(*booking->sortingDate()), *calendar()->lastDate());
  }
  EXPECT_FALSE(shown->showsEmptyState());
}

// The application as it runs and ends: the inbox opens in the application's loop, the merchant
// accepts the first card, and the run ends a second later, inside the reply's undo time.
class InboxAsTheAppOpensIt : public KVAppDelegate {
 public:
  bool didFinishLaunching(const std::map<std::string, std::string>&) override {
    window_ = ui::Window::create();
    auto screen = ui::Storyboard::named(KVBookingContainerViewController::kStoryboard)->instantiateInitialViewController();
    container = std::dynamic_pointer_cast<KVBookingContainerViewController>(screen);
    if (!container) return false;
    container->setDefaultViewController(0);
    window_->setRootViewController(ui::NavigationController::withRoot(container));
    window_->makeKeyAndVisible();
    return true;
  }
  void didBecomeActive() override {}
  std::shared_ptr<ui::Window> window() const override { return window_; }
  std::shared_ptr<KVBookingContainerViewController> container;

 private:
  std::shared_ptr<ui::Window> window_;
};

TEST_F(PhoneBookingScreensTest, AnAcceptTheRunEndsOneSecondAfterIsSentOnce) {
  MTBookingModules::registerModules();
  auto delegate = std::make_shared<InboxAsTheAppOpensIt>();
  bool accepted = false;
  ui::ApplicationMainOptions options;
  options.afterEachPass = [&] {
    container_ = delegate->container;
    if (!container_ || accepted) return;
    advanceWhileNothingIsAwaited(0.5);
    ui::Interaction::layout();
    auto urgent = inbox() && inbox()->viewStatus() == KVBookingInboxViewController::kStatusCards
                      ? card<KVBookingG3CollectionViewCell>("rr-10001-03")
                      : nullptr;
    if (!urgent || !ui::Interaction::tap(urgent->acceptButton())) return;
    accepted = true;
    // The run's time is over a second later.
    foundation::RunLoop::main().postAfter(1.0, [] { foundation::RunLoop::main().stop(); });
    foundation::RunLoop::main().advance(1.0);
  };
  const bool ended = runApplication(delegate, options);
  ASSERT_TRUE(ended) << "the inbox never showed its cards within " << kLoopGuard << " s";
  ASSERT_TRUE(accepted);
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-03").size() == 1; }));
  EXPECT_EQ(body(puts("rr-10001-03")[0]), (foundation::Json{{"status", "confirmed"}}));
  foundation::RunLoop::main().advance(10);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(puts("rr-10001-03").size(), 1u);
  container_.reset();
}

// The merchant's accept ends confirmed at the back end, as asked, but the answer does not say so:
// the connection closes once the back end has acted (Hannah Kowalski's request), or another
// device of the merchant accepted it first while ours was held and ours is refused with a 409
// (Luis Ortega's). Asked, the back end holds the confirmation: the card is gone, no alert, no
// notice, the accept sent once.
TEST_F(PhoneBookingScreensTest, AnAcceptTheBackEndHoldsIsNoFailureWhateverItsAnswer) {
  struct Case {
    const char* name;
    const char* booking;
    int page;          // where its card shows
    bool otherDevice;  // else the answer is lost after the back end acted
  };
  openInbox();
  int pages = 7;
  for (const Case c : {Case{"answer lost after the back end acted", "rr-10001-03", 0, false},
                       Case{"another device accepted first", "rr-10001-04", 1, true}}) {
    SCOPED_TRACE(c.name);
    showPage(c.page);
    if (c.otherDevice) {
      sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::delay(0.3));
    } else {
      sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::dropAfterHandling());
    }
    auto shown = card<KVBookingG3CollectionViewCell>(c.booking);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(ui::Interaction::tap(shown->acceptButton()));
    settle(3.5);
    settle(1.1);
    // The other device's accept reaches the back end while ours is held.
    if (c.otherDevice) answeredElsewhere(c.booking, "confirmed");
    settleUntil([&] { return puts(c.booking).size() == 1 && queue().heldCount() == 0; });
    settle(KVBookingPendingController::kMaxRetryDelay);
    settle(2.0);
    EXPECT_EQ(puts(c.booking).size(), 1u) << "not sent again";
    EXPECT_FALSE(ui::Interaction::visibleAlert()) << "no refusal to tell";
    EXPECT_FALSE(KVBookingReplyNotices::shared().banner()->notificationVisible());
    EXPECT_TRUE(services::LocalNotificationCenter::shared().presented().empty());
    EXPECT_EQ(inbox()->pageControl()->numberOfPages(), --pages);
    EXPECT_FALSE(card<KVBookingG3CollectionViewCell>(c.booking));
    EXPECT_EQ(KVBooking::fetchWithIdentifier(c.booking)->status(), "confirmed");
    EXPECT_FALSE(KVBookingReplyStore::shared().contains(kBlueDoorUUID, c.booking));
    std::string atBackEnd;
    sandbox().data().read([&](const foundation::Json& all) {
      for (const auto& booking : all.value("bookings", foundation::Json::array())) {
        if (booking.value("id", std::string()) == c.booking) atBackEnd = booking.value("status", std::string());
      }
    });
    EXPECT_EQ(atBackEnd, "confirmed");
  }
}

// Hannah Kowalski's urgent request accepted; the back end takes it behind a gateway's 504, and
// the check cannot tell either (its look-up answers 503): the reply is left not known, with the
// process's keeper of such actions. The bookings are closed and opened again: the card stays
// away, and before the reply goes again the booking is looked up; it holds the accept, so nothing
// is sent again, and neither an alert nor a notice tells anything.
TEST_F(PhoneBookingScreensTest, AnAcceptLeftNotKnownIsLookedUpBeforeAnySendAgainWhenTheInboxOpensAgain) {
  const KVActionKey key{kBlueDoorUUID, KVActionKind::kBookingReply, "rr-10001-03"};
  openInbox();
  sandbox().script("PUT", requestPath("rr-10001-03"), sandbox::Fault::statusAfterHandling(504));
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  ASSERT_TRUE(ui::Interaction::tap(urgent->acceptButton()));
  settle(3.5);
  sandbox().script("GET", requestsPath(), sandbox::Fault::withStatus(503));
  settle(1.1);
  settleUntil([&] { return puts("rr-10001-03").size() == 1 && queue().inFlightCount() == 0; });
  EXPECT_EQ(backEndStatus("rr-10001-03"), "confirmed");
  ASSERT_TRUE(KVUnsettledActions::shared().find(key)) << "left not known";
  EXPECT_FALSE(ui::Interaction::visibleAlert());

  // Closed, and opened again.
  urgent.reset();
  window_.reset();
  container_.reset();
  settle(0);
  open(0);
  ASSERT_TRUE(inbox());
  settleUntil([&] { return inbox()->viewStatus() == KVBookingInboxViewController::kStatusCards; });
  EXPECT_EQ(inbox()->pageControl()->numberOfPages(), 6);
  EXPECT_FALSE(card<KVBookingG3CollectionViewCell>("rr-10001-03")) << "its reply is under way";
  const std::size_t checks = confirmedChecks();

  settle(KVBookingPendingController::kFirstRetryDelay);
  settleUntil([&] { return queue().heldCount() == 0; });
  settle(KVBookingPendingController::kMaxRetryDelay);
  EXPECT_EQ(confirmedChecks(), checks + 1) << "looked up first";
  EXPECT_EQ(puts("rr-10001-03").size(), 1u) << "not sent again";
  EXPECT_FALSE(KVUnsettledActions::shared().find(key)) << "settled";
  EXPECT_FALSE(KVBookingReplyStore::shared().contains(kBlueDoorUUID, "rr-10001-03"));
  EXPECT_FALSE(card<KVBookingG3CollectionViewCell>("rr-10001-03"));
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  EXPECT_FALSE(KVBookingReplyNotices::shared().banner()->notificationVisible());
  EXPECT_TRUE(services::LocalNotificationCenter::shared().presented().empty());
}

// A reply that cannot be saved on this device (a full disk) says so on its card, and is sent.
TEST_F(PhoneBookingScreensTest, AReplyThatCannotBeSavedSaysSoOnItsCardAndIsSentAnyway) {
  openInbox();
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  KVBookingReplyStore::shared().setFailWritesForTesting(true);
  ASSERT_TRUE(ui::Interaction::tap(urgent->acceptButton()));
  settle(1.0);
  ASSERT_TRUE(urgent->showsUndoState());
  settleUntil([&] {
    return urgent->undoView() &&
           urgent->undoView()->undoLabel()->text() == KVLocalizedString("bookings_reply_not_kept");
  });
  EXPECT_NE(KVLocalizedString("bookings_reply_not_kept"), "bookings_reply_not_kept");
  render("inbox_reply_not_kept");
  KVBookingReplyStore::shared().setFailWritesForTesting(false);
  settle(2.5);
  settle(1.1);
  settleUntil([&] { return puts("rr-10001-03").size() == 1 && queue().heldCount() == 0; });
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  EXPECT_EQ(body(puts("rr-10001-03")[0]), (foundation::Json{{"status", "confirmed"}}));
}

// Hannah Kowalski's urgent request accepted, then the disk fills; UNDO, and declined instead,
// with the back end out of reach; the application ends. The quit says the decline is neither sent
// nor saved, and the next start (room on the disk, the back end back) sends neither the accept the
// merchant took back nor anything else for the request: it waits in the inbox for a new answer.
TEST_F(PhoneBookingScreensTest, AnAcceptUndoneOnAFullDiskIsNeverSentAtTheNextStart) {
  MTBookingModules::registerModules();
  const std::string before = backEndStatus("rr-10001-03");
  openInbox();
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  ASSERT_TRUE(ui::Interaction::tap(urgent->acceptButton()));
  settle(1.0);
  ASSERT_TRUE(urgent->showsUndoState());
  ASSERT_TRUE(KVBookingReplyStore::shared().waitForWrites()) << "the accept is on disk";
  KVBookingReplyStore::shared().setFailWritesForTesting(true);
  ASSERT_TRUE(ui::Interaction::tap(urgent->undoView()->undoButton()));
  settle(1.0);
  ASSERT_FALSE(urgent->showsUndoState());
  backEndReachable(false);
  ASSERT_TRUE(ui::Interaction::tap(urgent->declineButton()));
  settle(1.0);
  ASSERT_TRUE(urgent->showsUndoState());
  quit();
  KVBookingReplyStore::shared().setFailWritesForTesting(false);
  const auto told = toldNotices();
  EXPECT_EQ(told, std::vector<std::string>{KVLocalizedString("bookings_replies_lost_at_quit")})
      << "the quit tells the decline is lost";

  // The next start, with room on the disk and the back end back.
  window_.reset();
  container_.reset();
  urgent.reset();
  nextStart();
  settle(KVBookingPendingController::kMaxRetryDelay);
  settleUntil([&] { return queue().heldCount() == 0; });
  settle(KVBookingPendingController::kMaxRetryDelay);
  EXPECT_TRUE(puts("rr-10001-03").empty()) << "the accept taken back is not sent";
  EXPECT_EQ(queue().heldCount(), 0u);
  EXPECT_FALSE(queue().holdsReplyFor("rr-10001-03"));
  EXPECT_EQ(backEndStatus("rr-10001-03"), before);
  openInbox();
  EXPECT_TRUE(card<KVBookingG3CollectionViewCell>("rr-10001-03")) << "the request waits for an answer";
}

// Logged out (as the settings do it) while an accepted card's reply waits for its send: the card
// is not told it failed, nothing goes while logged out, and the merchant's next login sends it once.
TEST_F(PhoneBookingScreensTest, AReplyWaitingAtALogoutIsNoFailureAndGoesAtTheNextLogin) {
  MTBookingModules::registerModules();
  openInbox();
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  ASSERT_TRUE(ui::Interaction::tap(urgent->acceptButton()));
  settle(3.5);
  ASSERT_EQ(inbox()->pageControl()->numberOfPages(), 6);
  if (auto auth = KVAPI::authClient()) auth->logout();
  configuration_->appUser()->setToken(std::nullopt);
  configuration_->appUser()->setLoginPassword(std::nullopt);
  MTNotificationManager::postUserDidSignOutNotification();
  settle(KVBookingPendingController::kMaxRetryDelay);
  EXPECT_FALSE(ui::Interaction::visibleAlert()) << "a kept reply has not failed";
  EXPECT_TRUE(puts("rr-10001-03").empty());
  EXPECT_TRUE(KVBookingReplyStore::shared().contains(kBlueDoorUUID, "rr-10001-03"));

  logInOwner();
  MTNotificationManager::postDashboardReadyNotification();
  settleUntil([&] { return puts("rr-10001-03").size() == 1 && queue().heldCount() == 0; });
  settle(KVBookingPendingController::kMaxRetryDelay);
  EXPECT_EQ(puts("rr-10001-03").size(), 1u);
  EXPECT_EQ(body(puts("rr-10001-03")[0]), (foundation::Json{{"status", "confirmed"}}));
  EXPECT_FALSE(KVBookingReplyStore::shared().contains(kBlueDoorUUID, "rr-10001-03"));
  EXPECT_FALSE(ui::Interaction::visibleAlert());
}

// Hannah Kowalski's urgent request is accepted while another device of the merchant declines it;
// the merchant goes back to the dashboard before the answer. The inbox is gone when the back end
// refuses the accept: the application tells it, once, and the booking is back as it was.
TEST_F(PhoneBookingScreensTest, ARefusalHeardAfterTheInboxHasGoneIsToldByTheApplication) {
  openInbox();
  declinedElsewhere("rr-10001-03");
  auto urgent = card<KVBookingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  ASSERT_TRUE(ui::Interaction::tap(urgent->acceptButton()));
  settle(3.5);
  ASSERT_EQ(inbox()->pageControl()->numberOfPages(), 6);
  // Back to the dashboard: the bookings screen is gone.
  std::weak_ptr<KVBookingInboxViewController> gone = inbox();
  urgent.reset();
  window_->setRootViewController(std::make_shared<ui::ViewController>());
  container_.reset();
  settle(0);
  ASSERT_TRUE(gone.expired());
  settle(1.1);
  settleUntil([&] { return puts("rr-10001-03").size() == 1 && queue().heldCount() == 0; });
  settle(1.0);
  const std::string told = KVLocalizedString("bookings_error_conflict");
  const auto alert = ui::Interaction::visibleAlert();
  EXPECT_EQ(labelsShowing(*window_, told) + (alert && alert->message() == told ? 1 : 0), 1u);
  render("refusal_after_back");
  EXPECT_EQ(KVBooking::fetchWithIdentifier("rr-10001-03")->status(), "urgent") << "rolled back";
  settle(5.0);
  EXPECT_EQ(puts("rr-10001-03").size(), 1u);
}

// Refusals that come together while the inbox is open: the inbox tells one with its alert and the
// application's notice counts the rest; in the background one desktop notice tells them all.
TEST_F(PhoneBookingScreensTest, RefusalsThatComeTogetherAreToldOnceWhereverTheInboxIs) {
  openInbox();
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "in the background" : "inbox on screen");
    const std::vector<std::string> ids =
        background ? std::vector<std::string>{"rr-10001-04", "rr-10001-05"} : std::vector<std::string>{"rr-10001-01", "rr-10001-02"};
    for (const auto& id : ids) declinedElsewhere(id);
    services::LocalNotificationCenter::shared().reset();
    if (background) ui::Application::shared().setApplicationState(ui::ApplicationState::Background);
    for (const auto& id : ids) {
      ASSERT_TRUE(queue().performAction(Action(Action::kTypeAccept), id, 0, {}, [](bool, const auto&) {}));
    }
    settle(2.0);
    settleUntil([&] {
      return puts(ids[0]).size() == 1 && puts(ids[1]).size() == 1 && queue().heldCount() == 0;
    });
    settle(1.5);
    if (background) {
      ui::Application::shared().setApplicationState(ui::ApplicationState::Active);
      settle(5.0);
      EXPECT_EQ(services::LocalNotificationCenter::shared().presented().size() +
                    services::LocalNotificationCenter::shared().scheduledCount(),
                1u);
      EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
      continue;
    }
    const std::string told = KVLocalizedString("bookings_error_conflict");
    const auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), std::optional<std::string>(told));
    EXPECT_EQ(labelsShowing(*window_, told), 1u) << "the other refusal's notice waits behind the alert";
    EXPECT_EQ(KVBookingReplyStore::shared().refusals(kBlueDoorUUID).size(), 1u) << "kept until it is told";
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
    settle(1.0);
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "no second alert";
    EXPECT_EQ(labelsShowing(*window_, told), 1u) << "the other refusal told in the application's notice";
    EXPECT_TRUE(KVBookingReplyStore::shared().refusals(kBlueDoorUUID).empty()) << "told: no longer kept";
  }
}

// A reply the queue finds answered meanwhile without a send (its first send got no answer, and
// another device declined the request before the next try) is told by the inbox as a 409 is:
// "Booking error", "This booking was changed in the meantime…". One an earlier version kept in a
// developer's words is told by the application's banner at the merchant's next login in the same
// words.
TEST_F(PhoneBookingScreensTest, ARefusalFoundWithoutASendReadsAsAConflictOnEveryScreen) {
  const std::string told = KVLocalizedString("bookings_error_conflict");
  const std::string developers = "the request was answered meanwhile";
  openInbox();
  sandbox().script("PUT", requestPath("rr-10001-03"), sandbox::Fault::drop());
  ASSERT_TRUE(queue().performAction(Action(Action::kTypeAccept), "rr-10001-03", 0, {}, [](bool, const auto&) {}));
  settle(1.5);
  settleUntil([&] { return puts("rr-10001-03").size() == 1 && queue().inFlightCount() == 0; });
  declinedElsewhere("rr-10001-03");
  settle(KVBookingPendingController::kFirstRetryDelay);
  settleUntil([&] { return queue().heldCount() == 0; });
  settle(0.5);
  const auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), KVLocalizedString("bookings_error_title"));
  EXPECT_EQ(alert->message(), std::optional<std::string>(told));
  EXPECT_EQ(labelsShowing(*window_, developers), 0u);
  EXPECT_EQ(puts("rr-10001-03").size(), 1u) << "not sent again";
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
  settle(1.0);

  // Kept by an earlier version for a reply answered meanwhile, told at the next login.
  KVBookingReplyStore::shared().reloadForTesting();
  ASSERT_TRUE(foundation::Files::writeAtomically(
      KVBookingReplyStore::filePath(),
      foundation::Json{{"replies", foundation::Json::array()},
                       {"refused", foundation::Json::array({{{"merchant", kBlueDoorUUID},
                                                             {"booking", "rr-10001-04"},
                                                             {"type", Action::kTypeAccept},
                                                             {"reason", developers}}})}}
          .dump(),
      0600));
  queue().resendKeptReplies();
  settle(1.0);
  ASSERT_TRUE(KVBookingReplyNotices::shared().banner()->notificationVisible());
  EXPECT_EQ(labelsShowing(*window_, told), 1u) << "the application's banner";
  EXPECT_EQ(labelsShowing(*window_, developers), 0u);
  EXPECT_TRUE(KVBookingReplyStore::shared().refusals(kBlueDoorUUID).empty());
}

}  // namespace

