#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Source/backend/KVUnsettledActions.h"
#include "Source/bookings/Calendar/MTCalendarDayCollectionViewCell.h"
#include "Source/bookings/Calendar/MTCalendarMonthDetailSectionHeaderReusableview.h"
#include "Source/bookings/Module/MTBookingPresenter.h"
#include "Source/bookings/Pending/KVBookingControllerAction.h"
#include "Source/bookings/Pending/KVBookingReplyNotices.h"
#include "Source/bookings/Tablet/MTArseCellStateMaintainer.h"
#include "Source/bookings/Tablet/MTBookingCalendarViewController.h"
#include "Source/bookings/Tablet/MTBookingPendingARSECollectionViewCell.h"
#include "Source/bookings/Tablet/MTBookingPendingDescriptionViewController.h"
#include "Source/bookings/Tablet/MTBookingPendingG3CollectionViewCell.h"
#include "Source/bookings/Tablet/MTBookingPendingViewController.h"
#include "Source/bookings/Tablet/MTBookingViewController.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/KolvaneCalendarUtilities.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/tracking/GATrackingServiceProtocol.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/InAppNotification.h"
#include "Source/uikit/NotificationView.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/foundation/Calendar.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DamageTracker.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Window.h"
#include "sandbox/routes/MerchantScope.h"
#include "tests/Source/bookings/BookingTestSupport.h"

namespace {

using foundation::Date;

struct ScreensGAEvent {
  std::string category;
  std::string action;
  std::optional<std::string> label;
  std::optional<long long> value;
  bool operator==(const ScreensGAEvent&) const = default;
};

class ScreensRecordingGA : public GATrackingServiceProtocol {
 public:
  void GASetupDebugConfigurationEnabled(bool) override {}
  void GAStartTrackerWithId(const std::string&, double, bool, unsigned) override {}
  void GASendAndSetScreenName(const std::string&) override {}
  void GASendEventWithCategory(const std::string& category, const std::string& action,
                               const std::optional<std::string>& label, std::optional<long long> value) override {
    events.push_back({category, action, label, value});
  }
  std::string GAVersionInfo() override { return {}; }
  std::vector<ScreensGAEvent> events;
};

// The tablet bookings module shown in a window against the sandbox.
class BookingScreensTest : public BookingSandboxTest {
 protected:
  void SetUp() override {
    BookingSandboxTest::SetUp();
    ui::Application::shared().reset();
    ui::Application::shared().setIdiom(ui::UserInterfaceIdiom::Pad);
    ui::Animator::shared().reset();
    ui::Storyboard::clearRegistry();
    MTBookingViewController::registerStoryboard();
    MTArseCellStateMaintainer::sharedStateMaintainer().reset();
    ga_ = std::make_shared<ScreensRecordingGA>();
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, nullptr));
    foundation::Locale::setCurrent("en_US");
  }
  void TearDown() override {
    window_.reset();
    presenter_.reset();
    KXProgressHUD::dismiss();
    Tracking::setSharedInstance(nullptr);
    ui::Storyboard::clearRegistry();
    ui::Animator::shared().reset();
    ui::Application::shared().reset();
    foundation::Locale::setCurrent(std::nullopt);
    KVBookingReplyStore::shared().setFailWritesForTesting(false);
    BookingSandboxTest::TearDown();
    ui::Image::clearCache();
  }

  void open() {
    presenter_ = MTBookingPresenter::presenterWithConfiguredDependencies();
    auto screen = presenter_->prepareViewForPresentation();
    screen_ = std::dynamic_pointer_cast<MTBookingViewController>(screen);
    ASSERT_TRUE(screen_);
    window_ = ui::Window::create();
    window_->setRootViewController(screen_->navigationController() ? std::static_pointer_cast<ui::ViewController>(
                                                                         screen_->navigationController())
                                                                   : screen);
    window_->makeKeyAndVisible();
    settle();
  }
  // Lets requests to the sandbox answer, then lets the loop's timers catch up.
  void settleUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(waitFor([&] {
      foundation::RunLoop::main().drain();
      return done();
    }));
    settle();
  }
  static void settle(double seconds = 0.5) {
    foundation::RunLoop::main().advance(seconds);
    foundation::RunLoop::main().drain();
    ui::Interaction::layout();
  }
  std::shared_ptr<MTBookingPendingViewController> pending() const {
    return std::dynamic_pointer_cast<MTBookingPendingViewController>(screen_->currentViewController());
  }
  std::shared_ptr<MTBookingCalendarViewController> calendar() const {
    return std::dynamic_pointer_cast<MTBookingCalendarViewController>(screen_->currentViewController());
  }
  template <class Card>
  std::shared_ptr<Card> card(const std::string& id) const {
    auto list = pending();
    if (!list) return nullptr;
    for (const auto& cell : list->collectionView()->visibleCells()) {
      auto typed = std::dynamic_pointer_cast<Card>(cell);
      if (!typed) continue;
      if constexpr (std::is_same_v<Card, MTBookingPendingARSECollectionViewCell>) {
        if (typed->bookingID() == id) return typed;
      } else {
        if (typed->bookingId() == id) return typed;
      }
    }
    return nullptr;
  }
  // Scrolls the pending list until the card of the booking is on screen.
  void reveal(const std::string& id) {
    auto list = pending();
    for (std::size_t index = 0; index < presenter_->numberOfPendingBookings(); ++index) {
      if (presenter_->pendingBookingAtIndex(index)->identifier == id) {
        list->collectionView()->scrollToItem(ui::IndexPath::forItem(static_cast<int>(index), 0),
                                             ui::CollectionViewScrollPosition::Top, false);
        settle();
        return;
      }
    }
    ADD_FAILURE() << id << " is not pending";
  }
  // The tentative request's two windows (three hours, then two, for its one-hour service) from
  // 10:00 on the third and the fourth day from today, in the zone the test runs in. The demo data
  // keep them in the shop's opening hours, which east of UTC may cross the merchant's midnight
  // and show one window on two days.
  static void tentativeWindowsOnTwoLocalDays() {
    const foundation::Calendar local;
    const auto tenOClock = [&local](int days) {
      const auto day = local.components(local.addingDays(days, Date::now()));
      return local.date({.year = day.year, .month = day.month, .day = day.day, .hour = 10}).value();
    };
    windowsAt("rr-10001-11", {{tenOClock(3), 3 * 3600}, {tenOClock(4), 2 * 3600}});
  }
  std::optional<MTPendingBookingDO> pendingBooking(const std::string& id) const {
    for (std::size_t index = 0; index < presenter_->numberOfPendingBookings(); ++index) {
      auto booking = presenter_->pendingBookingAtIndex(index);
      if (booking && booking->identifier == id) return booking;
    }
    return std::nullopt;
  }
  void render(const std::string& name) {
    const char* dir = std::getenv("MC_BOOKINGS_PNG_DIR");
    if (!dir || !window_) return;
    ui::Interaction::layout();
    if (auto image = ui::Renderer::render(*window_, 1)) image->writePNG(std::string(dir) + "/" + name + ".png");
  }
  // The first day heading of the month list whose date shows in the list's visible part.
  std::string topDayHeading() const {
    auto list = calendar()->monthDetailViewController()->monthDetailView()->collectionView();
    const ui::Rect shown = list->bounds();
    std::shared_ptr<MTCalendarMonthDetailSectionHeaderReusableview> top;
    for (const auto& view : list->subviews()) {
      auto heading = std::dynamic_pointer_cast<MTCalendarMonthDetailSectionHeaderReusableview>(view);
      if (!heading || heading->isHidden()) continue;
      const double titleTop = heading->frame().minY() + heading->titleLabel()->frame().minY();
      if (titleTop < shown.minY() || titleTop >= shown.maxY()) continue;
      if (!top || heading->frame().minY() < top->frame().minY()) top = heading;
    }
    return top ? top->title() : std::string();
  }
  std::vector<ScreensGAEvent> events(const std::string& action) const {
    std::vector<ScreensGAEvent> found;
    for (const auto& event : ga_->events) {
      if (event.action == action) found.push_back(event);
    }
    return found;
  }

  std::shared_ptr<ScreensRecordingGA> ga_;
  std::shared_ptr<MTBookingPresenter> presenter_;
  std::shared_ptr<MTBookingViewController> screen_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(BookingScreensTest, OpensOnPendingWithCardsCountsAndBadge) {
  KVBasicStore::setNilNumber(3, "kPendingBookingsCount");
  open();
  ASSERT_TRUE(pending());
  EXPECT_EQ(screen_->segmentedControl()->selectedSegmentIndex(), 1);
  settleUntil([&] { return pending()->dataIsReady(); });
  EXPECT_EQ(pending()->pendingCountLabel()->text(), "PENDING (7)");
  EXPECT_EQ(pending()->urgentCountLabel()->text(), "1");
  EXPECT_EQ(pending()->cancelledCountLabel()->text(), "1");
  EXPECT_EQ(pending()->requestedNewCountLabel()->text(), "5");
  EXPECT_EQ(screen_->pendingBadgeView()->badgeValue(), 7u);
  auto urgent = card<MTBookingPendingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  EXPECT_EQ(urgent->titleView()->statusLabel()->text(), "URGENT");
  EXPECT_EQ(urgent->actionView()->state(), MTPendingActionView::State::Buttons);
  auto cancelled = card<MTBookingPendingG3CollectionViewCell>("rr-10001-08");
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->actionView()->state(), MTPendingActionView::State::AcknowledgeButton);
  render("pending_portrait");
}

