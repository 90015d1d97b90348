// What the tablet shows in capitals on a machine set to another language: the application's own
// labels (English, the language the localisation chose) take English capitals, and the day names
// the machine's language writes take that language's, whole characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/bookings/Calendar/MTCalendarViewController.h"
#include "Source/bookings/Tablet/MTArseCellStateMaintainer.h"
#include "Source/bookings/Tablet/MTBookingCalendarViewController.h"
#include "Source/bookings/Tablet/MTBookingPendingViewController.h"
#include "Source/bookings/Tablet/MTBookingViewController.h"
#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/Module/MTDashboardTilePresenter.h"
#include "Source/dashboard/Tablet/MTSalesWeekDashboardTileViewController.h"
#include "Source/deals/Deals/MTDealsCell.h"
#include "Source/deals/Deals/MTDealsPresenter.h"
#include "Source/deals/Deals/MTDealsViewController.h"
#include "Source/deals/MTDealsModules.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/Source/bookings/BookingTestSupport.h"

namespace {

enum class CapitalsScreen { Campaigns, PendingBookings, BookingsCalendar, SalesWeek };

const char* capitalsScreenName(CapitalsScreen screen) {
  switch (screen) {
    case CapitalsScreen::Campaigns: return "campaigns";
    case CapitalsScreen::PendingBookings: return "pending bookings";
    case CapitalsScreen::BookingsCalendar: return "bookings calendar";
    case CapitalsScreen::SalesWeek: return "sales week";
  }
  return "?";
}

// The machine's language for one case; the one before comes back after it.
class MachineLanguageForCase {
 public:
  explicit MachineLanguageForCase(const std::string& locale) : before_(foundation::Locale::current().identifier()) {
    foundation::Locale::setCurrent(locale);
  }
  ~MachineLanguageForCase() { foundation::Locale::setCurrent(before_); }
  MachineLanguageForCase(const MachineLanguageForCase&) = delete;
  MachineLanguageForCase& operator=(const MachineLanguageForCase&) = delete;

 private:
  std::string before_;
};

// The tablet's screens against the sandbox, Blue Door Bakery logged in.
class ShownInCapitalsTest : public BookingSandboxTest {
 protected:
  void SetUp() override {
    BookingSandboxTest::SetUp();
    resetScreens(true);
    recordTracking();
    ui::Application::shared().setIdiom(ui::UserInterfaceIdiom::Pad);
    ui::Animator::shared().reset();
    MTArseCellStateMaintainer::sharedStateMaintainer().reset();
    MTBookingViewController::registerStoryboard();
    MTDealsModules::registerModules();
    foundation::Locale::setCurrent("en_US");
  }
  void TearDown() override {
    close();
    ui::Animator::shared().reset();
    foundation::Locale::setCurrent(std::nullopt);
    BookingSandboxTest::TearDown();
    ui::Image::clearCache();
  }

  void open(CapitalsScreen screen) {
    switch (screen) {
      case CapitalsScreen::Campaigns: return openCampaigns();
      case CapitalsScreen::PendingBookings: return openBookings(true);
      case CapitalsScreen::BookingsCalendar: return openBookings(false);
      case CapitalsScreen::SalesWeek: return openSalesWeek();
    }
  }
  void close() {
    window_.reset();
    module_.reset();
    settle();
  }

  // Every label text the window shows, for a failure's message.
  static void collectShown(const ui::View& view, std::string& out) {
    if (view.isHidden() || view.alpha() == 0) return;
    if (const auto* label = dynamic_cast<const ui::Label*>(&view); label && !label->text().empty()) {
      out += "\"" + label->text() + "\" ";
    }
    for (const auto& subview : view.subviews()) collectShown(*subview, out);
  }
  std::string shown() const {
    std::string out;
    if (window_) collectShown(*window_, out);
    return out;
  }

  std::shared_ptr<MTAbstractPresenter> module_;
  std::shared_ptr<ui::Window> window_;

 private:
  void show(const std::shared_ptr<ui::ViewController>& root) {
    window_ = ui::Window::create();
    window_->setRootViewController(root);
    window_->makeKeyAndVisible();
    settle();
  }

