/*
 * Hosts the calendar and the pending list as alternating children under a bar with two segments
 * and a badge. Choosing a segment only informs the presenter; showPending and showCalendar do the
 * switching, through a storyboard segue whose performer calls switchToChild. prepareForSegue gives
 * the new child the container's own module presenter. Updates made on the container are passed to
 * the current child if it implements the matching protocol. registerStoryboard has to run before
 * these scenes and segues can be used.
 */
#include "Source/bookings/Tablet/MTBookingViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/bookings/Tablet/MTBookingCalendarViewController.h"
#include "Source/bookings/Tablet/MTBookingPendingDescriptionViewController.h"
#include "Source/bookings/Tablet/MTBookingPendingViewController.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/Storyboard.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

namespace {

constexpr double kSegmentWidth = 320;
constexpr double kSegmentHeight = 29;

// Describes a segue that replaces the container's child instead of presenting a screen. The
// performer captures nothing and finds the container through the segue's source; if that is of
// another class, nothing is switched.
ui::Storyboard::Segue childSegue(const char* destinationScene) {
  ui::Storyboard::Segue segue;
  segue.destinationScene = destinationScene;
  segue.kind = ui::SegueKind::Custom;
  segue.performer = [](ui::StoryboardSegue& performed) {
    if (auto container = std::dynamic_pointer_cast<MTBookingViewController>(performed.sourceViewController())) {
      container->switchToChild(performed.destinationViewController());
    }
  };
  return segue;
}

}  // namespace

void MTBookingViewController::registerStoryboard() {
  using ui::Storyboard;
  Storyboard::registerScene(
      kStoryboard, kInitialScene,
      [] {
        auto container = std::make_shared<MTBookingViewController>();
        // The container performs the storyboard's segues, so it belongs to the storyboard too.
        container->setStoryboard(Storyboard::named(kStoryboard), kContainerScene);
        return KVOrientedNavigationController::withRoot(container);
      },
      true);
  Storyboard::registerScene(kStoryboard, kContainerScene, [] { return std::make_shared<MTBookingViewController>(); });
  Storyboard::registerScene(kStoryboard, kPendingScene, [] { return std::make_shared<MTBookingPendingViewController>(); });
  Storyboard::registerScene(kStoryboard, kCalendarScene,
                            [] { return std::make_shared<MTBookingCalendarViewController>(); });
  // Both segues are registered under kContainerScene. That is why the initial scene's factory
  // gives its container this identifier and not kInitialScene.
  Storyboard::registerSegue(kStoryboard, kContainerScene, kPendingSegue, childSegue(kPendingScene));
  Storyboard::registerSegue(kStoryboard, kContainerScene, kCalendarSegue, childSegue(kCalendarScene));
}

void MTBookingViewController::loadView() {
  MTModuleViewController::loadView();
  auto root = view();
  const double width = root->bounds().width();
  topView_ = std::make_shared<ui::View>(ui::Rect{0, 0, width, kTopHeight});
  topView_->setAutoresizingMask(A::FlexibleWidth);
  // Rounding keeps the control on whole points: a width of 1024 gives x = 352, and 1025 gives
  // 352.5, rounded to 353.
  segmentedControl_ = std::make_shared<ui::SegmentedControl>(
      ui::Rect{std::round((width - kSegmentWidth) / 2), std::round((kTopHeight - kSegmentHeight) / 2), kSegmentWidth,
               kSegmentHeight});
  // Both segments must exist before localize() can title them, so they start with empty text.
  segmentedControl_->insertSegment("", 0);
  segmentedControl_->insertSegment("", 1);
  segmentedControl_->setAccessibilityIdentifier("bookings_segments");
  segmentedControl_->setAutoresizingMask(A::FlexibleLeftMargin | A::FlexibleRightMargin);
  topView_->addSubview(segmentedControl_);
  // The badge centres itself on its holder's top right corner: the pending segment's.
  badgeHolder_ = std::make_shared<ui::View>(ui::Rect{0, 0, 40, 40});
  // The holder lies over a corner of the segmented control, so it lets touches through; otherwise
  // it would take taps meant for the pending segment.
  badgeHolder_->setUserInteractionEnabled(false);
  pendingBadgeView_ = std::make_shared<MTBadgeView>();
  pendingBadgeView_->setHidesWhenZero(true);
  pendingBadgeView_->setMargin(0);
  badgeHolder_->addSubview(pendingBadgeView_);
  topView_->addSubview(badgeHolder_);
  root->addSubview(topView_);
  const double px = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  lineSeparatorView_ = std::make_shared<ui::View>(ui::Rect{0, kTopHeight, width, px});
  lineSeparatorView_->setAutoresizingMask(A::FlexibleWidth);
  root->addSubview(lineSeparatorView_);
  container_ = std::make_shared<ui::View>(
      ui::Rect{0, kTopHeight + px, width, std::max(0.0, root->bounds().height() - kTopHeight - px)});
  container_->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  container_->setClipsToBounds(true);
  root->addSubview(container_);
  // The control belongs to this controller's view, so a strong capture would form a cycle and keep
  // both alive. sharedAs also needs the controller to be owned by a shared_ptr already, which
  // rules out loading the view from a constructor.
  std::weak_ptr<MTBookingViewController> weak = sharedAs<MTBookingViewController>();
  segmentedControl_->addTarget(
      this,
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->segmentedControlValueChanged();
      },
      ui::ControlEvent::ValueChanged);
}