TEST_F(BookingScreensTest, AcceptingAFixedTimeCardShowsTheResultThenRemovesIt) {
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  auto urgent = card<MTBookingPendingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  ASSERT_TRUE(ui::Interaction::tap(urgent->actionView()->acceptButton()));
  EXPECT_EQ(urgent->actionView()->state(), MTPendingActionView::State::Progress);
  EXPECT_EQ(events("REPLY_RESERVATION"), (std::vector<ScreensGAEvent>{{"BOOKINGS", "REPLY_RESERVATION", "ACCEPT", {}}}));
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-03").size() == 1 && screen_->pendingBadgeView()->badgeValue() == 6; }));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(body(puts("rr-10001-03")[0]), (foundation::Json{{"status", "confirmed"}}));
  auto shown = card<MTBookingPendingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->actionView()->state(), MTPendingActionView::State::Accepted);
  render("pending_accepted");
  settle(1.0);
  settle();  // the deletion's animation
  EXPECT_FALSE(card<MTBookingPendingG3CollectionViewCell>("rr-10001-03"));
  EXPECT_EQ(pending()->pendingCountLabel()->text(), "PENDING (6)");
}

// With the keyboard alone: Return on a card's accept sends the one reply, and once the card has
// left, the focus is on the card that took its place, so the next answer needs no Tab from the top.
TEST_F(BookingScreensTest, AnAnswerByKeysLeavesTheFocusOnTheNextCard) {
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  auto urgent = card<MTBookingPendingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  auto list = pending()->collectionView();
  const auto at = list->indexPathForCell(urgent.get());
  ASSERT_TRUE(at);
  for (int i = 0; i < 30 && ui::Interaction::focusedView() != urgent->actionView()->acceptButton(); ++i) {
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  }
  ASSERT_EQ(ui::Interaction::focusedView(), urgent->actionView()->acceptButton());
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-03").size() == 1 && screen_->pendingBadgeView()->badgeValue() == 6; }));
  foundation::RunLoop::main().drain();
  settle(1.0);
  settle();  // the deletion's animation
  ASSERT_FALSE(card<MTBookingPendingG3CollectionViewCell>("rr-10001-03"));
  auto next = list->cellForItem(*at);
  ASSERT_TRUE(next);
  EXPECT_EQ(ui::Interaction::focusedView(), next) << "the focus is on the card in the answered one's place";
  EXPECT_TRUE(ui::Application::shared().keyFocus().showsRing(*next));
  // Tab goes on into that card's own buttons.
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  auto focused = ui::Interaction::focusedView();
  ASSERT_TRUE(focused);
  EXPECT_TRUE(focused->isDescendantOf(next.get()));
  EXPECT_EQ(puts("rr-10001-03").size(), 1u);
}

// Share of the pixels along a card's top and bottom inner edges (its right half, where it holds
// no text) that show the card's white, in the window's picture.
double whiteShareOfCard(const ui::Image& picture, const ui::Rect& card) {
  int white = 0, all = 0;
  for (const double y : {card.minY() + 6, card.maxY() - 6}) {
    for (double x = card.minX() + card.width() * 0.55; x < card.maxX() - 6; x += 2) {
      if (x < 0 || y < 0 || x >= picture.pixelWidth() || y >= picture.pixelHeight()) continue;
      const ui::Color c = picture.pixelAt(static_cast<int>(x), static_cast<int>(y));
      ++all;
      if (c.red > 0.97 && c.green > 0.97 && c.blue > 0.97) ++white;
    }
  }
  return all == 0 ? 1 : double(white) / all;
}

TEST_F(BookingScreensTest, WhileAnAnsweredCardLeavesTheOtherCardsKeepTheirLookAndMoveUp) {
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  auto list = pending()->collectionView();
  auto urgent = card<MTBookingPendingG3CollectionViewCell>("rr-10001-03");
  auto next = card<MTBookingPendingG3CollectionViewCell>("rr-10001-08");
  ASSERT_TRUE(urgent && next);
  const double firstTop = urgent->frame().minY();
  ASSERT_TRUE(ui::Interaction::tap(urgent->actionView()->acceptButton()));
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-03").size() == 1 && screen_->pendingBadgeView()->badgeValue() == 6; }));
  foundation::RunLoop::main().drain();
  // Up to the card's removal, a second after the answer.
  const int before = list->numberOfItems(0);
  for (int i = 0; i < 40 && list->numberOfItems(0) == before; ++i) {
    foundation::RunLoop::main().advance(0.05);
    foundation::RunLoop::main().drain();
  }
  ASSERT_EQ(list->numberOfItems(0), before - 1);
  // Each frame of the removal's animation: every card still shown is drawn in its own colours.
  std::vector<double> tops;
  for (int frame = 0; frame <= 8; ++frame) {
    auto picture = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(picture);
    for (const auto& cell : list->visibleCells()) {
      auto fixed = std::dynamic_pointer_cast<MTBookingPendingG3CollectionViewCell>(cell);
      if (!fixed || fixed->bookingId() == "rr-10001-03") continue;
      const auto shown = ui::Animator::shared().presentation(*cell);
      const ui::Rect inList{shown.center.x - shown.bounds.width() / 2, shown.center.y - shown.bounds.height() / 2,
                            shown.bounds.width(), shown.bounds.height()};
      const ui::Rect inWindow = list->convertRectTo(inList, window_.get());
      EXPECT_GT(whiteShareOfCard(*picture, inWindow), 0.95)
          << fixed->bookingId() << " at frame " << frame << " (" << inWindow.minY() << ")";
      if (fixed->bookingId() == "rr-10001-08") tops.push_back(inList.minY());
    }
    if (frame == 0 || frame == 4) render("pending_leaving" + std::to_string(frame));
    foundation::RunLoop::main().advance(0.04);
    foundation::RunLoop::main().drain();
  }
  // The card below slides into the place of the one that left.
  ASSERT_FALSE(tops.empty());
  EXPECT_GT(tops.front(), tops.back() + 50);
  settle();
  render("pending_left");
  EXPECT_FALSE(card<MTBookingPendingG3CollectionViewCell>("rr-10001-03"));
  ASSERT_TRUE(card<MTBookingPendingG3CollectionViewCell>("rr-10001-08"));
  EXPECT_EQ(card<MTBookingPendingG3CollectionViewCell>("rr-10001-08")->frame().minY(), firstTop);
}

TEST_F(BookingScreensTest, AFailedDeclineShowsItsMessageAndTheButtonsAgain) {
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  sandbox().script("PUT", requestPath("rr-10001-04"), sandbox::Fault::withStatus(409));
  auto moved = card<MTBookingPendingG3CollectionViewCell>("rr-10001-04");
  ASSERT_TRUE(moved);
  EXPECT_FALSE(moved->titleView()->previousDateLabel()->isHidden());
  ASSERT_TRUE(ui::Interaction::tap(moved->actionView()->declineButton()));
  settleUntil([&] { return presenter_->pendingBookingAtIndex(2)->error.has_value(); });
  auto shown = card<MTBookingPendingG3CollectionViewCell>("rr-10001-04");
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->errorLabel()->isHidden());
  EXPECT_EQ(shown->errorLabel()->text(), "This booking was changed in the meantime. Please refresh and try again.");
  EXPECT_EQ(shown->actionView()->state(), MTPendingActionView::State::Buttons);
  EXPECT_EQ(screen_->pendingBadgeView()->badgeValue(), 7u);
  render("pending_error");
}

TEST_F(BookingScreensTest, ATentativeCardNeedsADayAndATimeBeforeAccepting) {
  tentativeWindowsOnTwoLocalDays();
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  reveal("rr-10001-11");
  auto tentative = card<MTBookingPendingARSECollectionViewCell>("rr-10001-11");
  ASSERT_TRUE(tentative);
  EXPECT_EQ(tentative->titleView()->titleLabel()->text(), "Select a date and time");
  EXPECT_FALSE(tentative->pendingActionView()->isAcceptButtonEnabled());
  // Two days: no times until one is picked.
  EXPECT_EQ(tentative->dayPickerView()->collectionView()->numberOfItems(0), 2);
  EXPECT_EQ(tentative->timePickerView()->collectionView()->numberOfItems(0), 0);
  tentative->dayPickerView()->collectionView()->tapItem(ui::IndexPath::forItem(0, 0));
  settle();
  const auto shown = pendingBooking("rr-10001-11");
  ASSERT_TRUE(shown);
  const auto times = shown->possibleTimes.at(0).times;
  ASSERT_EQ(times.size(), 5u);  // a 3-hour window for a 1-hour service: every half hour
  EXPECT_EQ(tentative->timePickerView()->collectionView()->numberOfItems(0), 5);
  EXPECT_FALSE(tentative->pendingActionView()->isAcceptButtonEnabled());
  tentative->timePickerView()->collectionView()->tapItem(ui::IndexPath::forItem(2, 0));
  settle();
  EXPECT_TRUE(tentative->pendingActionView()->isAcceptButtonEnabled());
  render("pending_tentative_picked");
  // Another day disables accept; coming back selects the earlier time again.
  tentative->dayPickerView()->collectionView()->tapItem(ui::IndexPath::forItem(1, 0));
  settle();
  EXPECT_FALSE(tentative->pendingActionView()->isAcceptButtonEnabled());
  tentative->dayPickerView()->collectionView()->tapItem(ui::IndexPath::forItem(0, 0));
  settle();
  EXPECT_TRUE(tentative->pendingActionView()->isAcceptButtonEnabled());
  EXPECT_EQ(tentative->selectedTime(), times[2]);
  ASSERT_TRUE(ui::Interaction::tap(tentative->pendingActionView()->acceptButton()));
  EXPECT_FALSE(tentative->selectedTime());
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-11").size() == 1; }));
  const auto sent = body(puts("rr-10001-11")[0]);
  EXPECT_EQ(sent["initial_time"], NSDateAddon::strFromZ(times[2]));
  EXPECT_EQ(sent["final_time"], NSDateAddon::strFromZ(times[2].addingTimeInterval(3600)));
  EXPECT_EQ(sent["status"], "confirmed");
}

