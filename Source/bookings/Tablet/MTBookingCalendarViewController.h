/*
 * Declares a controller that sits between a presenter and three child controllers, plus the small
 * controller that owns the day header. It takes calls from both sides: booking data and progress
 * from the presenter, and month, date and scroll events from the children. The child pointers are
 * filled in viewDidLoad() and are null before that.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Calendar/MTCalendarDayDetailView.h"
#include "Source/bookings/Calendar/MTCalendarMonthDetailViewController.h"
#include "Source/bookings/Calendar/MTCalendarViewController.h"
#include "Source/bookings/Module/MTBookingPresenterProtocol.h"
#include "Source/bookings/Module/MTBookingViewProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/Application.h"

// The day header beside (portrait) or under (landscape) the month grid.
class MTCalendarDayDetailViewController : public ui::ViewController {
 public:
  void loadView() override;
  std::shared_ptr<MTCalendarDayDetailView> detailView() const { return detailView_; }
  // detailView_ is assigned only in loadView(), so the title and subtitle accessors need the view
  // to have been loaded.
  void setTitleString(const std::string& text) { detailView_->titleLabel()->setText(text); }
  std::string titleString() const { return detailView_->titleLabel()->text(); }
  void setSubtitleString(const std::string& text) { detailView_->subtitleLabel()->setText(text); }
  std::string subtitleString() const { return detailView_->subtitleLabel()->text(); }

 private:
  std::shared_ptr<MTCalendarDayDetailView> detailView_;
};

// The calendar tab of the tablet bookings: the month grid, the day header and the month's list.
// Each month the grid reports is asked of the presenter (the grid and the list are cleared at
// once); the three stay on the same day; the areas are arranged for portrait or landscape.
class MTBookingCalendarViewController : public MTModuleViewController<MTBookingPresenterProtocol>,
                                        public MTBookingCalendarViewProtocol,
                                        public MTCalendarViewControllerDelegate,
                                        public MTCalendarMonthDetailViewControllerDelegate {
 public:
  // Size of the month grid in points, the same in both orientations; the other areas get what is
  // left. In portrait a width of 768 leaves 408 for the day header.
  static constexpr double kGridWidth = 360;
  static constexpr double kGridHeight = 396;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;
  bool prefersFloatingActionViewHidden() const override { return false; }
  std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const override {
    return std::vector<std::string>{"but_booking"};
  }

  // MTBookingCalendarViewProtocol
  void updateViewWithBookingRepresentations(const std::vector<MTBookingDayRepresentation>& days) override;
  // Both progress calls go to the static KXProgressHUD, so no progress state is kept here.
  void showProgress() override;
  void hideProgress() override;

  // The grid and the list.
  void calendarViewControllerDidChangeMonth(MTCalendarViewController& grid, foundation::Date month) override;
  // Scrolls the list to the same section and item.
  void calendarViewControllerDidSelectDate(MTCalendarViewController& grid, ui::IndexPath path, bool animated) override;
  // Puts weekDay in the header's title label and subtitle in its subtitle label.
  void calendarViewControllerDidSelectWeekDay(MTCalendarViewController& grid, const std::string& weekDay,
                                              const std::string& subtitle) override;
  // The path's section is taken as the day to select in the grid; its item is ignored.
  void calendarMonthDetailViewControllerDidScrollToIndexPath(MTCalendarMonthDetailViewController& list,
                                                             ui::IndexPath path) override;

  // Orientations 3 and 4 are landscape, 1 and 2 portrait; anything else changes nothing.
  void applyLayoutForInterfaceOrientation(ui::InterfaceOrientation orientation, double duration,
                                          bool showTransitionState);
  // Empty until the first layout; false can also come from a first layout pass with an unknown
  // orientation.
  std::optional<bool> isLandscapeLayout() const { return landscape_; }

  const std::shared_ptr<MTCalendarViewController>& calendarViewController() const { return calendarViewController_; }
  const std::shared_ptr<MTCalendarDayDetailViewController>& dayDetailViewController() const {
    return dayDetailViewController_;
  }
  const std::shared_ptr<MTCalendarMonthDetailViewController>& monthDetailViewController() const {
    return monthDetailViewController_;
  }
  const std::shared_ptr<ui::View>& monthContainerView() const { return monthContainerView_; }

 private:
  // Sets the frames from landscape_ and the view's bounds; an empty landscape_ counts as portrait.
  void mt_applyFrames();

  // Plain containers that carry the arrangement; the children's views sit inside them.
  std::shared_ptr<ui::View> calendarContainerView_;
  std::shared_ptr<ui::View> dayContainerView_;
  std::shared_ptr<ui::View> monthContainerView_;
  std::shared_ptr<MTCalendarViewController> calendarViewController_;
  std::shared_ptr<MTCalendarDayDetailViewController> dayDetailViewController_;
  std::shared_ptr<MTCalendarMonthDetailViewController> monthDetailViewController_;
  // Compared with the status bar orientation on each layout pass, which is how a missed rotation
  // is noticed.
  std::optional<bool> landscape_;
};
