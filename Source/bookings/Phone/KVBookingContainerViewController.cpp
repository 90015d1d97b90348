#include "Source/bookings/Phone/KVBookingContainerViewController.h"

#include <cmath>

#include "Source/bookings/Phone/KVBookingCalendarViewController.h"
#include "Source/bookings/Phone/KVBookingInboxViewController.h"
#include "Source/bookings/Tablet/MTBookingStyle.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/module/KVContainerSwitchSegue.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"

using C = UIColorMerchant;
namespace A = ui::Autoresizing;

void KVBookingContainerViewController::registerStoryboard() {
  using ui::Storyboard;
  Storyboard::registerScene(
      kStoryboard, kInitialScene,
      [] {
        auto container = std::make_shared<KVBookingContainerViewController>();
        // The container performs the storyboard's segues, so it belongs to the storyboard too.
        container->setStoryboard(Storyboard::named(kStoryboard), kInitialScene);
        return container;
      },
      true);
  Storyboard::registerScene(kStoryboard, kInboxScene, [] { return std::make_shared<KVBookingInboxViewController>(); });
  Storyboard::registerScene(kStoryboard, kCalendarScene,
                            [] { return std::make_shared<KVBookingCalendarViewController>(); });
  Storyboard::registerSegue(kStoryboard, kInitialScene, kInboxSegue, KVContainerSwitchSegue::segueTo(kInboxScene));
  Storyboard::registerSegue(kStoryboard, kInitialScene, kCalendarSegue, KVContainerSwitchSegue::segueTo(kCalendarScene));
}

void KVBookingContainerViewController::loadView() {
  KVViewController::loadView();
  auto root = view();
  root->setBackgroundColor(C::MTBackgroundGrayColor());
  const double width = root->bounds().width();
  auto bar = std::make_shared<ui::View>(ui::Rect{0, 0, width, kBarHeight});
  bar->setBackgroundColor(ui::Color::white());
  bar->setAutoresizingMask(A::FlexibleWidth);
  auto makeTab = [&](double x, const char* identifier) {
    auto button = ui::Button::create(ui::ButtonType::Custom, {x, 0, std::round(width / 2), kBarHeight});
    button->setTitleColor(C::MTDarkGrayColor());
    button->setTitleColor(C::MTGreenColor(), ui::ControlState::Selected);
    button->titleLabel()->setFont(MTBookingStyle::light(14));
    button->setAccessibilityIdentifier(identifier);
    button->setAutoresizingMask(A::FlexibleWidth | (x > 0 ? A::FlexibleLeftMargin : A::FlexibleRightMargin));
    bar->addSubview(button);
    return button;
  };
  inboxButton_ = makeTab(0, "bookings_tab_pending");
  calendarButton_ = makeTab(std::round(width / 2), "bookings_tab_calendar");
  selectionView_ = std::make_shared<ui::View>(ui::Rect{0, kBarHeight - 3, std::round(width / 2), 3});
  selectionView_->setBackgroundColor(C::MTGreenColor());
  bar->addSubview(selectionView_);
  auto line = std::make_shared<ui::View>(ui::Rect{0, kBarHeight - 0.5, width, 0.5});
  line->setBackgroundColor(C::MTLightGrayColor());
  line->setAutoresizingMask(A::FlexibleWidth);
  bar->addSubview(line);
  root->addSubview(bar);
  auto area = std::make_shared<ui::View>(
      ui::Rect{0, kBarHeight, width, std::max(0.0, root->bounds().height() - kBarHeight)});
  area->setAutoresizingMask(A::FlexibleWidth | A::FlexibleHeight);
  area->setClipsToBounds(true);
  root->addSubview(area);
  setContainer(area);
  auto self = sharedAs<KVBookingContainerViewController>();
  inboxButton_->addTarget(self, &KVBookingContainerViewController::inboxTapped, ui::ControlEvent::TouchUpInside);
  calendarButton_->addTarget(self, &KVBookingContainerViewController::calendarTapped, ui::ControlEvent::TouchUpInside);
}

