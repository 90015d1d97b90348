/*
 * Coordinates a month grid, a day header and a month list. A month change in the grid empties grid
 * and list and asks the presenter for bookings, which arrive through
 * updateViewWithBookingRepresentations(). Picking a date in the grid scrolls the list, and
 * scrolling the list selects a day in the grid. The arrangement hangs on landscape_:
 * applyLayoutForInterfaceOrientation() sets it and mt_applyFrames() derives the frames from it.
 * The children are created in viewDidLoad(), so the other methods need the view to be loaded.
 */
#include "Source/bookings/Tablet/MTBookingCalendarViewController.h"

#include <algorithm>

#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/View.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

void MTCalendarDayDetailViewController::loadView() {
  ui::ViewController::loadView();
  detailView_ = MTCalendarDayDetailView::create();
  // The same object is kept in detailView_ with its own type, so callers reach the labels without
  // a cast.
  setView(detailView_);
}

void MTBookingCalendarViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  auto root = view();
  // These frames are only starting values: the day and month areas have no width until
  // mt_applyFrames() runs.
  calendarContainerView_ = std::make_shared<ui::View>(ui::Rect{0, 0, kGridWidth, kGridHeight});
  dayContainerView_ = std::make_shared<ui::View>(ui::Rect{kGridWidth, 0, 0, kGridHeight});
  monthContainerView_ = std::make_shared<ui::View>(ui::Rect{0, kGridHeight, 0, 0});
  for (const auto& area : {calendarContainerView_, dayContainerView_, monthContainerView_}) root->addSubview(area);

  auto self = sharedAs<MTBookingCalendarViewController>();
  calendarViewController_ = MTCalendarViewController::calendar();
  calendarViewController_->setDelegate(self);
  // Containment order: add the child, insert its view, then tell it that the move is done. The
  // other two children follow the same steps.
  addChildViewController(calendarViewController_);
  calendarContainerView_->addSubview(calendarViewController_->view());
  calendarViewController_->didMoveToParentViewController(self);

  dayDetailViewController_ = std::make_shared<MTCalendarDayDetailViewController>();
  addChildViewController(dayDetailViewController_);
  dayContainerView_->addSubview(dayDetailViewController_->view());
  dayDetailViewController_->view()->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  dayDetailViewController_->didMoveToParentViewController(self);

  monthContainerView_->setBackgroundColor(C::MTBackgroundGrayColor());
  monthDetailViewController_ = std::make_shared<MTCalendarMonthDetailViewController>();
  monthDetailViewController_->setDelegate(self);
  addChildViewController(monthDetailViewController_);
  monthContainerView_->addSubview(monthDetailViewController_->view());
  monthDetailViewController_->view()->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  monthDetailViewController_->didMoveToParentViewController(self);
  root->setBackgroundColor(C::MTBackgroundGrayColor());
}

void MTBookingCalendarViewController::viewDidAppear(bool animated) {
  MTModuleViewController::viewDidAppear(animated);
  applyLayoutForInterfaceOrientation(ui::Application::shared().statusBarOrientation(), 0, false);
}

// Applies the whole arrangement when none was applied yet or the orientation changed; otherwise it
// only refits the frames to the current bounds.
void MTBookingCalendarViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const auto orientation = ui::Application::shared().statusBarOrientation();
  const bool landscape = orientation == ui::InterfaceOrientation::LandscapeLeft ||
                         orientation == ui::InterfaceOrientation::LandscapeRight;
  if (!landscape_ && orientation != ui::InterfaceOrientation::Unknown) {
    applyLayoutForInterfaceOrientation(orientation, 0, false);
    return;
  }
  if (!landscape_) {
    // The orientation is Unknown here, so landscape is false and the portrait frames serve until a
    // real one arrives.
    landscape_ = landscape;
  } else if (*landscape_ != landscape && orientation != ui::InterfaceOrientation::Unknown) {
    // A rotation that was not passed down to this child still reaches it with the next layout.
    applyLayoutForInterfaceOrientation(orientation, 0, false);
    return;
  }
  mt_applyFrames();
}

// The grid keeps its fixed size and the other two areas take the rest; max() keeps a size from
// going negative when the bounds are smaller than the grid.
void MTBookingCalendarViewController::mt_applyFrames() {
  const auto bounds = view()->bounds();
  calendarContainerView_->setFrame({0, 0, kGridWidth, kGridHeight});
  if (landscape_.value_or(false)) {
    // At 1024 by 768 the day area is 360 by 372 under the grid and the month area 664 by 768 to
    // the right.
    dayContainerView_->setFrame({0, kGridHeight, kGridWidth, std::max(0.0, bounds.height() - kGridHeight)});
    monthContainerView_->setFrame({kGridWidth, 0, std::max(0.0, bounds.width() - kGridWidth), bounds.height()});
  } else {
    // At 768 by 1024 the day area is 408 by 396 beside the grid and the month area 768 by 628
    // below both.
    dayContainerView_->setFrame({kGridWidth, 0, std::max(0.0, bounds.width() - kGridWidth), kGridHeight});
    monthContainerView_->setFrame({0, kGridHeight, bounds.width(), std::max(0.0, bounds.height() - kGridHeight)});
  }
  dayDetailViewController_->view()->setFrame(dayContainerView_->bounds());
  monthDetailViewController_->view()->setFrame(monthContainerView_->bounds());
}