TEST_F(BookingScreensTest, TheDescriptionOpensWholeInAPopup) {
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  reveal("rr-10001-11");
  auto tentative = card<MTBookingPendingARSECollectionViewCell>("rr-10001-11");
  ASSERT_TRUE(tentative);
  ASSERT_TRUE(ui::Interaction::tap(tentative->descriptionView()));
  settle();
  std::shared_ptr<MTBookingPendingDescriptionViewController> popup;
  for (const auto& child : screen_->childViewControllers()) {
    if (auto found = std::dynamic_pointer_cast<MTBookingPendingDescriptionViewController>(child)) popup = found;
  }
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->booking().identifier, "rr-10001-11");
  EXPECT_EQ(popup->descriptionView()->partyString(), "Party of 4");
  EXPECT_TRUE(popup->descriptionView()->isExpanded());
  render("pending_description");
  ASSERT_TRUE(ui::Interaction::tap(popup->closeButton()));
  settle(1.0);
  bool stillThere = false;
  for (const auto& child : screen_->childViewControllers()) {
    stillThere = stillThere || std::dynamic_pointer_cast<MTBookingPendingDescriptionViewController>(child) != nullptr;
  }
  EXPECT_FALSE(stillThere);

  // Escape closes it too, and leaves the bookings screen where it is.
  ASSERT_TRUE(ui::Interaction::tap(tentative->descriptionView()));
  settle();
  auto shown = [&] {
    for (const auto& child : screen_->childViewControllers()) {
      if (std::dynamic_pointer_cast<MTBookingPendingDescriptionViewController>(child)) return true;
    }
    return false;
  };
  ASSERT_TRUE(shown());
  EXPECT_TRUE(ui::Interaction::pressEscape());
  settle(1.0);
  EXPECT_FALSE(shown());
  EXPECT_TRUE(pending()->dataIsReady());

  // So does a click on the dimmed screen beside it.
  ASSERT_TRUE(ui::Interaction::tap(tentative->descriptionView()));
  settle();
  ASSERT_TRUE(shown());
  EXPECT_TRUE(ui::Interaction::tapAt({6, 6}));
  settle(1.0);
  EXPECT_FALSE(shown());
}

TEST_F(BookingScreensTest, TheCalendarLoadsTheCurrentMonthMarksItsDaysAndMovesByMonth) {
  open();  // nothing stored: the calendar tab
  ASSERT_TRUE(calendar());
  EXPECT_EQ(screen_->segmentedControl()->selectedSegmentIndex(), 0);
  settleUntil([&] { return calendar()->calendarViewController()->bookingDataSource().has_value(); });
  const auto requests = sandbox().requests("GET", requestsPath());
  ASSERT_EQ(requests.size(), 1u);
  const Date month = KolvaneCalendarUtilities::firstDateOfMonthForDate(
      KolvaneCalendarDataSource::UTCDateWithDay(1, foundation::Calendar::current().component(foundation::CalendarUnit::Month, Date::now()),
                                                foundation::Calendar::current().component(foundation::CalendarUnit::Year, Date::now())));
  // The local month: its 1st at 00:00 to its last day at 23:59:59 on the local clock.
  EXPECT_EQ(requests[0].queryValue("from"),
            NSDateAddon::strFromZ(KolvaneCalendarDataSource::localDateWithUTCClockTimeOf(month)));
  EXPECT_EQ(requests[0].queryValue("until"), NSDateAddon::strFromZ(KolvaneCalendarDataSource::localDateWithUTCClockTimeOf(
                                                 KolvaneCalendarDataSource::lastDayOfMonthForDate(month))));
  auto grid = calendar()->calendarViewController();
  EXPECT_EQ(grid->currentPage(), 12);
  EXPECT_EQ(grid->bookingSection(), 12);
  // The day header names the selected day.
  EXPECT_FALSE(calendar()->dayDetailViewController()->titleString().empty());
  render("calendar_portrait");

  ASSERT_TRUE(ui::Interaction::tap(std::dynamic_pointer_cast<MTCalendarHeaderReusableView>(grid->headerView())->nextButton()));
  settle(1.0);
  EXPECT_FALSE(grid->bookingDataSource().has_value() && grid->bookingSection() == 12);
  settleUntil([&] { return grid->bookingSection() == 13; });
  EXPECT_EQ(grid->currentPage(), 13);
  EXPECT_EQ(sandbox().requests("GET", requestsPath()).size(), 2u);
  EXPECT_EQ(events("CALENDAR_SWITCH_MONTH"),
            (std::vector<ScreensGAEvent>{{"BOOKINGS", "CALENDAR_SWITCH_MONTH", "CLICK", 1}}));
  render("calendar_next_month");
}

// The calendar opens on the merchant's day where the UTC date is another one: the first day from
// the local today on that has a booking (today's count whatever their hour), else today. The clock
// stands in October 2027, east of UTC just after local midnight, west of UTC in the evening.
TEST_F(BookingScreensTest, TheCalendarOpensOnTheMerchantsDayWhenTheUTCDateIsAnother) {
  struct Booking {
    int day;  // of October 2027, local
    int hour;
  };
  struct Case {
    const char* zone;
    int day, hour, minute;  // now, local
    std::vector<Booking> bookings;
    int chosen;
  };
  const std::vector<Case> cases{
      {"Asia/Tokyo", 14, 3, 0, {{13, 19}}, 14},                  // yesterday's alone: today
      {"Europe/Berlin", 14, 0, 30, {{13, 12}, {14, 0}}, 14},      // today's, already begun
      {"America/Los_Angeles", 14, 18, 0, {{14, 20}, {17, 10}}, 14},  // today's, later this evening
      {"America/Los_Angeles", 14, 18, 0, {{13, 10}, {15, 10}}, 15},  // from today on, tomorrow's alone
  };
  struct ZoneBack {
    ~ZoneBack() { foundation::TimeZone::setSystem(std::nullopt); }
  } zoneBack;
  const std::vector<std::string> confirmed{"rr-10001-06", "rr-10001-07"};
  for (const auto& c : cases) {
    SCOPED_TRACE(KVFormat::format("%@ %02li:%02li", {std::string(c.zone), long{c.hour}, long{c.minute}}));
    foundation::TimeZone::setSystem(std::string(c.zone));
    const foundation::Calendar local;
    const auto at = [&](int day, int hour, int minute) {
      return local.date({.year = 2027, .month = 10, .day = day, .hour = hour, .minute = minute}).value();
    };
    const Date now = at(c.day, c.hour, c.minute);
    sandbox::setClockStart(static_cast<std::int64_t>(now.timeIntervalSince1970()));
    foundation::RunLoop::main().useManualClock(now.timeIntervalSinceReferenceDate());
    // The case's bookings alone in that month; the others years before.
    std::vector<std::string> ids;
    sandbox().data().read([&](const foundation::Json& all) {
      for (const auto& booking : all["bookings"]) ids.push_back(booking.value("id", std::string()));
    });
    for (const auto& id : ids) windowAt(id, *Date::utc(2020, 1, 15, 12), 3600);
    for (std::size_t i = 0; i < c.bookings.size(); ++i) {
      windowAt(confirmed.at(i), at(c.bookings[i].day, c.bookings[i].hour, 0), 3600);
    }

    open();
    ASSERT_TRUE(calendar());
    auto grid = calendar()->calendarViewController();
    settleUntil([&] { return grid->bookingSection() == grid->currentPage(); });
    auto header = std::dynamic_pointer_cast<MTCalendarHeaderReusableView>(grid->headerView());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleString(), "October 2027");
    const auto chosen = ui::IndexPath::forItem(c.chosen - 1, grid->currentPage());
    EXPECT_EQ(grid->selectedIndexPath(), chosen);
    auto cell = std::dynamic_pointer_cast<MTCalendarDayCollectionViewCell>(
        grid->calendarview()->collectionView()->cellForItem(chosen));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->isToday(), c.chosen == c.day) << "today is the day in bold";
    EXPECT_EQ(topDayHeading(), "OCTOBER " + std::to_string(c.chosen)) << "the list starts at the day";
    render("calendar_opening_" + std::to_string(&c - cases.data()));

    window_->setRootViewController(std::make_shared<ui::ViewController>());
    screen_.reset();
    presenter_.reset();
    settle(0);
  }
}

