#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Calendar/KolvaneCalendarDataSource.h"
#include "Source/bookings/Calendar/MTCalendarHeaderReusableView.h"
#include "Source/bookings/Calendar/MTCalendarView.h"
#include "Source/bookings/Module/MTBookingDayRepresentation.h"
#include "platform/ui/ViewController.h"

class MTCalendarViewController;

// What the month grid reports; every message is optional.
class MTCalendarViewControllerDelegate {
 public:
  virtual ~MTCalendarViewControllerDelegate() = default;
  // The month in view is to be loaded: its 1st at 00:00 UTC.
  virtual void calendarViewControllerDidChangeMonth(MTCalendarViewController& grid, foundation::Date month) {
    (void)grid; (void)month;
  }
  // A day was selected by a tap or by the automatic choice after loading (item = day − 1,
  // section = page).
  virtual void calendarViewControllerDidSelectDate(MTCalendarViewController& grid, ui::IndexPath path, bool animated) {
    (void)grid; (void)path; (void)animated;
  }
  virtual void calendarViewControllerDidSelectWeekDay(MTCalendarViewController& grid, const std::string& weekDay,
                                                      const std::string& subtitle) {
    (void)grid; (void)weekDay; (void)subtitle;
  }
};

// The month calendar of the tablet bookings: one page per month from a year back to two years
// ahead, the current month on page 12. It loads nothing: it reports the month in view, marks the
// days that have bookings once the month's representations arrive (on that month's page only),
// selects a day and reports it.
class MTCalendarViewController : public ui::ViewController, public MTCalendarHeaderReusableViewDelegate {
 public:
  static constexpr int kCurrentMonthPage = 12;

  MTCalendarViewController();
  static std::shared_ptr<MTCalendarViewController> calendar() { return std::make_shared<MTCalendarViewController>(); }

  std::shared_ptr<MTCalendarViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MTCalendarViewControllerDelegate>& delegate) { delegate_ = delegate; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // The month's day representations (none: clear the dots and select nothing).
  void updateCalendarWithBookingRepresentations(const std::optional<std::vector<MTBookingDayRepresentation>>& days);
  // Selects day n (0-based) of the page in view without reporting it.
  void selectDay(std::size_t day);
  void setPortraitMode();
  void setLandscapeMode();
  void showCurrentMonth();

  std::vector<int> collumnOffset() const;
  const KolvaneCalendarDayRecord* dayRecordAtIndexPath(ui::IndexPath path) const;
  int currentPage() const;
  int numberOfMonthInCalendar() const { return static_cast<int>(calendarDataSource_.size()) - 1; }
  static std::size_t acceptedBookingsCount(const MTBookingDayRepresentation& day);
  static std::string subTitleStringWithBookingCount(std::size_t count);
  std::optional<ui::IndexPath> selectedIndexPath() const;

  // MTCalendarHeaderReusableViewDelegate
  void calendarHeaderReusableViewDidTapPreviousButton(MTCalendarHeaderReusableView& header) override;
  void calendarHeaderReusableViewDidTapNextButton(MTCalendarHeaderReusableView& header) override;

  // Collection and scroll events (also the tests' way in).
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::IndexPath path);
  std::shared_ptr<ui::CollectionReusableView> headerView();
  void didSelectItem(ui::IndexPath path);
  void scrollViewDidScroll();
  void scrollViewWillBeginDragging();
  void scrollViewDidEndDecelerating();
  void scrollViewDidEndScrollingAnimation();

  const std::vector<std::vector<KolvaneCalendarDayRecord>>& calendarDataSource() const { return calendarDataSource_; }
  const std::optional<std::vector<MTBookingDayRepresentation>>& bookingDataSource() const { return bookingDataSource_; }
  std::optional<int> bookingSection() const { return bookingSection_; }
  const std::shared_ptr<MTCalendarView>& calendarview() const { return calendarview_; }
  std::uint64_t callCount() const { return callCount_; }
  std::uint64_t currentMonth() const { return currentMonth_; }

 private:
  class Source;
  void loadData();
  void updateCurrentMonthStringForCurrentMonth(std::uint64_t month, int page);
  void notifyAboutMonthChange();
  void updateDayAsStringAtIndexPath(ui::IndexPath path);
  void deselectItems();
  void selectFirstDayWithBooking();
  void selectCellAtIndexPath(ui::IndexPath path, bool animated);
  const MTBookingDayRepresentation* mt_loadedDay(ui::IndexPath path) const;

  std::weak_ptr<MTCalendarViewControllerDelegate> delegate_;
  std::vector<std::vector<KolvaneCalendarDayRecord>> calendarDataSource_;
  std::optional<std::vector<MTBookingDayRepresentation>> bookingDataSource_;
  // The page the loaded representations belong to: dots and counts show there only.
  std::optional<int> bookingSection_;
  std::vector<std::string> shortweekDayNameStringArray_;
  std::vector<std::string> weekDayNameStringArray_;
  std::vector<std::string> monthNameStringArray_;
  std::shared_ptr<MTCalendarView> calendarview_;
  std::shared_ptr<MTCalendarHeaderReusableView> headerView_;
  std::shared_ptr<Source> source_;
  int previousPage_ = 0;
  std::uint64_t currentMonth_ = 0;
  std::uint64_t monthOffset_ = 1;
  std::uint64_t callCount_ = 0;
};
