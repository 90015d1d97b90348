#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Source/bookings/Calendar/MTCalendarMonthDetailView.h"
#include "Source/bookings/Module/MTBookingDayRepresentation.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ViewController.h"

class MTCalendarMonthDetailViewController;

class MTCalendarMonthDetailViewControllerDelegate {
 public:
  virtual ~MTCalendarMonthDetailViewControllerDelegate() = default;
  // The merchant scrolled the list to a day (section = the day's index in the month).
  virtual void calendarMonthDetailViewControllerDidScrollToIndexPath(MTCalendarMonthDetailViewController& list,
                                                                     ui::IndexPath path) = 0;
};

// The month's bookings day by day beside the grid: a heading per day, one row per booking in
// time order, a placeholder row for a day without bookings. A tap opens a row (one at a time);
// a scroll by hand reports the day near the top; the grid's day scrolls the list.
class MTCalendarMonthDetailViewController : public ui::ViewController,
                                            public ui::CollectionViewDataSource,
                                            public ui::CollectionViewDelegate {
 public:
  std::shared_ptr<MTCalendarMonthDetailViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MTCalendarMonthDetailViewControllerDelegate>& delegate) {
    delegate_ = delegate;
  }
  void loadView() override;
  void viewWillLayoutSubviews() override;
  void updateCalendarWithBookingRepresentations(const std::optional<std::vector<MTBookingDayRepresentation>>& days);
  // The row of the path is the day.
  void scrollToIndexPath(ui::IndexPath path, bool animated);

  const std::shared_ptr<MTCalendarMonthDetailView>& monthDetailView() const { return monthDetailView_; }
  const std::optional<std::vector<MTBookingDayRepresentation>>& bookingDataSource() const { return days_; }
  const std::optional<std::vector<MTBookingDayRepresentation>>& days() const { return days_; }
  std::optional<ui::IndexPath> selectedIndexPath() const { return selectedIndexPath_; }
  std::optional<ui::IndexPath> indexPathDayRepresentation() const { return indexPathDayRepresentation_; }
  bool isScrollingTriggeredByUser() const { return scrollingTriggeredByUser_; }
  // The customer line of a row: name, party and phone.
  static std::string descriptionString(const MTCalendarBookingDO& booking);

  int numberOfSections(ui::CollectionView& collection) override;
  int numberOfItems(ui::CollectionView& collection, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath path) override;
  std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& collection,
                                                                          const std::string& kind,
                                                                          ui::IndexPath path) override;
  std::optional<ui::Size> sizeForItem(ui::CollectionView& collection, ui::IndexPath path) override;
  bool shouldSelectItem(ui::CollectionView& collection, ui::IndexPath path) override;
  void didSelectItem(ui::CollectionView& collection, ui::IndexPath path) override;
  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

 private:
  const MTBookingDayRepresentation* mt_day(int section) const;
  void mt_toggleCellSizeForIndexPath(ui::IndexPath path);

  std::weak_ptr<MTCalendarMonthDetailViewControllerDelegate> delegate_;
  std::shared_ptr<MTCalendarMonthDetailView> monthDetailView_;
  std::optional<std::vector<MTBookingDayRepresentation>> days_;
  std::unique_ptr<foundation::DateFormatter> dateFormatter_;
  std::optional<ui::IndexPath> selectedIndexPath_;
  std::optional<ui::IndexPath> indexPathDayRepresentation_;
  bool scrollingTriggeredByUser_ = false;
};