void MTBookingViewController::viewWillAppear(bool animated) {
  MTModuleViewController::viewWillAppear(animated);
  // Runs on each appearance, not just the first, so the presenter is also told when the user comes
  // back to this screen.
  if (auto presenter = this->presenter()) presenter->eventUpdateView();
}

void MTBookingViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const auto bounds = view()->bounds();
  const double px = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  // Same formula as in loadView; change both together. The lower bound of zero prevents a negative
  // height when the view is shorter than the bar.
  container_->setFrame({0, kTopHeight + px, bounds.width(), std::max(0.0, bounds.height() - kTopHeight - px)});
  if (auto child = currentViewController(); child && child->isViewLoaded()) child->view()->setFrame(container_->bounds());
  // The badge sits on the pending segment's top right corner.
  const auto segment = segmentedControl_->frame();
  // Works because pending is the last segment, so its right edge is the control's. With the
  // control at x = 352 and 320 wide, maxX is 672 and the holder spans 632 to 672.
  badgeHolder_->setFrame({segment.maxX() - 40, segment.y() + 2, 40, 40});
  // The holder moves but stays 40 by 40, so the badge is asked for a new layout explicitly.
  pendingBadgeView_->setNeedsLayout();
}

void MTBookingViewController::localize() {
  MTModuleViewController::localize();
  setTitle(KVLocalizedString("bookings_title_reservations"));
  // Index 1 is pending and 0 is calendar. segmentedControlValueChanged, showPending, showCalendar
  // and the badge position rely on the same order.
  segmentedControl_->setTitle(KVLocalizedString("bookings_button_pending"), 1);
  segmentedControl_->setTitle(KVLocalizedString("bookings_button_calendar"), 0);
}

void MTBookingViewController::customize() {
  MTModuleViewController::customize();
  for (const auto& area : {view(), topView_, container_}) area->setBackgroundColor(C::MTBackgroundGrayColor());
  segmentedControl_->setBackgroundColor(C::MTBackgroundGrayColor());
  segmentedControl_->setTintColor(C::MTDarkGrayColor());
  lineSeparatorView_->setBackgroundColor(C::MTLightGrayColor());
  pendingBadgeView_->setFont(MTBookingStyle::regular(12));
  pendingBadgeView_->setBadgeColor(C::MTRedColor());
  pendingBadgeView_->setTextColor(ui::Color::white());
  pendingBadgeView_->setMinimumSize(20);
  pendingBadgeView_->setPadding(6);
}

// False means that nothing was dismissed here: there is no child, it is not an
// MTAbstractViewController, or it answered false itself.
bool MTBookingViewController::dismissModalView() {
  if (auto child = std::dynamic_pointer_cast<MTAbstractViewController>(currentViewController())) {
    return child->dismissModalView();
  }
  return false;
}

void MTBookingViewController::willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                               double duration) {
  MTModuleViewController::willRotateToInterfaceOrientation(orientation, duration);
  // The children arrange themselves for the new orientation (card fonts, calendar areas).
  if (auto child = currentViewController()) child->willRotateToInterfaceOrientation(orientation, duration);
}

// Leaves the current child in place and reports the choice. The tracking event is sent even when
// there is no presenter; an index other than 0 or 1, such as no selection, does nothing.
void MTBookingViewController::segmentedControlValueChanged() {
  auto presenter = this->presenter();
  switch (segmentedControl_->selectedSegmentIndex()) {
    case 0:
      if (presenter) presenter->eventCalendarSelected();
      Tracking::GASendEventWithCategory("BOOKINGS", "CALENDAR_TAB_CLICK");
      break;
    case 1:
      if (presenter) presenter->eventPendingSelected();
      Tracking::GASendEventWithCategory("BOOKINGS", "PENDING_TAB_CLICK");
      break;
    default:
      break;
  }
}