// With the keyboard on a day of the month grid: Page Down and Page Up turn one month, End goes to
// the grid's last; the chosen day and the list follow the grid to the month it shows. A day is
// told by what names its date (the grid's page and day, the list's heading), not by the day
// header, whose weekday and count of reservations come again in other months.
TEST_F(BookingScreensTest, PageKeysOnTheMonthGridMoveTheListAndTheDayWithIt) {
  open();
  ASSERT_TRUE(calendar());
  auto grid = calendar()->calendarViewController();
  settleUntil([&] { return grid->bookingDataSource().has_value(); });
  auto days = grid->calendarview()->collectionView();
  auto inGrid = [&] {
    auto f = ui::Interaction::focusedView();
    return std::dynamic_pointer_cast<ui::CollectionViewCell>(f) && f->isDescendantOf(days.get());
  };
  for (int i = 0; i < 60 && !inGrid(); ++i) {
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  }
  ASSERT_TRUE(inGrid()) << "Tab reaches the grid's days";
  auto list = calendar()->monthDetailViewController()->monthDetailView()->collectionView();
  // The list's heading of the grid's day ("MARCH 01"), from the grid's own record of it.
  const auto heading = [&](ui::IndexPath path) {
    static const char* const months[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                         "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    const auto* record = grid->dayRecordAtIndexPath(path);
    if (!record || record->month < 1 || record->month > 12) return std::string("no day at the grid's choice");
    const std::string day = std::to_string(record->day);
    return std::string(months[record->month - 1]) + (day.size() < 2 ? " 0" : " ") + day;
  };
  const auto start = grid->selectedIndexPath();
  ASSERT_TRUE(start) << "the grid chose a day";
  const int first = grid->currentPage();
  EXPECT_EQ(start->section, first);
  const std::size_t asked = sandbox().requests("GET", requestsPath()).size();
  const int last = grid->numberOfMonthInCalendar();  // the last page
  const std::vector<std::pair<ui::Key, int>> steps{
      {ui::Key::PageDown, first + 1}, {ui::Key::End, last}, {ui::Key::PageUp, last - 1}};
  for (const auto& [key, page] : steps) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(inGrid());
    ASSERT_TRUE(ui::Interaction::pressKey(key));
    settle(1.0);
    EXPECT_EQ(grid->currentPage(), page);
    settleUntil([&] { return grid->bookingSection() == grid->currentPage(); });
    EXPECT_EQ(grid->bookingSection(), grid->currentPage()) << "the list shows the grid's month";
    const auto chosen = grid->selectedIndexPath();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->section, page) << "the chosen day is in the month shown";
    EXPECT_GE(labelsShowing(*list, heading(*chosen)), 1u) << heading(*chosen) << ": the list shows the chosen day";
  }
  EXPECT_GT(sandbox().requests("GET", requestsPath()).size(), asked) << "each month shown is asked for";
  EXPECT_NE(grid->selectedIndexPath(), start) << "the chosen day left this month";
}

// The month grid by the keyboard alone: Tab reaches the month in view (the grid is not scrolled to
// its first month), arrows move between days and on past a month's end to the next month, Page
// Down turns a month keeping the day's place, Return chooses a day and the list below follows it
// as after a click. A month's bookings reload the grid's days: the focus stays on the same day.
TEST_F(BookingScreensTest, TheMonthGridIsUsedByKeysAloneAndKeepsItsDayAcrossMonthReloads) {
  open();
  ASSERT_TRUE(calendar());
  auto grid = calendar()->calendarViewController();
  settleUntil([&] { return grid->bookingSection() == 12; });
  auto days = grid->calendarview()->collectionView();
  auto& keys = ui::Application::shared().keyFocus();
  auto focusedDay = [&]() -> std::optional<ui::IndexPath> {
    auto cell = std::dynamic_pointer_cast<ui::CollectionViewCell>(ui::Interaction::focusedView());
    if (!cell || cell->superview() != days || !keys.showsRing(*cell)) return std::nullopt;
    return days->indexPathForCell(cell.get());
  };
  auto day = [](int item, int page) { return ui::IndexPath::forItem(item, page); };
  for (int i = 0; i < 20 && !focusedDay(); ++i) {
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
    ASSERT_EQ(grid->currentPage(), 12) << "Tab leaves the month in view where it is";
  }
  ASSERT_EQ(focusedDay(), day(0, 12)) << "Tab reaches the first day of the month in view";
  const std::vector<std::pair<ui::Key, ui::IndexPath>> moves{
      {ui::Key::Right, day(1, 12)}, {ui::Key::Down, day(8, 12)}, {ui::Key::Left, day(7, 12)}, {ui::Key::Up, day(0, 12)}};
  for (const auto& [key, to] : moves) {
    ASSERT_TRUE(ui::Interaction::pressKey(key));
    EXPECT_EQ(focusedDay(), to);
  }
  // On past the month's last day: the next month, whose bookings then come and reload its days.
  const int last = days->numberOfItems(12) - 1;
  for (int i = 0; i < 40 && grid->currentPage() == 12; ++i) ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Right));
  EXPECT_EQ(focusedDay(), day(0, 13)) << "Right from the 31st goes to the next month's 1st";
  settleUntil([&] { return grid->bookingSection() == 13; });
  EXPECT_EQ(focusedDay(), day(0, 13)) << "the month's reload keeps the focus on its day";
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Right));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Right));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::PageDown));
  EXPECT_EQ(focusedDay(), day(2, 14)) << "Page Down keeps the day's place in the next month";
  settleUntil([&] { return grid->bookingSection() == 14; });
  EXPECT_EQ(focusedDay(), day(2, 14));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::PageUp));
  settleUntil([&] { return grid->bookingSection() == 13; });
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Left));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Left));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Left));
  EXPECT_EQ(focusedDay(), day(last, 12)) << "Left from the 1st goes back to the month before's last day";
  settleUntil([&] { return grid->bookingSection() == 12; });
  EXPECT_EQ(focusedDay(), day(last, 12));
  // Return chooses the day: the day header and the list below follow it.
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
  settle(1.0);
  EXPECT_EQ(grid->selectedIndexPath(), day(last, 12));
  EXPECT_EQ(focusedDay(), day(last, 12));
  const std::string title = calendar()->dayDetailViewController()->titleString();
  auto list = calendar()->monthDetailViewController()->monthDetailView()->collectionView();
  const double byKeys = list->contentOffset().y;
  // The same day clicked after another one leaves the list where the keys did.
  ASSERT_TRUE(ui::Interaction::tap(days->cellForItem(day(3, 12))));
  settle(1.0);
  ASSERT_NE(list->contentOffset().y, byKeys);
  ASSERT_TRUE(ui::Interaction::tap(days->cellForItem(day(last, 12))));
  settle(1.0);
  EXPECT_DOUBLE_EQ(list->contentOffset().y, byKeys);
  EXPECT_EQ(calendar()->dayDetailViewController()->titleString(), title);
  // Tab leaves the grid at the month's end instead of turning its pages.
  ASSERT_TRUE(keys.focus(days->cellForItem(day(last, 12))));
  ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
  auto next = ui::Interaction::focusedView();
  ASSERT_TRUE(next);
  EXPECT_FALSE(std::dynamic_pointer_cast<ui::CollectionViewCell>(next) && next->superview() == days);
  EXPECT_EQ(grid->currentPage(), 12);
}

// Pixels of a picture kept up to date from the damage only that differ from a whole new one.
long long differingPixels(cairo_surface_t* kept, ui::View& root, double scale) {
  auto fresh = ui::Renderer::render(root, scale);
  cairo_surface_t* whole = fresh->surface();
  cairo_surface_flush(whole);
  cairo_surface_flush(kept);
  const int w = cairo_image_surface_get_width(whole), h = cairo_image_surface_get_height(whole);
  const int sa = cairo_image_surface_get_stride(whole), sb = cairo_image_surface_get_stride(kept);
  long long wrong = 0;
  for (int y = 0; y < h; ++y) {
    const auto* a = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(whole) + std::ptrdiff_t{y} * sa);
    const auto* b = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(kept) + std::ptrdiff_t{y} * sb);
    for (int x = 0; x < w; ++x) wrong += a[x] != b[x];
  }
  return wrong;
}

