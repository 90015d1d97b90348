/*
 * Declares a container that relays between one presenter and whichever child screen is showing.
 * Calls from the presenter arrive through the view protocol overrides, and mt_child finds out
 * whether the current child can take them by casting it to the protocol asked for. The child is
 * held weakly, so the code here has to cope with there being none. The top bar's segmented control
 * and badge are kept apart from the child's container and do not depend on which child is in it.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/bookings/Module/MTBookingPresenterProtocol.h"
#include "Source/bookings/Module/MTBookingViewProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "Source/uikit/MTBadgeView.h"
#include "platform/ui/SegmentedControl.h"

// The tablet bookings screen: a Calendar / Pending switch with the pending count on a red badge,
// over one child screen (the month calendar or the pending requests), both driven by the same
// presenter. What the presenter tells the screen goes on to the child that handles it.
class MTBookingViewController : public MTModuleViewController<MTBookingPresenterProtocol>,
                                public MTBookingViewProtocol {
 public:
  static constexpr const char* kStoryboard = "MTBooking";
  static constexpr const char* kInitialScene = "sb_booking";
  static constexpr const char* kContainerScene = "sb_bookingContainer";
  static constexpr const char* kPendingScene = "sb_bookingPending";
  static constexpr const char* kCalendarScene = "sb_bookingCalendar";
  static constexpr const char* kPendingSegue = "seg_pending";
  static constexpr const char* kCalendarSegue = "seg_calendar";
  static constexpr double kTopHeight = 60;

  // The storyboard's scenes and segues.
  static void registerStoryboard();

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;
  bool prefersFloatingActionViewHidden() const override { return false; }
  // The optional is filled on each call, so a caller gets a list of one option here and never the
  // empty optional.
  std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const override {
    return std::vector<std::string>{"but_booking"};
  }
  bool dismissModalView() override;
  void willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;
  void prepareForSegue(ui::StoryboardSegue& segue, const std::shared_ptr<void>& sender) override;

  // MTBookingViewProtocol
  void showProgress() override;
  void hideProgress() override;
  void updateViewWithBookingRepresentations(const std::vector<MTBookingDayRepresentation>& days) override;
  void updatePendingBookings() override;
  void updatePendingBookingAtIndex(std::size_t index) override;
  bool showsPendingList() const override;
  void deletePendingBookingAtIndex(std::size_t index) override;
  void showPending() override;
  void showCalendar() override;
  void showPendingNumber(std::uint64_t count) override;
  void showError(const MTAbstractError& error) override;
  void showCompleteDescriptionForPendingBooking(const MTPendingBookingDO& booking) override;

  void segmentedControlValueChanged();
  void switchToChild(const std::shared_ptr<ui::ViewController>& child);
  // Null before a child has been set and again once the child has been destroyed. The returned
  // pointer keeps the child alive for as long as the caller holds it.
  std::shared_ptr<ui::ViewController> currentViewController() const { return current_.lock(); }
  const std::shared_ptr<ui::SegmentedControl>& segmentedControl() const { return segmentedControl_; }
  const std::shared_ptr<MTBadgeView>& pendingBadgeView() const { return pendingBadgeView_; }

 private:
  void mt_performChildViewControllerSegueWithIdentifier(const char* identifier);
  // Gives the current child as the protocol asked for, or null if there is no child or it does not
  // implement that protocol. A child that implements only one of two protocols gives null for the
  // other, so test the result before calling through it.
  template <class Protocol>
  std::shared_ptr<Protocol> mt_child() const {
    return std::dynamic_pointer_cast<Protocol>(currentViewController());
  }

  std::shared_ptr<ui::View> topView_;
  std::shared_ptr<ui::SegmentedControl> segmentedControl_;
  std::shared_ptr<ui::View> lineSeparatorView_;
  std::shared_ptr<ui::View> badgeHolder_;
  std::shared_ptr<MTBadgeView> pendingBadgeView_;
  std::shared_ptr<ui::View> container_;
  // Weak, so this field does not keep the child alive: some other owner must hold it while it is
  // on screen.
  std::weak_ptr<ui::ViewController> current_;
};