void MTBookingCalendarViewController::willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                                      double duration) {
  MTModuleViewController::willRotateToInterfaceOrientation(orientation, duration);
  applyLayoutForInterfaceOrientation(orientation, duration, true);
}

// Records the orientation, animates the frames and the header's mode, then finishes the header and
// shows the month list. With showTransitionState the list is hidden first and the completion
// brings it back.
void MTBookingCalendarViewController::applyLayoutForInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                                         double duration, bool showTransitionState) {
  bool landscape = false;
  switch (orientation) {
    case ui::InterfaceOrientation::LandscapeLeft:
    case ui::InterfaceOrientation::LandscapeRight: landscape = true; break;
    case ui::InterfaceOrientation::Portrait:
    case ui::InterfaceOrientation::PortraitUpsideDown: landscape = false; break;
    default: return;
  }
  auto detail = dayDetailViewController_->detailView();
  if (showTransitionState) {
    monthContainerView_->setHidden(true);
    detail->setTransitionLayout();
  }
  // Set before animating, because mt_applyFrames() reads it inside the block.
  landscape_ = landscape;
  // The blocks hold a weak pointer so that a running animation does not keep the controller alive;
  // each one stops if it is gone.
  std::weak_ptr<MTBookingCalendarViewController> weak = sharedAs<MTBookingCalendarViewController>();
  ui::View::animate(
      duration, 0, ui::AnimationOption::CurveEaseInOut,
      [weak, landscape] {
        auto self = weak.lock();
        if (!self) return;
        self->mt_applyFrames();
        auto view = self->dayDetailViewController_->detailView();
        if (landscape) view->setLandscapeMode(); else view->setPortraitMode();
      },
      [weak, landscape](bool) {
        auto self = weak.lock();
        if (!self) return;
        auto view = self->dayDetailViewController_->detailView();
        if (landscape) view->didSetLandscapeMode(); else view->didSetPortraitMode();
        // The finished flag is ignored, so the list is shown again even after an interrupted
        // animation.
        self->monthContainerView_->setHidden(false);
      });
}

void MTBookingCalendarViewController::updateViewWithBookingRepresentations(
    const std::vector<MTBookingDayRepresentation>& days) {
  // The list first: the grid's automatic selection then scrolls the list that holds the month.
  monthDetailViewController_->updateCalendarWithBookingRepresentations(days);
  calendarViewController_->updateCalendarWithBookingRepresentations(days);
}

void MTBookingCalendarViewController::showProgress() { KXProgressHUD::show(); }
void MTBookingCalendarViewController::hideProgress() { KXProgressHUD::dismiss(); }

// Both views are emptied before the request, so the previous month's bookings are not shown under
// the new month while the answer is pending.
void MTBookingCalendarViewController::calendarViewControllerDidChangeMonth(MTCalendarViewController&,
                                                                           foundation::Date month) {
  // On the main thread: the request is asynchronous anyway, and the presenter is main-thread only.
  monthDetailViewController_->updateCalendarWithBookingRepresentations(std::nullopt);
  calendarViewController_->updateCalendarWithBookingRepresentations(std::nullopt);
  if (auto presenter = this->presenter()) {
    presenter->eventUpdateCalendarViewWithBookingsStartingAt(month, KolvaneCalendarDataSource::lastDayOfMonthForDate(month));
  }
}

void MTBookingCalendarViewController::calendarViewControllerDidSelectDate(MTCalendarViewController&,
                                                                          ui::IndexPath path, bool animated) {
  // Section and item are handed on unchanged, so grid and list must number the days alike.
  monthDetailViewController_->scrollToIndexPath(ui::IndexPath{path.section, path.item()}, animated);
}

void MTBookingCalendarViewController::calendarViewControllerDidSelectWeekDay(MTCalendarViewController&,
                                                                             const std::string& weekDay,
                                                                             const std::string& subtitle) {
  dayDetailViewController_->setTitleString(weekDay);
  dayDetailViewController_->setSubtitleString(subtitle);
}

void MTBookingCalendarViewController::calendarMonthDetailViewControllerDidScrollToIndexPath(
    MTCalendarMonthDetailViewController&, ui::IndexPath path) {
  // A list section serves as the grid's day index. A negative one is raised to 0, since -1 as
  // size_t would be a huge index.
  calendarViewController_->selectDay(static_cast<std::size_t>(std::max(0, path.section)));
}