// The month list has no background of its own (the grey area behind it shows through). Dragged
// by hand it moves the pixels already drawn and draws only the rows that come into view, as the
// other lists do; left alone, the screen has nothing to draw and nothing due on the run loop.
TEST_F(BookingScreensTest, TheMonthListScrollsByMovingWhatIsDrawnAndTheCalendarLeftAloneDrawsNothing) {
  open();
  ASSERT_TRUE(calendar());
  settleUntil([&] { return calendar()->calendarViewController()->bookingDataSource().has_value(); });
  settle(2);
  constexpr double kScale = 2;
  const int width = static_cast<int>(std::ceil(window_->bounds().width() * kScale));
  const int height = static_cast<int>(std::ceil(window_->bounds().height() * kScale));
  ui::DamageTracker tracker;
  cairo_surface_t* kept = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  auto frame = [&] {
    ui::Interaction::layout();
    const auto damage = tracker.update(*window_, kScale, width, height);
    ui::Renderer::renderDamage(*window_, kept, kScale, damage);
    long long area = 0;
    for (const auto& r : damage.rects) area += static_cast<long long>(r.width) * r.height;
    return std::pair{damage, area};
  };
  ASSERT_TRUE(frame().first.full);

  // Left alone for a minute of the loop's clock.
  for (int second = 0; second < 60; ++second) settle(1);
  EXPECT_TRUE(frame().first.isEmpty()) << "nothing changed on screen";
  EXPECT_EQ(foundation::RunLoop::main().pendingDelayedCount(), 0u) << "no timer or delayed work armed";

  auto list = calendar()->monthDetailViewController()->monthDetailView()->collectionView();
  ASSERT_GT(list->contentSize().height, list->bounds().height() + 300);
  ASSERT_TRUE(ui::Interaction::beginDrag(list));
  for (int step = 1; step <= 8; ++step) {
    ASSERT_TRUE(ui::Interaction::moveDrag({0, -30.0 * step}));
    const auto [damage, area] = frame();
    ASSERT_TRUE(damage.move.has_value()) << step;
    EXPECT_EQ(damage.move->dy, -60) << "30 points up at two pixels a point";
    EXPECT_LT(area, static_cast<long long>(width) * height / 5) << step;
    ASSERT_EQ(differingPixels(kept, *window_, kScale), 0) << step;
  }
  ui::Interaction::endDrag();
  settle(2);
  frame();
  EXPECT_EQ(differingPixels(kept, *window_, kScale), 0);
  cairo_surface_destroy(kept);
}

TEST_F(BookingScreensTest, SwitchingTabsTracksAndSwapsTheChild) {
  open();
  ASSERT_TRUE(calendar());
  screen_->segmentedControl()->setSelectedSegmentIndex(1);
  screen_->segmentedControl()->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
  settle();
  EXPECT_TRUE(pending());
  EXPECT_EQ(events("PENDING_TAB_CLICK").size(), 1u);
  settleUntil([&] { return pending()->dataIsReady(); });
  ui::Application::shared().rotate(ui::InterfaceOrientation::LandscapeLeft, 0);
  settle();
  EXPECT_EQ(pending()->cellDateFontSize(), 36);
  render("pending_landscape");
}

TEST_F(BookingScreensTest, ClosingTheScreenReleasesItsCalendarAndPendingList) {
  // Presented as the menu presents it, and closed with its close button.
  auto root = std::make_shared<ui::ViewController>();
  window_ = ui::Window::create();
  window_->setRootViewController(root);
  window_->makeKeyAndVisible();
  presenter_ = MTBookingPresenter::presenterWithConfiguredDependencies();
  screen_ = std::dynamic_pointer_cast<MTBookingViewController>(presenter_->prepareViewForPresentation());
  ASSERT_TRUE(screen_ && screen_->navigationController());
  root->present(screen_->navigationController(), false);
  settle();
  ASSERT_TRUE(calendar());
  settleUntil([&] { return calendar()->calendarViewController()->bookingDataSource().has_value(); });
  std::weak_ptr<ui::ViewController> calendarTab = calendar();
  std::weak_ptr<ui::ViewController> grid = calendar()->calendarViewController();
  std::weak_ptr<ui::View> gridView = calendar()->calendarViewController()->view();
  const auto segments = screen_->segmentedControl();
  ASSERT_TRUE(ui::Interaction::tapAt(segments->convertRectTo(segments->segmentRect(1), nullptr).center()));
  settleUntil([&] { return pending() && pending()->dataIsReady(); });
  std::weak_ptr<ui::ViewController> pendingTab = pending();
  std::weak_ptr<ui::ViewController> screen = screen_;
  std::weak_ptr<MTBookingPresenter> presenter = presenter_;
  screen_.reset();
  presenter_.reset();
  ASSERT_TRUE(ui::Interaction::tap(ui::Interaction::find("Close")));
  settle(1.0);
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_TRUE(screen.expired());
  EXPECT_TRUE(presenter.expired());
  EXPECT_TRUE(calendarTab.expired());
  EXPECT_TRUE(grid.expired());
  EXPECT_TRUE(gridView.expired());
  EXPECT_TRUE(pendingTab.expired());
}

// The tablet's accept ends confirmed at the back end, as asked, but the answer does not say so:
// the connection closes once the back end has acted (Hannah Kowalski's urgent request), or another
// device of the merchant accepted it first while ours was held and ours is refused with a 409
// (Luis Ortega's). Asked, the back end holds the confirmation: the card shows it accepted, with
// no error and no Accept or Decline again, and the accept is sent once.
TEST_F(BookingScreensTest, AnAcceptTheBackEndHoldsEndsAcceptedWithoutAnError) {
  struct Case {
    const char* name;
    const char* booking;
    bool otherDevice;  // else the answer is lost after the back end acted
  };
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  long badge = 7;
  for (const Case c : {Case{"answer lost after the back end acted", "rr-10001-03", false},
                       Case{"another device accepted first", "rr-10001-04", true}}) {
    SCOPED_TRACE(c.name);
    sandbox().script("PUT", requestPath(c.booking),
                     c.otherDevice ? sandbox::Fault::delay(0.3) : sandbox::Fault::dropAfterHandling());
    auto shown = card<MTBookingPendingG3CollectionViewCell>(c.booking);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(ui::Interaction::tap(shown->actionView()->acceptButton()));
    // The other device's accept reaches the back end while ours is held.
    if (c.otherDevice) answeredElsewhere(c.booking, "confirmed");
    --badge;
    settleUntil([&] {
      return puts(c.booking).size() == 1 && KVBookingPendingController::bookingController().heldCount() == 0 &&
             screen_->pendingBadgeView()->badgeValue() == badge;
    });
    auto after = card<MTBookingPendingG3CollectionViewCell>(c.booking);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->actionView()->state(), MTPendingActionView::State::Accepted);
    EXPECT_TRUE(after->errorLabel()->isHidden());
    if (!c.otherDevice) render("pending_accepted_after_lost_answer");
    settle(KVBookingPendingController::kMaxRetryDelay);
    EXPECT_EQ(puts(c.booking).size(), 1u) << "not sent again";
    EXPECT_FALSE(KVBookingReplyNotices::shared().banner()->notificationVisible());
    EXPECT_TRUE(services::LocalNotificationCenter::shared().presented().empty());
    EXPECT_FALSE(KVBookingReplyStore::shared().contains(kBlueDoorUUID, c.booking));
  }
}

// Luis Ortega's request accepted on its card; the back end takes it behind a gateway's 504, and
// the check cannot tell either (its look-up answers 503): the reply is left not known, with the
// process's keeper of such actions, and its card shows no error. The bookings are closed and
// opened again: the request is no longer offered for a reply (the back end lists it confirmed),
// and before the reply goes again the booking is looked up; it holds the accept, so nothing is
// sent again, and neither an alert nor a notice tells anything.
TEST_F(BookingScreensTest, AnAcceptLeftNotKnownIsLookedUpBeforeAnySendAgainWhenTheListOpensAgain) {
  const KVActionKey key{kBlueDoorUUID, KVActionKind::kBookingReply, "rr-10001-04"};
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  sandbox().script("PUT", requestPath("rr-10001-04"), sandbox::Fault::statusAfterHandling(504));
  sandbox().script("GET", requestsPath(), sandbox::Fault::withStatus(503));
  auto shown = card<MTBookingPendingG3CollectionViewCell>("rr-10001-04");
  ASSERT_TRUE(shown);
  ASSERT_TRUE(ui::Interaction::tap(shown->actionView()->acceptButton()));
  auto& queue = KVBookingPendingController::bookingController();
  settleUntil([&] { return puts("rr-10001-04").size() == 1 && queue.inFlightCount() == 0; });
  EXPECT_EQ(backEndStatus("rr-10001-04"), "confirmed");
  ASSERT_TRUE(KVUnsettledActions::shared().find(key)) << "left not known";
  EXPECT_TRUE(shown->errorLabel()->isHidden());

  // Closed, and opened again.
  shown.reset();
  window_->setRootViewController(std::make_shared<ui::ViewController>());
  screen_.reset();
  presenter_.reset();
  settle(0);
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  ASSERT_GT(presenter_->numberOfPendingBookings(), 0u);
  for (std::size_t index = 0; index < presenter_->numberOfPendingBookings(); ++index) {
    EXPECT_NE(presenter_->pendingBookingAtIndex(index)->identifier, "rr-10001-04") << "not offered again";
  }
  EXPECT_TRUE(queue.holdsReplyFor("rr-10001-04"));
  const std::size_t checks = confirmedChecks();

  settle(KVBookingPendingController::kFirstRetryDelay);
  settleUntil([&] { return queue.heldCount() == 0; });
  settle(KVBookingPendingController::kMaxRetryDelay);
  EXPECT_EQ(confirmedChecks(), checks + 1) << "looked up first";
  EXPECT_EQ(puts("rr-10001-04").size(), 1u) << "not sent again";
  EXPECT_FALSE(KVUnsettledActions::shared().find(key)) << "settled";
  EXPECT_FALSE(KVBookingReplyStore::shared().contains(kBlueDoorUUID, "rr-10001-04"));
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  EXPECT_FALSE(KVBookingReplyNotices::shared().banner()->notificationVisible());
  EXPECT_TRUE(services::LocalNotificationCenter::shared().presented().empty());
}