void KVBookingContainerViewController::viewDidLoad() {
  setDefaultSegueIdentifier(std::nullopt);
  KVContainerViewController::viewDidLoad();
  KVPushRegistrationManagerProtocol::shared().registerForRemoteNotifications();
  setTitle(KVLocalizedString("bookings_title_reservations"));
  inboxButton_->setTitle(KVLocalizedString("bookings_button_pending"));
  calendarButton_->setTitle(KVLocalizedString("bookings_button_calendar"));
  if (presentingViewController() || (navigationController() && navigationController()->presentingViewController())) {
    addDismissBarButton();
  }
  if (defaultViewController_ == kCalendar) {
    calendarAction(false);
  } else {
    inboxAction(false);
  }
}

void KVBookingContainerViewController::viewDidAppear(bool animated) {
  KVContainerViewController::viewDidAppear(animated);
  if (!navigationItem()->leftBarButtonItem() && navigationController() &&
      navigationController()->presentingViewController()) {
    addDismissBarButton();
  }
  moveSelectionToButton(defaultViewController_ == kCalendar ? calendarButton_ : inboxButton_);
}

void KVBookingContainerViewController::viewDidLayoutSubviews() {
  KVContainerViewController::viewDidLayoutSubviews();
  // The child fills the area below the tabs, also after the bars settled.
  auto current = currentViewController();
  auto area = container();
  if (current && area && current->isViewLoaded() && !(current->view()->frame() == area->bounds())) {
    current->view()->setFrame(area->bounds());
  }
}

void KVBookingContainerViewController::moveSelectionToButton(const std::shared_ptr<ui::Button>& button) {
  std::weak_ptr<ui::View> weakSelection = selectionView_;
  const double x = button->frame().minX();
  ui::View::animate(0.5, 0, 0, [weakSelection, x] {
    if (auto selection = weakSelection.lock()) {
      ui::Rect frame = selection->frame();
      frame.origin.x = x;
      selection->setFrame(frame);
    }
  });
}

void KVBookingContainerViewController::inboxAction(bool fromTap) { mt_switchTo(false, fromTap); }

void KVBookingContainerViewController::calendarAction(bool fromTap) { mt_switchTo(true, fromTap); }

void KVBookingContainerViewController::mt_switchTo(bool calendar, bool fromTap) {
  if (fromTap) Tracking::GASendEventWithCategory("BOOKINGS", calendar ? "CALENDAR_TAB_CLICK" : "PENDING_TAB_CLICK");
  auto current = childViewControllers().empty() ? nullptr : childViewControllers().back();
  auto currentCalendar = std::dynamic_pointer_cast<KVBookingCalendarViewController>(current);
  auto currentInbox = std::dynamic_pointer_cast<KVBookingInboxViewController>(current);
  if ((calendar && currentCalendar) || (!calendar && currentInbox)) return;
  if (currentCalendar) savedDate_ = currentCalendar->lastDate();
  if (currentInbox) savedOffset_ = currentInbox->lastOffset();
  const auto& target = calendar ? calendarButton_ : inboxButton_;
  const auto& other = calendar ? inboxButton_ : calendarButton_;
  target->setSelected(true);
  target->titleLabel()->setFont(MTBookingStyle::regular(14));
  other->setSelected(false);
  other->titleLabel()->setFont(MTBookingStyle::light(14));
  performSegue(calendar ? kCalendarSegue : kInboxSegue, sharedAs<KVBookingContainerViewController>());
  if (fromTap) moveSelectionToButton(target);
}

void KVBookingContainerViewController::prepareForSegue(ui::StoryboardSegue& segue, const std::shared_ptr<void>& sender) {
  KVContainerViewController::prepareForSegue(segue, sender);
  if (auto inbox = std::dynamic_pointer_cast<KVBookingInboxViewController>(segue.destinationViewController())) {
    inbox->setRestoreOffset(savedOffset_);
  }
  if (auto calendar = std::dynamic_pointer_cast<KVBookingCalendarViewController>(segue.destinationViewController())) {
    calendar->setRestoreDate(savedDate_);
  }
}
