/*
 * Drives the booking calendar and the pending booking cards through their public calls and checks
 * frames, texts, colours and delegate reports. One fixture pins locale, time zone and device idiom
 * around a test. A second builds on it, sets a manual clock and puts a month grid in a window with
 * a recording delegate and analytics service, so a test acts on the grid and then reads what the
 * recorders hold. Paging is animated, so run loop time must pass, and usually a layout pass run,
 * before pages or cells are read. The tentative cards share one state store, which their tests
 * clear at both ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/bookings/Calendar/KolvaneCalendarDataSource.h"
#include "Source/bookings/Calendar/MTCalendarDayCollectionViewCell.h"
#include "Source/bookings/Calendar/MTCalendarFlowLayout.h"
#include "Source/bookings/Calendar/MTCalendarHeaderReusableView.h"
#include "Source/bookings/Calendar/MTCalendarViewController.h"
#include "Source/bookings/Tablet/MTPendingActionView.h"
#include "Source/bookings/Tablet/MTPendingBookingDescriptionView.h"
#include "Source/bookings/Tablet/MTPendingBookingTimePickerView.h"
#include "Source/bookings/Tablet/MTPendingBookingTitleView.h"
#include "Source/tracking/GATrackingServiceProtocol.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Window.h"

namespace {

using C = UIColorMerchant;
using foundation::Date;

class BookingViewsTest : public ::testing::Test {
 protected:
  // Expected texts such as "December 2026" and "Sunday" depend on the locale, so a derived fixture
  // has to run this before it builds any view. The idiom is set after the application's reset so
  // that the reset cannot undo it.
  void SetUp() override {
    foundation::Locale::setCurrent("en_US");
    foundation::TimeZone::setSystem("America/New_York");
    ui::Application::shared().reset();
    ui::Application::shared().setIdiom(ui::UserInterfaceIdiom::Pad);
    ui::Animator::shared().reset();
  }
  // The window goes first, so that the views it holds are let go while the shared objects are
  // still in the state the test used. Passing nullopt drops the pinned time zone and locale, and
  // resetting the run loop ends a manual clock, so nothing leaks into the next test.
  void TearDown() override {
    window_.reset();
    Tracking::setSharedInstance(nullptr);
    ui::Animator::shared().reset();
    ui::Application::shared().reset();
    foundation::RunLoop::main().reset();
    foundation::TimeZone::setSystem(std::nullopt);
    foundation::Locale::setCurrent(std::nullopt);
  }
  // Stays null in tests that work on loose views. It lives in the base so that one TearDown
  // releases it for derived fixtures too.
  std::shared_ptr<ui::Window> window_;
};

// MARK: Card parts

TEST_F(BookingViewsTest, TheActionViewShowsWhatTheStatusesCallFor) {
  using State = MTPendingActionView::State;
  // In the rows where the pending status is 1, the booking status decides: 1 and 2 bring the
  // buttons, 3 and 4 the acknowledge button, 0 and 6 nothing. Booking status 6 appears with
  // pending 2 as well and then shows Accepted, so neither number is enough alone.
  const struct {
    std::uint64_t booking;
    std::uint64_t pending;
    State shown;
  } cases[] = {
      {1, 4, State::Nothing},   {2, 3, State::Declined}, {6, 2, State::Accepted},
      {1, 1, State::Buttons},   {2, 1, State::Buttons},  {5, 0, State::Buttons},
      {3, 1, State::AcknowledgeButton}, {4, 1, State::AcknowledgeButton},
      {6, 1, State::Nothing},   {0, 1, State::Nothing},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(std::to_string(entry.booking) + "/" + std::to_string(entry.pending));
    // A new view for each row, so that no state carried over from the row before can make a check
    // pass.
    auto view = std::make_shared<MTPendingActionView>(ui::Rect{0, 0, 300, 93});
    view->showStatus(entry.booking, entry.pending);
    EXPECT_EQ(view->state(), entry.shown);
  }
  auto view = std::make_shared<MTPendingActionView>(ui::Rect{0, 0, 300, 93});
  // The view has to remember the flag and apply it when showStatus creates the button; otherwise a
  // card set up in this order would offer an enabled button.
  view->setEnableAcceptButton(false);  // before the buttons exist
  view->showStatus(2, 1);
  ASSERT_TRUE(view->acceptButton());
  EXPECT_FALSE(view->acceptButton()->isEnabled());
  EXPECT_EQ(view->acceptButton()->frame(), (ui::Rect{133, 0, 92, 92}));
  view->showProcessingMessage();
  EXPECT_TRUE(view->isSpinning());
  EXPECT_EQ(view->messageLabel()->text(), "Processing…");
  // A new status must also end the processing state: the spinner stops and the same label changes
  // from the progress text to the outcome.
  view->showStatus(2, 2);
  EXPECT_FALSE(view->isSpinning());
  EXPECT_EQ(view->messageLabel()->text(), "Accepted");
}

TEST_F(BookingViewsTest, TheTitleViewPlacesTheDateBelowAFormerDate) {
  // Before any status is set the title already reads NEW in green, so the first checks cover the
  // view's initial state.
  auto title = MTPendingBookingTitleView::create({0, 0, 360, 95});
  EXPECT_EQ(title->statusLabel()->text(), "NEW");
  EXPECT_EQ(title->statusLabel()->textColor(), C::MTKolvaneGreenColor());
  title->setBookingStatus(1);
  EXPECT_EQ(title->statusLabel()->text(), "URGENT");
  EXPECT_EQ(title->statusLabel()->textColor(), C::MTRedColor());
  // The title's top is the bottom edge of whatever stands above it: the former date when there is
  // one, otherwise the status label.
  title->setPreviousDateString(std::string("Mon Dec 14, 9:00 PM"));
  title->setDateString(std::string("Thu Dec 17, 1:00 AM"));
  EXPECT_FALSE(title->previousDateLabel()->isHidden());
  EXPECT_EQ(title->titleLabel()->frame().y(), title->previousDateLabel()->frame().maxY());
  // An empty string counts as no former date. The title has to move up at once, without another
  // setDateString call.
  title->setPreviousDateString(std::string());
  EXPECT_TRUE(title->previousDateLabel()->isHidden());
  EXPECT_EQ(title->titleLabel()->frame().y(), title->statusLabel()->frame().maxY());
  // With true the date becomes attributed text, and a later call with false must remove it again,
  // or a reused view would keep the old styling on a new date.
  title->setDateString(std::string("Thu Dec 17, 1:00 AM"), true);
  ASSERT_TRUE(title->titleLabel()->attributedText());
  title->setDateString(std::string("Thu Dec 17, 1:00 AM"), false);
  EXPECT_FALSE(title->titleLabel()->attributedText());
}

TEST_F(BookingViewsTest, TheDescriptionMovesPhoneAndTitleWithTheParty) {
  auto description = MTPendingBookingDescriptionView::create({0, 0, 400, 300});
  description->setNameString(std::string("Priya Raman"));
  description->setPhoneString(std::string("+1 312 555 0172"));
  // Kept as a value because the phone line must return to exactly this place once the party line
  // is gone: 3 points below the name.
  const double phoneUnderName = description->nameLabel()->frame().maxY() + 3;
  EXPECT_EQ(description->phoneLabel()->frame().y(), phoneUnderName);
  // Without a title the minimum height is the title's top.
  EXPECT_EQ(description->minimumHeight(), description->phoneLabel()->frame().maxY() + 20);
  description->setPartyString(std::string("Party of 4"));
  EXPECT_EQ(description->phoneLabel()->frame().y(), description->partyLabel()->frame().maxY() + 3);
  // Removing the party has to undo the move, not just empty the label, so the phone line is
  // measured from the name again.
  description->setPartyString(std::nullopt);
  EXPECT_EQ(description->phoneLabel()->frame().y(), phoneUnderName);
  // A question without an answer still ends with its line break. The next entry puts one more
  // break in front of itself, which gives the blank line between "Occasion?" and "Allergies?". An
  // entry with neither part leaves the text as it was, so no stray breaks pile up.
  description->appendQuestion(std::string("Occasion?"), std::nullopt);
  ASSERT_TRUE(description->questionAndAnswerText());
  EXPECT_EQ(description->questionAndAnswerText()->string(), "Occasion?\n");
  description->appendQuestion(std::nullopt, std::nullopt);
  EXPECT_EQ(description->questionAndAnswerText()->string(), "Occasion?\n");
  description->appendQuestion(std::string("Allergies?"), std::string("None"));
  EXPECT_EQ(description->questionAndAnswerText()->string(), "Occasion?\n\nAllergies?\nNone");
}

TEST_F(BookingViewsTest, TimePillsTakeAtMostThreeRows) {
  // The heights fit 20 points plus 60 for each row: 2 slots give one row, 20 + 60 = 80, and three
  // rows give 20 + 180 = 200. Ten slots get no more height than seven, which is the cap. At width
  // 100 a single slot already yields the capped height, while zero slots give 20 at either width.
  const struct {
    double width;
    long slots;
    double height;
  } cases[] = {{400, 0, 20}, {400, 2, 80}, {400, 7, 200}, {400, 10, 200}, {100, 1, 200}, {100, 0, 20}};
  for (const auto& entry : cases) {
    EXPECT_EQ(MTPendingBookingTimePickerView::heightForWidth(entry.width, entry.slots), entry.height)
        << entry.width << " " << entry.slots;
  }
}

// MARK: Month grid views

TEST_F(BookingViewsTest, DayCellsSitInTheirColumnsAndDotsWhereTheyBelong) {
  // The frames are computed once: the layout comes when the days are known.
  auto collection = std::make_shared<ui::CollectionView>(ui::Rect{0, 0, 360, 396},
                                                         std::make_shared<ui::CollectionViewFlowLayout>());
  // A minimal source of two 31-day months. It makes a new cell on request, as this test reads the
  // layout's attributes and not the cells' content.
  class Days : public ui::CollectionViewDataSource {
   public:
    int numberOfSections(ui::CollectionView&) override { return 2; }
    int numberOfItems(ui::CollectionView&, int) override { return 31; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, ui::IndexPath) override {
      return MTCalendarDayCollectionViewCell::create();
    }
  };
  auto days = std::make_shared<Days>();
  collection->setDataSource(days);
  // The vector holds the column in which day 1 of each section falls: column 0 for the first
  // month, column 6 for the second.
  collection->setCollectionViewLayout(std::make_shared<MTCalendarFlowLayout>(std::vector<int>{0, 6}));
  auto layout = std::dynamic_pointer_cast<MTCalendarFlowLayout>(collection->collectionViewLayout());
  layout->prepareLayout();
  // A page is 360 wide and cells are 50 wide on a pitch of 51, starting at x 1 and y 80. In
  // section 1 the first day sits at 360 + 1 + 6 * 51 = 360 + 307. The second day is slot 6 + 1 =
  // 7, so it wraps to column 0 of the next row, y 80 + 51 = 131. Day 31 is slot 36, which is row
  // 5.
  EXPECT_EQ(layout->layoutAttributesForItem(ui::IndexPath::forItem(0, 0))->frame, (ui::Rect{1, 80, 50, 50}));
  EXPECT_EQ(layout->layoutAttributesForItem(ui::IndexPath::forItem(0, 1))->frame, (ui::Rect{360 + 307, 80, 50, 50}));
  EXPECT_EQ(layout->layoutAttributesForItem(ui::IndexPath::forItem(1, 1))->frame, (ui::Rect{360 + 1, 131, 50, 50}));
  EXPECT_EQ(layout->layoutAttributesForItem(ui::IndexPath::forItem(30, 1))->frame.y(), 80 + 5 * 51);
  // A layout made without offsets must answer 0 for a section it knows nothing about instead of
  // reading past its list.
  EXPECT_EQ(MTCalendarFlowLayout().collumnOffset(3), 0);

  // The border of 1 is taken off both sides, so a diameter of 6 leaves 4 and one of 50 leaves 48.
  // Both are centred across the cell: (50 - 4) / 2 = 23 and (50 - 48) / 2 = 1. The tops fit 50
  // minus diameter minus the fourth argument: 50 - 6 - 6 = 38 and 50 - 50 + 1 = 1.
  const auto dot = MTCalendarDayCollectionViewCell::dotViewWithColor(C::MTKolvaneGreenColor(), 6, 1, 6, {50, 50});
  EXPECT_EQ(dot->frame(), (ui::Rect{23, 38, 4, 4}));
  const auto disc = MTCalendarDayCollectionViewCell::dotViewWithColor(C::MTKolvaneGreenColor(), 50, 1, -1, {50, 50});
  EXPECT_EQ(disc->frame(), (ui::Rect{1, 1, 48, 48}));

  auto cell = MTCalendarDayCollectionViewCell::create();
  cell->setToday(true);
  EXPECT_TRUE(cell->isToday());
  cell->setToday(false);
  EXPECT_FALSE(cell->isToday());

  auto header = MTCalendarHeaderReusableView::create();
  // Six names do not fill a week, so the labels stay blank instead of showing a partial row. With
  // seven the names are taken and put in upper case.
  header->setWeekDays({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri"});
  EXPECT_EQ(header->weekDayLabelsArray().front()->text(), "");
  header->setWeekDays({"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"});
  EXPECT_EQ(header->weekDayLabelsArray().front()->text(), "SUN");
}

// MARK: Month grid logic

class RecordingGrid : public MTCalendarViewControllerDelegate {
 public:
  void calendarViewControllerDidChangeMonth(MTCalendarViewController&, Date month) override { months.push_back(month); }
  void calendarViewControllerDidSelectDate(MTCalendarViewController&, ui::IndexPath path, bool animated) override {
    selections.push_back(path);
    lastAnimated = animated;
  }
  void calendarViewControllerDidSelectWeekDay(MTCalendarViewController&, const std::string& weekDay,
                                              const std::string& subtitle) override {
    this->weekDay = weekDay;
    this->subtitle = subtitle;
  }
  std::vector<Date> months;
  std::vector<ui::IndexPath> selections;
  // Starts as true so that a false seen later proves that a selection was reported without
  // animation.
  bool lastAnimated = true;
  std::string weekDay;
  std::string subtitle;
};

// Keeps tracked events and ignores the service's other calls, so a test can compare the whole list
// and notice an extra event as well as a missing one.
class ViewsRecordingGA : public GATrackingServiceProtocol {
 public:
  void GASetupDebugConfigurationEnabled(bool) override {}
  void GAStartTrackerWithId(const std::string&, double, bool, unsigned) override {}
  void GASendAndSetScreenName(const std::string&) override {}
  void GASendEventWithCategory(const std::string& category, const std::string& action,
                               const std::optional<std::string>& label, std::optional<long long> value) override {
    // Fields are joined with slashes, and a missing label or value becomes "-". A tap on a day
    // other than today thus reads "BOOKINGS/CALENDAR_CLICK_DATE/-/-".
    events.push_back(category + "/" + action + "/" + label.value_or("-") + "/" +
                     (value ? std::to_string(*value) : std::string("-")));
  }
  std::string GAVersionInfo() override { return {}; }
  std::vector<std::string> events;
};

// Builds a booking in which just the status and date vary between tests; the rest is fixed filler.
MTCalendarBookingDO confirmedAt(Date date, std::uint64_t status = MTBookingStatusConfirmed) {
  return MTCalendarBookingDO::calendarBookingWithIdentifier("b", status, date, {}, {}, {}, 1, {}, {}, {});
}

// Brings the grid on screen before the test body starts, so tests begin on the current month, page
// 12, with the first month report already recorded.
class MonthGridTest : public BookingViewsTest {
 protected:
  void SetUp() override {
    BookingViewsTest::SetUp();
    // 10 December 2026, 15:00 in New York.
    foundation::RunLoop::main().useManualClock(788918400.0 + 343 * 86400 + 20 * 3600);
    // The clock above and the tracker come before the grid, which takes its current month from the
    // time. The delegate is set before the window shows the grid; attached later, it would miss
    // the first month report.
    ga_ = std::make_shared<ViewsRecordingGA>();
    Tracking::setSharedInstance(std::make_shared<Tracking>(ga_, nullptr));
    grid_ = MTCalendarViewController::calendar();
    delegate_ = std::make_shared<RecordingGrid>();
    grid_->setDelegate(delegate_);
    window_ = ui::Window::create();
    window_->setRootViewController(grid_);
    window_->makeKeyAndVisible();
    // Draining runs the work queued by the first display, and the layout pass then places the
    // cells, so tests can read both straight away.
    foundation::RunLoop::main().drain();
    ui::Interaction::layout();
  }
  // One representation per day of December 2026, bookings on the given days (1-based).
  static std::vector<MTBookingDayRepresentation> december(const std::vector<std::vector<MTCalendarBookingDO>>& byDay) {
    std::vector<MTBookingDayRepresentation> days;
    // byDay may be shorter than the month: days past its end get an empty list, and the size check
    // keeps the index in range. The loop counts days from 1 while the vector counts from 0, so
    // byDay[19] belongs to the 20th.
    for (std::uint64_t day = 1; day <= 31; ++day) {
      days.push_back(MTBookingDayRepresentation::bookingDay(KolvaneCalendarDataSource::UTCDateWithDay(day, 12, 2026),
                                                            day <= byDay.size() ? byDay[day - 1]
                                                                                : std::vector<MTCalendarBookingDO>{}));
    }
    return days;
  }
  std::shared_ptr<ViewsRecordingGA> ga_;
  std::shared_ptr<MTCalendarViewController> grid_;
  std::shared_ptr<RecordingGrid> delegate_;
};

TEST_F(MonthGridTest, FirstDisplayReportsTheCurrentMonthOnce) {
  // The pages are months with the current one at index 12, so twelve lie before it and twenty-four
  // after: 12 + 1 + 24 = 37.
  EXPECT_EQ(grid_->calendarDataSource().size(), 37u);
  EXPECT_EQ(grid_->currentPage(), 12);
  ASSERT_EQ(delegate_->months.size(), 1u);
  EXPECT_EQ(delegate_->months[0], KolvaneCalendarDataSource::UTCDateWithDay(1, 12, 2026));
  auto header = std::dynamic_pointer_cast<MTCalendarHeaderReusableView>(grid_->headerView());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->titleString(), "December 2026");
  // December 2026 starts on a Tuesday: column offset 2.
  EXPECT_EQ(grid_->collumnOffset()[12], 2);
}

TEST_F(MonthGridTest, TheSelectedDayIsTheFirstBookedDayFromToday) {
  std::vector<std::vector<MTCalendarBookingDO>> byDay(31);
  // The 3rd is booked but lies before today, the 10th, so it must be passed over in favour of the
  // 20th. The bookings all carry the same Date(), so the day comes from the representation that
  // holds them.
  byDay[2] = {confirmedAt(Date())};
  // Three bookings, one of them declined by the user. The declined one is not counted, hence "2
  // reservations".
  byDay[19] = {confirmedAt(Date()), confirmedAt(Date()), confirmedAt(Date(), MTBookingStatusUserDeclined)};
  grid_->updateCalendarWithBookingRepresentations(december(byDay));
  ASSERT_FALSE(delegate_->selections.empty());
  EXPECT_EQ(delegate_->selections.back(), ui::IndexPath::forItem(19, 12));
  EXPECT_FALSE(delegate_->lastAnimated);
  EXPECT_EQ(delegate_->subtitle, "2 reservations");
  EXPECT_EQ(delegate_->weekDay, "Sunday");  // 20 December 2026
  // The dots show on this month's page only.
  EXPECT_EQ(grid_->bookingSection(), 12);
  auto cell = std::dynamic_pointer_cast<MTCalendarDayCollectionViewCell>(grid_->cellForItem(ui::IndexPath::forItem(19, 12)));
  EXPECT_TRUE(cell->hasBooking());
  auto other = std::dynamic_pointer_cast<MTCalendarDayCollectionViewCell>(grid_->cellForItem(ui::IndexPath::forItem(19, 10)));
  EXPECT_FALSE(other->hasBooking());  // October has 31 days too

  // No booked day from today on: today.
  grid_->updateCalendarWithBookingRepresentations(december({{confirmedAt(Date())}}));
  EXPECT_EQ(delegate_->selections.back(), ui::IndexPath::forItem(9, 12));
  EXPECT_EQ(delegate_->subtitle, "No reservations");
  // Clearing selects nothing.
  const auto count = delegate_->selections.size();
  // nullopt means that no booking data is loaded, which differs from a month of empty days: that
  // would select today, as above.
  grid_->updateCalendarWithBookingRepresentations(std::nullopt);
  EXPECT_EQ(delegate_->selections.size(), count);
  EXPECT_FALSE(grid_->bookingDataSource());
}

TEST_F(MonthGridTest, ButtonsMoveByMonthAndAlwaysTrack) {
  auto header = std::dynamic_pointer_cast<MTCalendarHeaderReusableView>(grid_->headerView());
  ASSERT_TRUE(header);
  // Paging is animated, so the page, the month report and the title are read after the clock has
  // moved on by a second.
  header->didTapNextButton();
  foundation::RunLoop::main().advance(1.0);
  ui::Interaction::layout();
  EXPECT_EQ(grid_->currentPage(), 13);
  EXPECT_EQ(delegate_->months.back(), KolvaneCalendarDataSource::UTCDateWithDay(1, 1, 2027));
  EXPECT_EQ(header->titleString(), "January 2027");
  // The first page cannot go further back, and still tracks.
  grid_->calendarview()->collectionView()->setContentOffset({0, 0}, false);
  header->didTapPreviousButton();
  foundation::RunLoop::main().advance(1.0);
  EXPECT_EQ(grid_->currentPage(), 0);
  // The value is the direction of the move. The list holds exactly the two taps, so the direct
  // jump to the first page leaves no event.
  EXPECT_EQ(ga_->events, (std::vector<std::string>{"BOOKINGS/CALENDAR_SWITCH_MONTH/CLICK/1",
                                                   "BOOKINGS/CALENDAR_SWITCH_MONTH/CLICK/-1"}));
  EXPECT_EQ(MTCalendarViewController::subTitleStringWithBookingCount(1), "1 reservation");
}

TEST_F(MonthGridTest, TappingADayReportsItAnimatedAndTracksToday) {
  // Items count from 0, so item 9 is the 10th, today, and earns the TODAY label. Item 3 is the 4th
  // and is tracked without a label.
  grid_->didSelectItem(ui::IndexPath::forItem(9, 12));
  EXPECT_TRUE(delegate_->lastAnimated);
  grid_->didSelectItem(ui::IndexPath::forItem(3, 12));
  EXPECT_EQ(ga_->events, (std::vector<std::string>{"BOOKINGS/CALENDAR_CLICK_DATE/TODAY/-",
                                                   "BOOKINGS/CALENDAR_CLICK_DATE/-/-"}));
  EXPECT_EQ(delegate_->weekDay, "Friday");  // 4 December 2026
}

// The day cells on screen, by their text, and how many the grid holds in all.
std::vector<std::string> daysInSight(const std::shared_ptr<ui::CollectionView>& grid, std::size_t* held) {
  std::vector<std::string> out;
  std::size_t count = 0;
  for (const auto& v : grid->subviews()) {
    auto cell = std::dynamic_pointer_cast<MTCalendarDayCollectionViewCell>(v);
    if (!cell) continue;
    ++count;
    if (cell->frame().intersects(grid->bounds())) out.push_back(cell->dateString());
  }
  if (held) *held = count;
  return out;
}

TEST_F(MonthGridTest, OnlyTheMonthInSightHasDayCellsAndTheyServeMonthAfterMonth) {
  auto grid = grid_->calendarview()->collectionView();
  auto header = std::dynamic_pointer_cast<MTCalendarHeaderReusableView>(grid_->headerView());
  ASSERT_TRUE(header);
  std::size_t held = 0;
  auto days = daysInSight(grid, &held);
  EXPECT_EQ(days.size(), 31u);  // December
  // A month page has at most six weeks of seven days, 42 cells. The later bound of 84 leaves room
  // for two such pages after paging.
  EXPECT_LE(held, 42u);         // not three years of days

  // Paged to January and February by the header's button: the cells follow, no more are made.
  for (const int month : {13, 14}) {
    header->didTapNextButton();
    foundation::RunLoop::main().advance(1.0);
    ui::Interaction::layout();
    EXPECT_EQ(grid_->currentPage(), month);
  }
  days = daysInSight(grid, &held);
  EXPECT_EQ(days.size(), 28u);  // February 2027
  EXPECT_EQ(days.back(), "28");
  EXPECT_LE(held, 84u);

  // Back in February's neighbour, a day is chosen; dragging towards December far enough to bring
  // today's cell into view, then letting go, leaves the chosen day's name.
  header->didTapPreviousButton();
  foundation::RunLoop::main().advance(1.0);
  ui::Interaction::layout();
  ASSERT_EQ(grid_->currentPage(), 13);
  auto fifth = std::dynamic_pointer_cast<MTCalendarDayCollectionViewCell>(grid->cellForItem(ui::IndexPath::forItem(4, 13)));
  ASSERT_TRUE(fifth);
  ASSERT_TRUE(ui::Interaction::tap(fifth));
  EXPECT_EQ(delegate_->weekDay, "Tuesday");  // 5 January 2027
  ASSERT_TRUE(ui::Interaction::beginDrag(grid));
  // A drag to the right uncovers the end of the page before, here December. Forty percent stays
  // under half a page, so letting go settles back on January. On a 360-wide page it uncovers
  // December from x 216, and the 10th, in column 4, spans 205 to 255, so it comes into view.
  ASSERT_TRUE(ui::Interaction::moveDrag({grid->bounds().width() * 0.4, 0}));
  ui::Interaction::layout();
  bool todayInSight = false;
  for (const auto& v : grid->subviews()) {
    auto cell = std::dynamic_pointer_cast<MTCalendarDayCollectionViewCell>(v);
    if (cell && cell->isToday() && cell->frame().intersects(grid->bounds())) todayInSight = true;
  }
  EXPECT_TRUE(todayInSight);
  // Today is a Thursday, so a report made merely because its cell came into view would replace
  // "Tuesday" and show up here.
  EXPECT_EQ(delegate_->weekDay, "Tuesday");
  ASSERT_TRUE(ui::Interaction::endDrag());
  foundation::RunLoop::main().advance(1.0);
  ui::Interaction::layout();
  EXPECT_EQ(grid_->currentPage(), 13);
  EXPECT_EQ(delegate_->weekDay, "Tuesday");
}

}  // namespace

#include "Source/bookings/Tablet/MTArseCellStateMaintainer.h"
#include "Source/bookings/Tablet/MTBookingPendingARSECollectionViewCell.h"
#include "Source/bookings/Tablet/MTBookingPendingG3CollectionViewCell.h"
#include "Source/shell/KVError.h"

namespace {

// A waiting one-person booking in which just the status varies. The formatted texts are filled in
// by hand, and the empty former date is what keeps the title view's former date label hidden.
MTPendingBookingDO fixedBooking(std::uint64_t status) {
  auto booking = MTPendingBookingDO::pendingBookingWithIdentifier(
      "fixed", status, std::nullopt, Date(), {}, false, std::string("Dana"), std::string("Whitfield"),
      std::string("+1 312 555 0143"), 1, std::string("Three-hour class for one"), {}, {});
  booking.formattedName = "Dana Whitfield";
  booking.formattedDate = "Mon Dec 14, 1:00 AM";
  booking.formattedPreviousDate = "";
  booking.pendingStatus = MTPendingStatusWaiting;
  return booking;
}

// Two days with two times and one time. All offsets count from the first day, so 122400 is 86400 +
// 36000, ten hours after the second day's value. Each call builds equal values, so a day from one
// call can be looked up with a day from another.
std::vector<MTPossibleTimeDO> twoDays() {
  const Date day(800000000);
  return {MTPossibleTimeDO::possibleTimeDOWithDay(day, {day.addingTimeInterval(36000), day.addingTimeInterval(37800)}),
          MTPossibleTimeDO::possibleTimeDOWithDay(day.addingTimeInterval(86400), {day.addingTimeInterval(122400)})};
}

TEST_F(BookingViewsTest, FixedTimeCardsKeepAMinimumHeightAndAStatusBorder) {
  auto card = MTBookingPendingG3CollectionViewCell::create({0, 0, 728, 290});
  card->setDescriptionViewTopMargin(40);
  auto booking = fixedBooking(MTBookingStatusRequested);
  // Asking for the height also fills in the card: the border colour is checked next with no
  // separate set-up call. The result does not follow the card's own frame height of 290.
  EXPECT_EQ(card->cellHeightForPendingBooking(booking), 231);
  EXPECT_EQ(card->backgroundView()->layer()->borderColor(), C::MTKolvaneGreenColor());
  booking.error = MTBookingError::generalErrorWithError(KVError::errorWithCode(13000));
  EXPECT_EQ(card->cellHeightForPendingBooking(booking), 231 + card->errorLabel()->frame().height() + 3);
  EXPECT_FALSE(card->errorLabel()->isHidden());
  const struct {
    std::uint64_t status;
    ui::Color border;
  } borders[] = {{MTBookingStatusUrgent, C::MTRedColor()},
                 {MTBookingStatusUserDeclined, C::MTMediumGrayColor()},
                 {MTBookingStatusConfirmed, C::MTMediumGrayColor()},
                 {MTBookingStatusReschedule, C::MTKolvaneGreenColor()},
                 {MTBookingStatusMerchantDeclined, C::MTKolvaneGreenColor()}};
  // One card goes through all the statuses, so each set-up has to replace the border left by the
  // one before.
  for (const auto& entry : borders) {
    card->setUpWithPendingBooking(fixedBooking(entry.status));
    EXPECT_EQ(card->backgroundView()->layer()->borderColor(), entry.border) << entry.status;
  }
  // A cancelled request without a former date shows its own date struck through.
  card->setUpWithPendingBooking(fixedBooking(MTBookingStatusUserDeclined));
  EXPECT_TRUE(card->titleView()->previousDateLabel()->isHidden());
  EXPECT_TRUE(card->titleView()->titleLabel()->attributedText());
}

TEST_F(BookingViewsTest, ATentativeCardNeverCarriesATimeToAnotherBooking) {
  // Selections are kept in a shared store under the booking's identifier and outlive the card.
  // Clearing it at both ends keeps earlier tests out of this one and this one out of later ones.
  MTArseCellStateMaintainer::sharedStateMaintainer().reset();
  auto card = MTBookingPendingARSECollectionViewCell::create({0, 0, 728, 540});
  card->setBookingID("first");
  card->setBookingWindows(twoDays());
  // The picker callbacks are called directly, in the order a person would choose: the day first,
  // then one of its times. With both chosen the accept button becomes available.
  card->pendingDayPickerView(*card->dayPickerView(), twoDays()[0].day, ui::IndexPath::forItem(0, 0));
  card->pendingTimePickerView(*card->timePickerView(), twoDays()[0].times[1], ui::IndexPath::forItem(1, 0));
  EXPECT_TRUE(card->pendingActionView()->isAcceptButtonEnabled());
  // A reused card gets its new booking this way. The identifier alone must drop the chosen time
  // and disable accepting, before any new windows arrive, or the first booking's time could be
  // sent for the second.
  card->setBookingID("second");
  EXPECT_FALSE(card->selectedTime());
  EXPECT_FALSE(card->pendingActionView()->isAcceptButtonEnabled());
  // An error adds its line to the left column's height.
  card->setBookingWindows(twoDays());
  const double plain = card->cellHeightForWidth(728);
  card->setErrorMessage(std::string("The booking could not be updated. Please try again."));
  EXPECT_EQ(card->cellHeightForWidth(728), std::max(plain, plain + card->errorLabel()->frame().height() + 3));
  MTArseCellStateMaintainer::sharedStateMaintainer().reset();
}

TEST_F(BookingViewsTest, AStoredDayBeyondTheWindowsShowsNoTimes) {
  MTArseCellStateMaintainer::sharedStateMaintainer().reset();
  // Stores item 5 while the windows offer just items 0 and 1, as happens when the offered days
  // shrink after a choice. The card must check the index against the windows and show no times.
  MTArseCellStateMaintainer::sharedStateMaintainer().addSelectedDayPickerIndexPath(ui::IndexPath::forItem(5, 0), "gone");
  auto card = MTBookingPendingARSECollectionViewCell::create({0, 0, 728, 540});
  card->setBookingID("gone");
  card->setBookingWindows(twoDays());
  EXPECT_TRUE(card->timePickerView()->selectableTimeSlots().empty());
  // Even with times put in by hand, a tap has no valid day to be filed under. Stored times are
  // looked up by identifier and day, so nothing may turn up for the first day.
  card->timePickerView()->setSelectableTimeSlots(twoDays()[0].times);
  card->timePickerView()->collectionView()->tapItem(ui::IndexPath::forItem(0, 0));
  EXPECT_FALSE(MTArseCellStateMaintainer::sharedStateMaintainer().selectedTimePickerIndexPathWithCellIdentifier(
      "gone", twoDays()[0].day));
  MTArseCellStateMaintainer::sharedStateMaintainer().reset();
}

}  // namespace