// The word on a card whose reply could not be kept: whole within the message's lines, between
// what sits above it and the card's progress, inside the card.
void expectNoteFits(const ui::Label& note, const ui::View& above, const ui::View& progress, const ui::View& card) {
  EXPECT_FALSE(note.isHidden());
  EXPECT_EQ(note.text(), KVLocalizedString("bookings_reply_not_kept"));
  EXPECT_NE(note.text(), "bookings_reply_not_kept");
  EXPECT_LE(ui::TextLayout::lineCount(note.text(), note.font(), note.frame().width()), note.numberOfLines());
  const auto inCard = [&](const ui::View& view) { return view.superview()->convertRectTo(view.frame(), &card); };
  EXPECT_LE(inCard(above).maxY(), inCard(note).minY());
  EXPECT_LE(inCard(note).maxY(), inCard(progress).minY());
  EXPECT_LE(inCard(progress).maxY(), card.bounds().height());
  EXPECT_LE(inCard(note).maxX(), card.bounds().width() / 2);
}

// Hannah Kowalski's urgent request accepted while this device cannot save its replies (a full
// disk): the card keeps its progress and says the reply is not saved here, the one reply still
// goes, and its answer shows as ever.
TEST_F(BookingScreensTest, AnAcceptThatCannotBeSavedSaysSoOnItsCardAndIsSentOnce) {
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  // The answer comes a moment later, so the card is seen while the reply is on its way.
  sandbox().script("PUT", requestPath("rr-10001-03"), sandbox::Fault::delay(2.0));
  KVBookingReplyStore::shared().setFailWritesForTesting(true);
  auto urgent = card<MTBookingPendingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  const double plainHeight = urgent->frame().height();
  ASSERT_TRUE(ui::Interaction::tap(urgent->actionView()->acceptButton()));
  settleUntil([&] {
    auto shown = card<MTBookingPendingG3CollectionViewCell>("rr-10001-03");
    return shown && !shown->errorLabel()->isHidden();
  });
  auto waiting = card<MTBookingPendingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->actionView()->state(), MTPendingActionView::State::Progress);
  EXPECT_GT(waiting->frame().height(), plainHeight);
  expectNoteFits(*waiting->errorLabel(), *waiting->titleView(), *waiting->actionView(), *waiting);
  render("pending_reply_not_kept");
  // Turned to landscape while the answer is awaited, the card still says it, whole.
  ui::Application::shared().rotate(ui::InterfaceOrientation::LandscapeLeft, 0);
  settle();
  auto turned = card<MTBookingPendingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->actionView()->state(), MTPendingActionView::State::Progress);
  expectNoteFits(*turned->errorLabel(), *turned->titleView(), *turned->actionView(), *turned);
  render("pending_reply_not_kept_landscape");
  KVBookingReplyStore::shared().setFailWritesForTesting(false);

  settleUntil([&] { return puts("rr-10001-03").size() == 1 && screen_->pendingBadgeView()->badgeValue() == 6; });
  auto answered = card<MTBookingPendingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->actionView()->state(), MTPendingActionView::State::Accepted);
  EXPECT_TRUE(answered->errorLabel()->isHidden());
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  EXPECT_EQ(body(puts("rr-10001-03")[0]), (foundation::Json{{"status", "confirmed"}}));
  settle(1.0);
  settle();  // the deletion's animation
  EXPECT_FALSE(card<MTBookingPendingG3CollectionViewCell>("rr-10001-03"));
  settle(KVBookingPendingController::kMaxRetryDelay);
  EXPECT_EQ(puts("rr-10001-03").size(), 1u);
}

// A reply refused on the tablet after the disk filled (its file still holds it), then replaced:
// Luis Ortega's request accepted and declined instead, or a tentative request's time picked
// again, with the back end out of reach; the application ends. The quit says the new reply is
// neither sent nor saved, and the next start (room, the back end back) sends no reply for it.
TEST_F(BookingScreensTest, AReplyReplacedOnAFullDiskIsNeverSentAtTheNextStart) {
  struct Case {
    const char* name;
    const char* booking;
    bool tentative;  // else accepted, then declined
  };
  MTBookingModules::registerModules();
  tentativeWindowsOnTwoLocalDays();
  for (const Case c : {Case{"accepted, then declined", "rr-10001-04", false},
                       Case{"a time accepted, then another", "rr-10001-11", true}}) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    forgetKeptReplies();
    nextStart();
    KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
    const std::string before = backEndStatus(c.booking);
    open();
    settleUntil([&] { return pending()->dataIsReady(); });
    reveal(c.booking);
    const auto pick = [&](int time) {
      auto tentative = card<MTBookingPendingARSECollectionViewCell>(c.booking);
      ASSERT_TRUE(tentative);
      tentative->dayPickerView()->collectionView()->tapItem(ui::IndexPath::forItem(0, 0));
      settle();
      tentative->timePickerView()->collectionView()->tapItem(ui::IndexPath::forItem(time, 0));
      settle();
      ASSERT_TRUE(ui::Interaction::tap(tentative->pendingActionView()->acceptButton()));
    };
    sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::withStatus(422, R"({"error":"invalid"})"));
    if (c.tentative) {
      pick(2);
    } else {
      auto moved = card<MTBookingPendingG3CollectionViewCell>(c.booking);
      ASSERT_TRUE(moved);
      ASSERT_TRUE(ui::Interaction::tap(moved->actionView()->acceptButton()));
    }
    ASSERT_TRUE(KVBookingReplyStore::shared().waitForWrites()) << "the accept is on disk before it leaves";
    KVBookingReplyStore::shared().setFailWritesForTesting(true);
    settleUntil([&] { return puts(c.booking).size() == 1 && KVBookingPendingController::bookingController().heldCount() == 0; });
    settle(1.0);
    if (auto alert = ui::Interaction::visibleAlert()) {
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
      settle();
    }
    backEndReachable(false);
    if (c.tentative) {
      pick(3);
    } else {
      auto shown = card<MTBookingPendingG3CollectionViewCell>(c.booking);
      ASSERT_TRUE(shown);
      ASSERT_EQ(shown->actionView()->state(), MTPendingActionView::State::Buttons);
      ASSERT_TRUE(ui::Interaction::tap(shown->actionView()->declineButton()));
    }
    settleUntil([&] { return KVBookingPendingController::bookingController().inFlightCount() == 0; });
    ASSERT_TRUE(KVBookingPendingController::bookingController().holdsReplyFor(c.booking));
    services::LocalNotificationCenter::shared().reset();
    quit();
    KVBookingReplyStore::shared().setFailWritesForTesting(false);
    const auto told = toldNotices();
    EXPECT_EQ(told, std::vector<std::string>{KVLocalizedString("bookings_replies_lost_at_quit")})
        << "the quit tells the new reply is lost";

    // The next start, with room on the disk and the back end back.
    window_.reset();
    screen_.reset();
    presenter_.reset();
    nextStart();
    settle(KVBookingPendingController::kMaxRetryDelay);
    settleUntil([&] { return KVBookingPendingController::bookingController().heldCount() == 0; });
    settle(KVBookingPendingController::kMaxRetryDelay);
    EXPECT_EQ(puts(c.booking).size(), 1u) << "only the refused accept ever went";
    EXPECT_EQ(backEndStatus(c.booking), before);
    EXPECT_FALSE(KVBookingPendingController::bookingController().holdsReplyFor(c.booking));
  }
}

// A card drawn again while its reply is on its way (scrolled away and back) keeps its progress: its
// buttons would let the merchant send a second, other reply for the same request.
TEST_F(BookingScreensTest, ACardDrawnAgainWhileItsReplyIsOnItsWayTakesNoSecondReply) {
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  sandbox().script("PUT", requestPath("rr-10001-03"), sandbox::Fault::delay(2.0));
  auto urgent = card<MTBookingPendingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(urgent);
  ASSERT_TRUE(ui::Interaction::tap(urgent->actionView()->acceptButton()));
  settle();
  // Scrolled away to the last request and back: the card is set up anew.
  const auto count = presenter_->numberOfPendingBookings();
  ASSERT_GT(count, 1u);
  reveal(presenter_->pendingBookingAtIndex(count - 1)->identifier);
  reveal("rr-10001-03");
  auto turned = card<MTBookingPendingG3CollectionViewCell>("rr-10001-03");
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->actionView()->state(), MTPendingActionView::State::Progress);
  ui::Interaction::tap(turned->actionView()->declineButton());
  ui::Interaction::tap(turned->actionView()->acceptButton());
  settleUntil([&] { return screen_->pendingBadgeView()->badgeValue() == 6; });
  settle(KVBookingPendingController::kMaxRetryDelay);
  ASSERT_EQ(puts("rr-10001-03").size(), 1u);
  EXPECT_EQ(body(puts("rr-10001-03")[0]), (foundation::Json{{"status", "confirmed"}}));
  EXPECT_FALSE(ui::Interaction::visibleAlert());
}

