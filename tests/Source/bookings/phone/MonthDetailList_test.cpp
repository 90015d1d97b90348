/*
 * Checks the tablet month list by running it in a window and reading back its cells, scroll
 * offsets and row heights. The fixture puts an empty list controller on screen; a test then hands
 * it the sample month, lays out and scrolls, taps or drags, while the manual clock carries
 * animations to their end. A section is a day counted from zero, so day 3 is section 2. Locale,
 * run loop, application and animator are process-wide, so the fixture sets them up before a test
 * and resets them after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Source/bookings/Calendar/MTCalendarMonthDetailCollectionViewCell.h"
#include "Source/bookings/Calendar/MTCalendarMonthDetailPlaceholderCollectionViewCell.h"
#include "Source/bookings/Calendar/MTCalendarMonthDetailView.h"
#include "Source/bookings/Calendar/MTCalendarMonthDetailViewController.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Window.h"

namespace {

using foundation::Date;

// Parses a UTC timestamp such as 2030-05-03T15:00:00Z. The result is dereferenced without a check,
// so the text has to match the pattern exactly.
Date monthZ(const std::string& text) { return *foundation::DateFormatter::posixUtc("yyyy-MM-dd'T'HH:mm:ss'Z'").date(text); }

// Keeps the section of each reported path in order of arrival, so the last entry is the latest day
// reported and an empty list means that no report came.
class RecordingListDelegate : public MTCalendarMonthDetailViewControllerDelegate {
 public:
  void calendarMonthDetailViewControllerDidScrollToIndexPath(MTCalendarMonthDetailViewController&,
                                                             ui::IndexPath path) override {
    sections.push_back(path.section);
  }
  std::vector<int> sections;
};

// Builds a booking with its derived fields filled by hand: group is set from a party of two
// upwards, and a question brings the answer Yes with it. The time is the same for each booking, so
// the day it appears under comes from the list it is put in. Name and time strings are fixed, so
// row texts do not depend on the machine's time zone.
MTCalendarBookingDO booking(const std::string& id, std::uint64_t status, std::uint64_t party,
                            std::optional<std::string> phone, std::optional<std::string> question = std::nullopt) {
  auto made = MTCalendarBookingDO::calendarBookingWithIdentifier(id, status, monthZ("2030-05-03T15:00:00Z"), "Ada",
                                                                 "Lovelace", phone, party, "Sourdough class",
                                                                 question, question ? "Yes" : std::optional<std::string>());
  made.group = party > 1;
  made.questionAvailable = question.has_value();
  made.formattedName = "Ada Lovelace";
  made.formattedDate = "11:00 AM";
  return made;
}

// The tablet month list in a window on the manual clock.
class MonthDetailListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::Locale::setCurrent("en_US");
    foundation::RunLoop::main().useManualClock(800000000);
    ui::Application::shared().reset();
    // Has to follow the reset, which could otherwise drop the idiom again.
    ui::Application::shared().setIdiom(ui::UserInterfaceIdiom::Pad);
    ui::Animator::shared().reset();
    list_ = std::make_shared<MTCalendarMonthDetailViewController>();
    delegate_ = std::make_shared<RecordingListDelegate>();
    list_->setDelegate(delegate_);
    window_ = ui::Window::create();
    window_->setRootViewController(list_);
    window_->makeKeyAndVisible();
    // Gives the list its size before a test starts; row heights and the bottom inset are worked
    // out from it.
    ui::Interaction::layout();
  }
  void TearDown() override {
    // The views go first, then the shared services they ran on.
    window_.reset();
    list_.reset();
    ui::Animator::shared().reset();
    ui::Application::shared().reset();
    foundation::Locale::setCurrent(std::nullopt);
    foundation::RunLoop::main().reset();
  }
  // May 2030: day 3 has three bookings, day 5 one, the last day two.
  static std::vector<MTBookingDayRepresentation> month() {
    std::vector<MTBookingDayRepresentation> days;
    for (int day = 1; day <= 31; ++day) {
      std::vector<MTCalendarBookingDO> bookings;
      if (day == 3) {
        bookings = {booking("a", MTBookingStatusConfirmed, 1, "+1 312 555 0100"),
                    booking("b", MTBookingStatusUserDeclined, 3, std::nullopt, "Allergies?"),
                    booking("c", MTBookingStatusMerchantDeclined, 2, "+1 312 555 0101")};
      } else if (day == 5 || day == 31) {
        // Gives the ids d5 and d31, so the two days do not share a booking id.
        bookings = {booking("d" + std::to_string(day), MTBookingStatusConfirmed, 2, "+1 312 555 0102")};
        if (day == 31) bookings.push_back(booking("e", MTBookingStatusConfirmed, 1, std::nullopt));
      }
      // Days are steps of 86400 seconds from midnight UTC on May 1: day 3 gives 2 * 86400 = 172800
      // seconds, midnight on May 3. A day without bookings is still added, with an empty list, and
      // becomes a placeholder row.
      days.push_back(MTBookingDayRepresentation::bookingDay(Date(monthZ("2030-05-01T00:00:00Z").timeIntervalSinceReferenceDate() +
                                                                 (day - 1) * 86400.0),
                                                            bookings));
    }
    return days;
  }
  std::shared_ptr<ui::CollectionView> collection() const { return list_->monthDetailView()->collectionView(); }
  // Moves the manual clock on, runs the work that has come due and lays out again, so frames read
  // afterwards are final. The time given has to outlast the animation that a scroll or a tap
  // started.
  static void settle(double seconds = 0.5) {
    foundation::RunLoop::main().advance(seconds);
    foundation::RunLoop::main().drain();
    ui::Interaction::layout();
  }

  std::shared_ptr<MTCalendarMonthDetailViewController> list_;
  std::shared_ptr<RecordingListDelegate> delegate_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(MonthDetailListTest, ExpandedHeightsAddTheTitleAndTheQuestionToTheRow) {
  const ui::Size bound{500, 0};
  EXPECT_EQ(MTCalendarMonthDetailCollectionViewCell::heigthtWithDealTitle(std::nullopt, bound), 160);
  ui::TextLayout::Options options;
  // Matches the width the cell leaves for its text: 500 less 50.
  options.within = {450, 0};
  const double title = ui::TextLayout::measure("Sourdough class", MTBookingStyle::light(18), options).height;
  const double joined = ui::TextLayout::measure("Allergies? Yes", MTBookingStyle::light(18), options).height;
  // A measured height of zero would let the next comparison pass without the title counting at
  // all.
  ASSERT_GT(title, 0);
  EXPECT_EQ(MTCalendarMonthDetailCollectionViewCell::heigthtWithDealTitle("Sourdough class", bound),
            std::round(title + 160));
  // The title part is rounded before the question part is added, and the sum is rounded again. The
  // inner step matters: with both texts 21.6 high, 181.6 becomes 182 and the total of 283.6
  // becomes 284, while rounding once would give 283.
  EXPECT_EQ(MTCalendarMonthDetailCollectionViewCell::heightWithDealTitle("Sourdough class", "Allergies?", "Yes", bound),
            std::round(std::round(title + 160) + 80 + joined));
  // A longer title wraps within the width less 50 and makes the row taller.
  const std::string longTitle(300, 'w');
  EXPECT_GT(MTCalendarMonthDetailCollectionViewCell::heigthtWithDealTitle(longTitle, {300, 0}),
            MTCalendarMonthDetailCollectionViewCell::heigthtWithDealTitle(longTitle, bound));
}

TEST_F(MonthDetailListTest, TheBottomInsetLetsTheLastDayReachTheTop) {
  struct Case {
    std::uint32_t rows;
    double height;
    double inset;
  };
  // Each row takes 130 off the height and a fixed 35 comes off as well: 600 - 130 - 35 = 435 for
  // one row. No rows, or five rows that need 650 of 600, give 97 instead. Four rows that fill 520
  // exactly still follow the formula, and the result of -35 is not raised to zero.
  for (const Case& c : {Case{0, 600, 97}, Case{1, 600, 435}, Case{2, 600, 600 - 260 - 35}, Case{5, 600, 97},
                        Case{4, 520, 520 - 520 - 35}}) {
    EXPECT_EQ(MTCalendarMonthDetailView::bottomInsetFor(c.rows, c.height), c.inset) << c.rows << " " << c.height;
  }
  list_->updateCalendarWithBookingRepresentations(month());
  ui::Interaction::layout();
  EXPECT_EQ(list_->monthDetailView()->numberOfElementsInLastSection(), 2u);
  const double height = collection()->bounds().height();
  EXPECT_EQ(collection()->contentInset().bottom, MTCalendarMonthDetailView::bottomInsetFor(2, height));
  EXPECT_EQ(collection()->contentInset().top, 10);
}

TEST_F(MonthDetailListTest, RowsShowTheirBookingOrAPlaceholder) {
  list_->updateCalendarWithBookingRepresentations(month());
  ui::Interaction::layout();
  EXPECT_EQ(collection()->numberOfSections(), 31);
  EXPECT_EQ(collection()->numberOfItems(0), 1);
  EXPECT_EQ(collection()->numberOfItems(2), 3);
  auto placeholder = std::dynamic_pointer_cast<MTCalendarMonthDetailPlaceholderCollectionViewCell>(
      collection()->cellForItem(ui::IndexPath::forItem(0, 0)));
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->frame().height(), 120);
  EXPECT_FALSE(placeholder->isUserInteractionEnabled());
  // A party of one: the name, a comma and two spaces before the phone; no phone ends there.
  EXPECT_EQ(MTCalendarMonthDetailViewController::descriptionString(booking("a", 4, 1, "+1 312 555 0100")),
            "Ada Lovelace,  +1 312 555 0100");
  EXPECT_EQ(MTCalendarMonthDetailViewController::descriptionString(booking("b", 4, 3, std::nullopt)),
            "Ada Lovelace, Party of 3,  ");
  // The day travels in the item of this path, with section 0, while the cells below are looked up
  // with the day as section. Day 3 is brought on screen first so that its rows have cells to
  // return.
  list_->scrollToIndexPath(ui::IndexPath::forItem(2, 0), false);
  ui::Interaction::layout();
  auto confirmed = std::dynamic_pointer_cast<MTCalendarMonthDetailCollectionViewCell>(
      collection()->cellForItem(ui::IndexPath::forItem(0, 2)));
  auto cancelled = std::dynamic_pointer_cast<MTCalendarMonthDetailCollectionViewCell>(
      collection()->cellForItem(ui::IndexPath::forItem(1, 2)));
  ASSERT_TRUE(confirmed && cancelled);
  EXPECT_EQ(confirmed->statusLabel()->text(), "Accepted");
  EXPECT_FALSE(confirmed->isTimeStruck());
  EXPECT_EQ(cancelled->statusLabel()->text(), "Cancelled by customer");
  EXPECT_TRUE(cancelled->isTimeStruck());
  // A reused row set to accepted loses the strike-through.
  cancelled->setAcceptedBooking(true, false);
  EXPECT_FALSE(cancelled->isTimeStruck());
  EXPECT_EQ(cancelled->timeString(), "11:00 AM");
}

TEST_F(MonthDetailListTest, ScrollingToADayPutsItsHeadingAtTheTop) {
  list_->scrollToIndexPath(ui::IndexPath::forItem(2, 0), false);  // no month yet: nothing
  EXPECT_EQ(collection()->contentOffset().y, 0);
  list_->updateCalendarWithBookingRepresentations(month());
  ui::Interaction::layout();
  list_->scrollToIndexPath(ui::IndexPath::forItem(0, 0), false);
  // The offset is the top of the day's first row less 85. The first heading is 75 high, so this
  // gives -10, the list resting against its top inset of 10.
  EXPECT_EQ(collection()->contentOffset().y, 75 - 85);
  // Day 3 starts after two days of a heading and a placeholder row each.
  const double day3 = 2 * (75 + 120) + 75;  // line spacing only falls between rows of one day
  list_->scrollToIndexPath(ui::IndexPath::forItem(2, 0), false);
  // The first row of day 3 starts at 390 + 75 = 465, so the offset is 380 and the heading at 390
  // sits ten points below the top edge.
  EXPECT_EQ(collection()->contentOffset().y, day3 - 85);
  list_->scrollToIndexPath(ui::IndexPath::forItem(2, 0), true);
  settle();
  // The animated call takes off 45 instead of 85, so it ends at 420, 40 further down than the jump
  // above.
  EXPECT_EQ(collection()->contentOffset().y, day3 - 45);
  // The list moved by itself: no report.
  EXPECT_TRUE(delegate_->sections.empty());
}

TEST_F(MonthDetailListTest, OneRowOpensAtATimeAndASecondTapClosesIt) {
  list_->updateCalendarWithBookingRepresentations(month());
  ui::Interaction::layout();
  list_->scrollToIndexPath(ui::IndexPath::forItem(2, 0), false);
  ui::Interaction::layout();
  const auto first = ui::IndexPath::forItem(0, 2);
  const auto second = ui::IndexPath::forItem(1, 2);
  collection()->tapItem(first);
  settle();
  ASSERT_TRUE(list_->selectedIndexPath());
  EXPECT_EQ(*list_->selectedIndexPath(), first);
  const double open = collection()->cellForItem(first)->frame().height();
  // The first booking has no question, so its open height is the title height alone, measured for
  // the view's width less 20.
  EXPECT_EQ(open, MTCalendarMonthDetailCollectionViewCell::heigthtWithDealTitle(
                      "Sourdough class", {list_->view()->bounds().width() - 20, 0}));
  collection()->tapItem(second);
  settle();
  EXPECT_EQ(*list_->selectedIndexPath(), second);
  // Writes a picture only when the variable names a folder; no check depends on it.
  if (const char* dir = std::getenv("MC_BOOKINGS_PNG_DIR")) {
    if (auto image = ui::Renderer::render(*window_, 1)) image->writePNG(std::string(dir) + "/month_list_open_row.png");
  }
  EXPECT_EQ(collection()->cellForItem(first)->frame().height(), 120);
  // The second booking also has a question, so its open row is taller than the first one was.
  EXPECT_GT(collection()->cellForItem(second)->frame().height(), open);
  collection()->tapItem(second);
  settle();
  EXPECT_FALSE(list_->selectedIndexPath());
  EXPECT_EQ(collection()->cellForItem(second)->frame().height(), 120);
}

TEST_F(MonthDetailListTest, AHandScrollReportsANewDayUnderTheProbe) {
  list_->updateCalendarWithBookingRepresentations(month());
  ui::Interaction::layout();
  auto scroll = ui::Interaction::beginDrag(collection());
  ASSERT_TRUE(scroll);
  // Within the first day: nothing.
  ui::Interaction::moveDrag({0, -20});
  EXPECT_TRUE(delegate_->sections.empty());
  // Day 3's first row under the probe (100 below the top).
  ui::Interaction::moveDrag({0, -(2 * 195.0 + 75 - 90)});
  ui::Interaction::endDrag();
  settle();
  ASSERT_FALSE(delegate_->sections.empty());
  // Only the last report is compared, since days passed on the way may be reported too.
  EXPECT_EQ(delegate_->sections.back(), 2);
  EXPECT_FALSE(list_->isScrollingTriggeredByUser());
}

}  // namespace
