#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Source/bookings/Module/MTBookingDayRepresentation.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class MTCalendarMonthDetailViewController;

class MTCalendarMonthDetailViewControllerDelegate {
 public:
  virtual ~MTCalendarMonthDetailViewControllerDelegate() = default;
  // The merchant scrolled the list to a day (section = the day's index in the month).
  virtual void calendarMonthDetailViewControllerDidScrollToIndexPath(MTCalendarMonthDetailViewController& list,
                                                                     ui::IndexPath path) = 0;
};

// The month's bookings day by day beside the grid: a day heading, then one line per booking
// (time, name, party). Scrolled to the grid's day; reports the day it was scrolled to.
class MTCalendarMonthDetailViewController : public ui::ViewController {
 public:
  std::shared_ptr<MTCalendarMonthDetailViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<MTCalendarMonthDetailViewControllerDelegate>& delegate) {
    delegate_ = delegate;
  }
  void loadView() override;
  void viewDidLayoutSubviews() override;
  void updateCalendarWithBookingRepresentations(const std::optional<std::vector<MTBookingDayRepresentation>>& days);
  // The row of the path is the day.
  void scrollToIndexPath(ui::IndexPath path, bool animated);
  // The day whose block is at the top of the list.
  std::optional<std::size_t> dayAtTop() const;
  void didEndScrolling();

  const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::optional<std::vector<MTBookingDayRepresentation>>& days() const { return days_; }

 private:
  class ScrollDelegate;
  void mt_rebuild();

  std::weak_ptr<MTCalendarMonthDetailViewControllerDelegate> delegate_;
  std::optional<std::vector<MTBookingDayRepresentation>> days_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<ScrollDelegate> scrollDelegate_;
  // The top of each day's block, by day index.
  std::vector<double> dayTops_;
  std::vector<std::shared_ptr<ui::View>> shown_;
  double builtForWidth_ = 0;
};