// A tentative request's card says the same when its reply cannot be saved, keeping its progress
// and its picks' place; the reply with the picked start goes once.
TEST_F(BookingScreensTest, ATentativeAcceptThatCannotBeSavedSaysSoOnItsCardAndIsSentOnce) {
  tentativeWindowsOnTwoLocalDays();
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  reveal("rr-10001-11");
  auto tentative = card<MTBookingPendingARSECollectionViewCell>("rr-10001-11");
  ASSERT_TRUE(tentative);
  tentative->dayPickerView()->collectionView()->tapItem(ui::IndexPath::forItem(0, 0));
  settle();
  tentative->timePickerView()->collectionView()->tapItem(ui::IndexPath::forItem(2, 0));
  settle();
  const auto time = tentative->selectedTime();
  ASSERT_TRUE(time);
  sandbox().script("PUT", requestPath("rr-10001-11"), sandbox::Fault::delay(1.0));
  KVBookingReplyStore::shared().setFailWritesForTesting(true);
  ASSERT_TRUE(ui::Interaction::tap(tentative->pendingActionView()->acceptButton()));
  settleUntil([&] {
    auto shown = card<MTBookingPendingARSECollectionViewCell>("rr-10001-11");
    return shown && !shown->errorLabel()->isHidden();
  });
  auto waiting = card<MTBookingPendingARSECollectionViewCell>("rr-10001-11");
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->pendingActionView()->state(), MTPendingActionView::State::Progress);
  expectNoteFits(*waiting->errorLabel(), *waiting->timePickerView(), *waiting->pendingActionView(), *waiting);
  render("pending_tentative_reply_not_kept");
  KVBookingReplyStore::shared().setFailWritesForTesting(false);

  settleUntil([&] { return puts("rr-10001-11").size() == 1 && screen_->pendingBadgeView()->badgeValue() == 6; });
  auto answered = card<MTBookingPendingARSECollectionViewCell>("rr-10001-11");
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->pendingActionView()->state(), MTPendingActionView::State::Accepted);
  EXPECT_TRUE(answered->errorLabel()->isHidden());
  EXPECT_EQ(body(puts("rr-10001-11")[0])["initial_time"], NSDateAddon::strFromZ(*time));
  settle(KVBookingPendingController::kMaxRetryDelay);
  EXPECT_EQ(puts("rr-10001-11").size(), 1u);
}

// Luis Ortega's request is accepted on the tablet while another device declines it, and the
// merchant closes the reservations before the answer: the application tells the refusal, once.
TEST_F(BookingScreensTest, ARefusalHeardAfterTheListClosedIsToldByTheApplication) {
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  declinedElsewhere("rr-10001-04");
  sandbox().script("PUT", requestPath("rr-10001-04"), sandbox::Fault::delay(0.3));
  auto moved = card<MTBookingPendingG3CollectionViewCell>("rr-10001-04");
  ASSERT_TRUE(moved);
  ASSERT_TRUE(ui::Interaction::tap(moved->actionView()->acceptButton()));
  moved.reset();
  // Closed: the screen and its presenter are gone.
  std::weak_ptr<ui::ViewController> gone = screen_;
  window_->setRootViewController(std::make_shared<ui::ViewController>());
  screen_.reset();
  presenter_.reset();
  settle(0);
  ASSERT_TRUE(gone.expired());
  settleUntil([&] {
    return puts("rr-10001-04").size() == 1 && KVBookingPendingController::bookingController().heldCount() == 0;
  });
  settle(1.0);
  const std::string told = KVLocalizedString("bookings_error_conflict");
  const auto alert = ui::Interaction::visibleAlert();
  EXPECT_EQ(labelsShowing(*window_, told) + (alert && alert->message() == told ? 1 : 0), 1u);
  render("refusal_after_close");
}

// A request is accepted on the tablet while another device declines it, and the list is no
// longer what the merchant looks at when the refusal comes: the application in the
// background gives one desktop notification; the calendar shown gives the in-app notice. The
// card shows the refusal all the same once the list is seen again.
TEST_F(BookingScreensTest, ARefusalTheListDoesNotShowNowIsToldByTheApplication) {
  struct Case {
    const char* name;
    const char* booking;
    bool background;  // else the calendar is shown
  };
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  for (const Case c : {Case{"in the background", "rr-10001-04", true}, Case{"the calendar shown", "rr-10001-03", false}}) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    declinedElsewhere(c.booking);
    sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::delay(0.3));
    auto moved = card<MTBookingPendingG3CollectionViewCell>(c.booking);
    ASSERT_TRUE(moved);
    ASSERT_TRUE(ui::Interaction::tap(moved->actionView()->acceptButton()));
    moved.reset();
    if (c.background) {
      ui::Application::shared().setApplicationState(ui::ApplicationState::Background);
    } else {
      screen_->showCalendar();
    }
    settleUntil([&] {
      return puts(c.booking).size() == 1 && KVBookingPendingController::bookingController().heldCount() == 0;
    });
    settle(1.0);
    const auto& presented = services::LocalNotificationCenter::shared().presented();
    if (c.background) {
      ASSERT_EQ(presented.size(), 1u);
      EXPECT_EQ(presented[0].alertBody.value_or(""), KVLocalizedString("bookings_error_conflict"));
      ui::Application::shared().setApplicationState(ui::ApplicationState::Active);
    } else {
      EXPECT_TRUE(presented.empty());
      const std::string told = KVLocalizedString("bookings_error_conflict");
      EXPECT_EQ(labelsShowing(*window_, told), 1u) << "the in-app notice over the calendar";
    }
    EXPECT_FALSE(KVBookingReplyStore::shared().contains(kBlueDoorUUID, c.booking));
    // Told: nothing kept to tell again.
    EXPECT_TRUE(KVBookingReplyStore::shared().refusals(kBlueDoorUUID).empty());
  }
}

// A kept refusal's notice comes behind a booking request's banner, both held by an alert: once the
// alert has gone the booking request shows first, and the refusal stays in its file the whole time
// its notice waits; it leaves the file only when its own notice has come in. Both idioms.
TEST_F(BookingScreensTest, ARefusalLeavesItsFileOnlyOnceItsOwnNoticeIsSeen) {
  const std::string told = KVLocalizedString("bookings_error_conflict");
  // The refusals the replies file holds once the writes made so far are done, as a start would read it.
  auto refusedOnDisk = [] {
    EXPECT_TRUE(KVBookingReplyStore::shared().waitForWrites());
    const auto bytes = foundation::Files::read(KVBookingReplyStore::filePath());
    if (!bytes) return std::size_t{0};
    const auto json = foundation::Json::parse(*bytes, nullptr, false);
    return json.is_object() && json.contains("refused") && json["refused"].is_array() ? json["refused"].size()
                                                                                       : std::size_t{0};
  };
  auto bannersShown = [this] {
    std::vector<std::string> titles;
    for (const auto& view : window_->subviews()) {
      if (auto banner = std::dynamic_pointer_cast<NotificationView>(view)) titles.push_back(banner->title());
    }
    return titles;
  };
  for (auto idiom : {ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad}) {
    SCOPED_TRACE(idiom == ui::UserInterfaceIdiom::Phone ? "phone" : "tablet");
    ui::Application::shared().setIdiom(idiom);
    KVBookingReplyNotices::shared().reset();
    forgetKeptReplies();
    window_ = ui::Window::create();
    window_->setRootViewController(std::make_shared<ui::ViewController>());
    window_->makeKeyAndVisible();
    settle(0);

    Alert::showAlertWithTitle(std::string("Update"), std::string("A new version"), std::string("Dismiss"));
    settle(0.5);
    ASSERT_TRUE(ui::Interaction::visibleAlert());
    auto booking = std::make_shared<InAppNotification>();
    booking->setupNotificationWithTitle("New booking request", "ic_booking", [] {}, nullptr);
    booking->showNotificationWithAutohide(true);
    KVBookingReplyStore::shared().keepRefusals(
        {{kBlueDoorUUID, "rr-10001-04", KVBookingControllerAction::kTypeAccept, told, 0}});
    ASSERT_EQ(refusedOnDisk(), 1u);
    KVBookingReplyNotices::shared().tellKept(kBlueDoorUUID);
    settle(30);
    EXPECT_TRUE(KVBookingReplyNotices::shared().banner()->notificationHeld());
    EXPECT_EQ(refusedOnDisk(), 1u) << "kept while its notice waits behind the alert";

    ASSERT_TRUE(ui::Interaction::chooseAlertAction(0));
    settle(0.5);
    EXPECT_EQ(bannersShown(), std::vector<std::string>{"New booking request"}) << "the first in line alone";
    EXPECT_EQ(refusedOnDisk(), 1u) << "kept while its notice waits behind the booking request's";
    settle(InAppNotification::kAutohideDelay);
    EXPECT_EQ(bannersShown(), std::vector<std::string>{told}) << "then the refusal's own";
    EXPECT_EQ(refusedOnDisk(), 0u) << "seen: no longer kept";
    settle(InAppNotification::kAutohideDelay + InAppNotification::kSlideDuration);
    EXPECT_TRUE(bannersShown().empty());
  }
}