  // The campaigns list once its first cards are on screen.
  void openCampaigns() {
    auto presenter = MTDealsPresenter::presenterWithConfiguredDependencies();
    module_ = presenter;
    std::shared_ptr<ui::ViewController> prepared;
    presenter->preparePresenterWithViewPresentationBlock([&] { prepared = presenter->prepareViewForPresentation(); });
    auto screen = std::dynamic_pointer_cast<MTDealsViewController>(prepared);
    ASSERT_TRUE(screen);
    show(ui::NavigationController::withRoot(screen));
    answer([&] {
      foundation::RunLoop::main().drain();
      ui::Interaction::layout();
      for (const auto& cell : screen->collectionView()->visibleCells()) {
        if (std::dynamic_pointer_cast<MTDealsCell>(cell)) return true;
      }
      return false;
    });
  }

  // The bookings once their list is in: on the pending inbox when the dashboard left bookings
  // waiting, else on the calendar.
  void openBookings(bool pendingInbox) {
    KVBasicStore::setNilNumber(pendingInbox ? std::optional<double>(7) : std::nullopt, "kPendingBookingsCount");
    auto presenter = MTBookingPresenter::presenterWithConfiguredDependencies();
    module_ = presenter;
    auto screen = std::dynamic_pointer_cast<MTBookingViewController>(presenter->prepareViewForPresentation());
    ASSERT_TRUE(screen);
    if (auto navigation = screen->navigationController()) {
      show(navigation);
    } else {
      show(screen);
    }
    answer([&] {
      foundation::RunLoop::main().drain();
      const auto current = screen->currentViewController();
      if (pendingInbox) {
        auto pending = std::dynamic_pointer_cast<MTBookingPendingViewController>(current);
        return pending && pending->dataIsReady();
      }
      auto calendar = std::dynamic_pointer_cast<MTBookingCalendarViewController>(current);
      return calendar && calendar->calendarViewController()->bookingDataSource().has_value();
    });
  }

  // The week's sales chart over the seven days from a Monday, as the tile presenter words them.
  void openSalesWeek() {
    foundation::Calendar calendar(foundation::TimeZone::system(), foundation::Locale::current());
    foundation::DateComponents noon;
    noon.year = 2026;
    noon.month = 3;
    noon.day = 2;
    noon.hour = 12;
    const auto monday = calendar.date(noon);
    ASSERT_TRUE(monday);
    std::vector<foundation::Date> week;
    for (int i = 0; i < 7; ++i) week.push_back(NSDateAddon::dateByAddingCalendarDays(*monday, i));
    auto info = MTDashboardInfoDO::infoWithSalesValues(std::vector<std::int64_t>{3, 1, 4, 1, 5, 9, 2}, week);
    MTDashboardTilePresenter().formatInfoDO(info);
    auto tile = std::make_shared<MTSalesWeekDashboardTileViewController>();
    show(tile);
    tile->displayInfo(info);
    settle(2);  // the days fade in
  }
};

TEST_F(ShownInCapitalsTest, CapitalsFollowTheLanguageTheTextIsWrittenIn) {
  struct Case {
    const char* locale;
    CapitalsScreen screen;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      // No Turkish strings: the English ones, in English capitals (no dotted İ).
      {"tr_TR", CapitalsScreen::Campaigns, {"UNITS SOLD"}},
      {"tr_TR", CapitalsScreen::PendingBookings, {"PENDING (7)"}},
      // Wednesday (and Greek Tuesday, Turkish Saturday) as the machine's language writes them.
      {"pl_PL", CapitalsScreen::SalesWeek, {"ŚR."}},
      {"ru_RU", CapitalsScreen::SalesWeek, {"СР"}},
      {"el_GR", CapitalsScreen::SalesWeek, {"ΤΕΤ", "ΤΡΙ"}},
      {"tr_TR", CapitalsScreen::SalesWeek, {"ÇAR", "CMT"}},
      // The calendar's weekdays too: Greek capitals drop the accent ("Τρί").
      {"el_GR", CapitalsScreen::BookingsCalendar, {"ΤΡΙ", "ΣΑΒ"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ", " + capitalsScreenName(c.screen));
    {
      MachineLanguageForCase language(c.locale);
      open(c.screen);
      if (HasFatalFailure()) return;
      for (const auto& text : c.shown) {
        EXPECT_GT(labelsShowing(*window_, text), 0u) << text << " is not shown; shown: " << shown();
      }
    }
    close();
  }
}

}  // namespace