void MTBookingViewController::mt_performChildViewControllerSegueWithIdentifier(const char* identifier) {
  // Segues are looked up through the storyboard, so without one there is nothing to perform and
  // the current child stays.
  if (!storyboard()) return;
  performSegue(identifier, sharedAs<ui::ViewController>());
}

void MTBookingViewController::prepareForSegue(ui::StoryboardSegue& segue, const std::shared_ptr<void>& sender) {
  MTModuleViewController::prepareForSegue(segue, sender);
  auto child = std::dynamic_pointer_cast<MTAbstractViewController>(segue.destinationViewController());
  // Container and child share one presenter, so taps in the child reach the same object as the
  // segments do. Without a presenter the child is left as it was created.
  if (child && modulePresenter()) child->setPresenter(modulePresenter());
}

// Takes the old child out completely before the new one goes in, so two children never share the
// container. A null child changes nothing, and passing the current child removes it and adds it
// again.
void MTBookingViewController::switchToChild(const std::shared_ptr<ui::ViewController>& child) {
  if (!child) return;
  if (auto current = currentViewController()) {
    current->willMoveToParentViewController(nullptr);
    if (current->isViewLoaded()) current->view()->removeFromSuperview();
    current->removeFromParentViewController();
  }
  // Recorded before child->view(), which may load the view, so that a lookup of the current child
  // during loading finds the new one.
  current_ = child;
  auto childView = child->view();
  childView->setFrame(container_->bounds());
  childView->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  addChildViewController(child);
  container_->addSubview(childView);
  child->didMoveToParentViewController(sharedAs<ui::ViewController>());
}

// MARK: Passed on to the child

void MTBookingViewController::showProgress() {
  // When the child lacks the protocol the call is dropped, not queued. The same holds for the
  // other forwarding methods: a pending update that arrives while the calendar is shown has no
  // effect on a list opened later.
  if (auto child = mt_child<MTBookingAbstractViewProtocol>()) child->showProgress();
}
void MTBookingViewController::hideProgress() {
  if (auto child = mt_child<MTBookingAbstractViewProtocol>()) child->hideProgress();
}
void MTBookingViewController::updateViewWithBookingRepresentations(const std::vector<MTBookingDayRepresentation>& days) {
  if (auto child = mt_child<MTBookingCalendarViewProtocol>()) child->updateViewWithBookingRepresentations(days);
}
void MTBookingViewController::updatePendingBookings() {
  if (auto child = mt_child<MTBookingPendingViewProtocol>()) child->updatePendingBookings();
}
void MTBookingViewController::updatePendingBookingAtIndex(std::size_t index) {
  if (auto child = mt_child<MTBookingPendingViewProtocol>()) child->updatePendingBookingAtIndex(index);
}
void MTBookingViewController::deletePendingBookingAtIndex(std::size_t index) {
  if (auto child = mt_child<MTBookingPendingViewProtocol>()) child->deletePendingBookingAtIndex(index);
}

// Being the current child is not enough: its view must also be in a window. isViewLoaded comes
// before view() so that the question itself does not load the view.
bool MTBookingViewController::showsPendingList() const {
  auto child = currentViewController();
  return child && mt_child<MTBookingPendingViewProtocol>() && child->isViewLoaded() && child->view()->window();
}

void MTBookingViewController::showPending() {
  // Set here so that the bar also matches when the switch did not start with a tap. The segue runs
  // even if the pending list is already showing.
  segmentedControl_->setSelectedSegmentIndex(1);
  mt_performChildViewControllerSegueWithIdentifier(kPendingSegue);
}

void MTBookingViewController::showCalendar() {
  segmentedControl_->setSelectedSegmentIndex(0);
  mt_performChildViewControllerSegueWithIdentifier(kCalendarSegue);
}

void MTBookingViewController::showPendingNumber(std::uint64_t count) {
  // Clamped before narrowing to 32 bits: 5000000000 becomes 4294967295, whereas a bare cast would
  // wrap to 705032704.
  pendingBadgeView_->setBadgeValue(static_cast<unsigned>(std::min<std::uint64_t>(count, 0xffffffffu)));
  // The layout pass places the holder and refreshes the badge, whose width may change with its
  // number.
  view()->setNeedsLayout();
}

// Unlike progress, errors are not forwarded to the child; the base class handles them for the
// container.
void MTBookingViewController::showError(const MTAbstractError& error) { MTModuleViewController::showError(error); }

void MTBookingViewController::showCompleteDescriptionForPendingBooking(const MTPendingBookingDO& booking) {
  auto popup = MTBookingPendingDescriptionViewController::initWithBooking(booking);
  // The local pointer ends with this function, so the popup lives on only through what the
  // presentation retains.
  popup->presentAsSubviewFromViewController(sharedAs<ui::ViewController>(), true);
}