// A refusal heard while the notice of another one is on screen waits for that notice and is told
// the moment it goes: the merchant sends the first away after a second, and the second comes in
// at once (not when the first would have run out). Both idioms.
TEST_F(BookingScreensTest, ARefusalHeardWhileANoticeShowsIsToldTheMomentThatNoticeGoes) {
  const std::string told = KVLocalizedString("bookings_error_conflict");
  const std::string withdrawn = "The customer withdrew this request.";
  auto bannersShown = [this] {
    std::vector<std::string> titles;
    for (const auto& view : window_->subviews()) {
      if (auto banner = std::dynamic_pointer_cast<NotificationView>(view)) titles.push_back(banner->title());
    }
    return titles;
  };
  for (auto idiom : {ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad}) {
    SCOPED_TRACE(idiom == ui::UserInterfaceIdiom::Phone ? "phone" : "tablet");
    ui::Application::shared().setIdiom(idiom);
    KVBookingReplyNotices::shared().reset();
    forgetKeptReplies();
    window_ = ui::Window::create();
    window_->setRootViewController(std::make_shared<ui::ViewController>());
    window_->makeKeyAndVisible();
    settle(0);

    KVBookingReplyStore::shared().keepRefusals(
        {{kBlueDoorUUID, "rr-10001-04", KVBookingControllerAction::kTypeAccept, told, 0}});
    KVBookingReplyNotices::shared().tellKept(kBlueDoorUUID);
    settle(KVBookingReplyNotices::kGatherDelay + InAppNotification::kSlideDuration);
    ASSERT_EQ(bannersShown(), std::vector<std::string>{told});

    const KVBookingReplyStore::Refusal second{kBlueDoorUUID, "rr-10001-03", KVBookingControllerAction::kTypeAccept,
                                              withdrawn, 0};
    KVBookingReplyStore::shared().keepRefusals({second});
    KVBookingReplyNotices::shared().refused(second, true);
    settle(KVBookingReplyNotices::kGatherDelay + 0.1);
    EXPECT_EQ(bannersShown(), std::vector<std::string>{told}) << "it waits for the notice on screen";
    auto shown = KVBookingReplyNotices::shared().banner()->notificationView();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(ui::Interaction::tap(shown->dismissButton()));
    settle(InAppNotification::kSlideDuration + 0.05);
    EXPECT_EQ(bannersShown(), std::vector<std::string>{withdrawn}) << "told the moment the first has gone";
    settle(InAppNotification::kAutohideDelay + InAppNotification::kSlideDuration);
    EXPECT_TRUE(bannersShown().empty());
    EXPECT_TRUE(KVBookingReplyStore::shared().refusals(kBlueDoorUUID).empty()) << "both told";
  }
}

// The reservations closed and opened again while Luis Ortega's accept is on its way: the card
// shows the reply under way, never its buttons, the phone's list (the other idiom) no longer has
// the request waiting, one PUT reaches the back end, and the card ends accepted.
TEST_F(BookingScreensTest, TheListOpenedAgainWhileAnAcceptIsOutShowsItUnderWayAndSendsOnce) {
  KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  sandbox().script("PUT", requestPath("rr-10001-04"), sandbox::Fault::delay(1.0));
  auto moved = card<MTBookingPendingG3CollectionViewCell>("rr-10001-04");
  ASSERT_TRUE(moved);
  ASSERT_TRUE(ui::Interaction::tap(moved->actionView()->acceptButton()));
  moved.reset();
  window_->setRootViewController(std::make_shared<ui::ViewController>());
  screen_.reset();
  presenter_.reset();
  settle(0);
  open();
  settleUntil([&] { return pending()->dataIsReady(); });
  EXPECT_EQ(presenter_->pendingBookingAtIndex(2)->identifier, "rr-10001-04") << "in its place";
  reveal("rr-10001-04");
  auto again = card<MTBookingPendingG3CollectionViewCell>("rr-10001-04");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->actionView()->state(), MTPendingActionView::State::Progress);
  render("pending_reopened_reply_under_way");
  // The phone's inbox, built anew, lists it as answered.
  auto& queue = KVBookingPendingController::bookingController();
  bool listed = false;
  queue.updateRemoteBookings([&](bool, const auto&) { listed = true; });
  settleUntil([&] { return listed; });
  for (const auto& booking : queue.pendingBookings()) EXPECT_NE(booking->identifier(), "rr-10001-04");
  settleUntil([&] {
    auto shown = card<MTBookingPendingG3CollectionViewCell>("rr-10001-04");
    return queue.heldCount() == 0 && shown && shown->actionView()->state() == MTPendingActionView::State::Accepted;
  });
  settle(1.0);
  settle();
  EXPECT_FALSE(card<MTBookingPendingG3CollectionViewCell>("rr-10001-04"));
  settle(KVBookingPendingController::kMaxRetryDelay);
  ASSERT_EQ(puts("rr-10001-04").size(), 1u);
  EXPECT_EQ(body(puts("rr-10001-04")[0]), (foundation::Json{{"status", "confirmed"}}));
  EXPECT_FALSE(ui::Interaction::visibleAlert());
}

// A reply pressed on a pending card whose request's time came while the card was shown, or after
// the wall clock stepped a day, is sent once as any other, and the back end's answer shows on the
// card. Nothing goes in silence.
TEST_F(BookingScreensTest, AReplyOnACardWhoseTimePassedWhileShownIsSentOnce) {
  enum class Press { kAccept, kDecline, kPickedTime, kSeen };
  struct Row {
    const char* name;
    const char* booking;
    Press press;
    bool byKeys;
    double startsIn;  // seconds from the list's opening
    double wait;      // then the clock runs on this long
    double wallStep;  // or the wall clock steps this far
    const char* status;
  };
  const Row rows[] = {
      {"accept by keys, its time came", "rr-10001-03", Press::kAccept, true, 80, 90, 0, "confirmed"},
      {"accept, the wall clock stepped a day", "rr-10001-01", Press::kAccept, false, 3 * 3600, 0, 86400, "confirmed"},
      {"decline, its time came", "rr-10001-04", Press::kDecline, false, 80, 90, 0, "merchant_declined"},
      {"a time picked on a tentative card, its first time came", "rr-10001-11", Press::kPickedTime, false, 80, 90, 0,
       "confirmed"},
      {"a cancelled request seen, the wall clock stepped a day", "rr-10001-08", Press::kSeen, false, 3 * 3600, 0,
       86400, "user_declined"},
  };
  std::size_t sent = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const foundation::Date start = foundation::Date::now().addingTimeInterval(row.startsIn);
    windowAt(row.booking, start, 3 * 3600);
    KVBasicStore::setNilNumber(1, "kPendingBookingsCount");
    open();
    ASSERT_TRUE(pending());
    settleUntil([&] { return pending()->dataIsReady(); });
    reveal(row.booking);
    std::shared_ptr<ui::Button> button;
    if (row.press == Press::kPickedTime) {
      auto tentative = card<MTBookingPendingARSECollectionViewCell>(row.booking);
      ASSERT_TRUE(tentative);
      tentative->dayPickerView()->collectionView()->tapItem(ui::IndexPath::forItem(0, 0));
      settle();
      tentative->timePickerView()->collectionView()->tapItem(ui::IndexPath::forItem(0, 0));
      settle();
      ASSERT_TRUE(tentative->pendingActionView()->isAcceptButtonEnabled());
      button = tentative->pendingActionView()->acceptButton();
    } else {
      auto shown = card<MTBookingPendingG3CollectionViewCell>(row.booking);
      ASSERT_TRUE(shown);
      button = row.press == Press::kAccept    ? shown->actionView()->acceptButton()
               : row.press == Press::kDecline ? shown->actionView()->declineButton()
                                              : shown->actionView()->ackButton();
    }
    // The request's time passes while its card is on screen.
    if (row.wait > 0) settle(row.wait);
    if (row.wallStep != 0) foundation::RunLoop::main().stepWallClock(row.wallStep);
    settle(0);
    ASSERT_TRUE(KVBooking::filterPendingReservations({KVBooking::fetchWithIdentifier(row.booking)}).empty());
    if (row.byKeys) {
      for (int i = 0; i < 60 && ui::Interaction::focusedView() != button; ++i) {
        ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
      }
      ASSERT_EQ(ui::Interaction::focusedView(), button);
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    } else {
      ASSERT_TRUE(ui::Interaction::tap(button));
    }
    ASSERT_TRUE(waitFor([&] {
      foundation::RunLoop::main().drain();
      return puts(row.booking).size() == 1 && KVBookingPendingController::bookingController().heldCount() == 0;
    })) << "nothing sent";
    ++sent;
    foundation::RunLoop::main().drain();
    ui::Interaction::layout();
    const auto request = body(puts(row.booking)[0]);
    if (row.press == Press::kSeen) {
      EXPECT_EQ(request, (foundation::Json{{"merchant_seen", "true"}}));
    } else {
      EXPECT_EQ(request["status"], row.status);
    }
    if (row.press == Press::kPickedTime) {
      EXPECT_EQ(request["initial_time"], NSDateAddon::strFromZ(start));
    }
    EXPECT_EQ(backEndStatus(row.booking), row.status);
    if (row.press == Press::kAccept || row.press == Press::kDecline) {
      auto shown = card<MTBookingPendingG3CollectionViewCell>(row.booking);
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown->actionView()->state(), row.press == Press::kAccept ? MTPendingActionView::State::Accepted
                                                                          : MTPendingActionView::State::Declined);
      EXPECT_TRUE(shown->errorLabel()->isHidden());
      render(std::string("pending_past_") + row.booking);
    }
    settle(5.0);
    EXPECT_EQ(puts(row.booking).size(), 1u);
    std::size_t replies = 0;
    for (const auto& request : sandbox().requests()) replies += request.method == "PUT" ? 1 : 0;
    EXPECT_EQ(replies, sent) << "one request for each reply, none for anything else";
    if (row.wallStep != 0) foundation::RunLoop::main().stepWallClock(-row.wallStep);
  }
}

}  // namespace

