/*
 * Slides a menu pane and a detail pane by changing one number: masterWidth_ is set first, then
 * mt_layoutContainers turns it and detailWidth_ into the frames of both containers. The menu
 * button, Escape and closeMenuAnimated go through mt_toggleMenuAnimated, while the edge swipe sets
 * the width itself and runs its own spring. Screens take another path: presentViewController
 * stores the screen as the second entry of viewControllers_ and passes it to the detail container,
 * and viewWillAppear presents that entry again. The containers exist only once viewDidLoad has run
 * mt_setup, so code that may run earlier checks for them or loads the view first.
 */
#include "Source/shell/router/MTSplitViewController.h"

#include <cairo.h>

#include <cmath>

#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/module/MTDetailViewNavigationController.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/shell/router/MTSplitDetailContainerViewController.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/PopUpCover.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

void MTSplitViewController::loadView() {
  auto view = std::make_shared<ui::View>(ui::Rect());
  view->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  view->setTranslatesAutoresizingMaskIntoConstraints(true);
  view->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  setView(view);
}

void MTSplitViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  mt_setup();
}

// The order matters: the detail container controller has to exist before the bar buttons are set,
// because mt_setupRightBarButtonItems uses its navigation item without a null check. The layout
// comes last, when both containers are in place.
void MTSplitViewController::mt_setup() {
  auto root = view();
  auto self = sharedAs<MTSplitViewController>();
  masterViewContainer_ = std::make_shared<ui::View>(ui::Rect());
  masterViewContainer_->setClipsToBounds(true);
  masterViewContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
  masterViewContainer_->setBackgroundColor(ui::Color::lightGray());
  root->addSubview(masterViewContainer_);
  // The menu is put into the drawer only here, so setViewControllers has to run before the view
  // loads. A null first entry, which presentViewController stores when the list was empty, leaves
  // the drawer without content.
  if (!viewControllers_.empty() && viewControllers_.front()) {
    mt_addChildViewController(ui::NavigationController::withRoot(viewControllers_.front()), masterViewContainer_);
  }
  detailViewContainer_ = std::make_shared<ui::View>(ui::Rect());
  detailViewContainer_->setClipsToBounds(true);
  detailViewContainer_->setTranslatesAutoresizingMaskIntoConstraints(false);
  detailViewContainer_->setBackgroundColor(ui::Color::darkGray());
  root->addSubview(detailViewContainer_);
  detailContainerViewController_ = MTSplitDetailContainerViewController::create();
  detailViewNavigationController_ = MTDetailViewNavigationController::withRoot(detailContainerViewController_);
  mt_addChildViewController(detailViewNavigationController_, detailViewContainer_);
  edgePan_ = std::make_shared<ui::ScreenEdgePanGestureRecognizer>();
  edgePan_->edges = ui::RectEdge::Left;
  // The recognizer is a member and keeps its action, so a strong capture of self would form a
  // cycle and keep this controller alive.
  std::weak_ptr<MTSplitViewController> weak = self;
  edgePan_->addAction([weak](ui::GestureRecognizer& g) {
    if (auto s = weak.lock()) s->handleGesture(g);
  });
  edgePan_->setDelegate(self);
  detailViewContainer_->addGestureRecognizer(edgePan_);
  // The open drawer is a pop-up over the detail: what lies beneath it (a banner) waits.
  PopUpCover::add(masterViewContainer_, [weak] {
    auto s = weak.lock();
    return s && s->isMenuOpen();
  });
  if (traitIdiomIsPad()) setEnableMenuBarButtonItem(KVConfigurationManager::sharedMananger().isUserInAdminMode());
  mt_setupRightBarButtonItems();
  mt_layoutContainers();
}

bool MTSplitViewController::traitIdiomIsPad() { return ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad; }

// During mt_setup the container still has an empty frame, so the child starts empty too; the
// flexible mask is what lets it grow with the container later.
void MTSplitViewController::mt_addChildViewController(const std::shared_ptr<ui::ViewController>& child,
                                                      const std::shared_ptr<ui::View>& container) {
  addChildViewController(child);
  child->view()->setFrame(container->bounds());
  child->view()->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  container->addSubview(child->view());
  child->didMoveToParentViewController(sharedAs<ui::ViewController>());
}

// The detail is shifted, not narrowed. With a detail width of 1024 and the drawer at 220, it spans
// x = 220 to 1244, so its right-hand 220 points lie outside the root. Frames are derived from the
// stored widths alone, so repeated calls give the same result, and a call before mt_setup does
// nothing.
void MTSplitViewController::mt_layoutContainers() {
  if (!masterViewContainer_) return;
  const double h = view()->height();
  masterViewContainer_->setFrame({0, 0, masterWidth_, h});
  detailViewContainer_->setFrame({masterWidth_, 0, detailWidth_, h});
}

void MTSplitViewController::viewDidLayoutSubviews() { mt_layoutContainers(); }

void MTSplitViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // Replaces the initial 1024 with the real width; it has to come before the layout, which reads
  // it.
  detailWidth_ = view()->width();
  mt_layoutContainers();
  mt_setupFeatureViewController();
}

// Fewer than two entries means that no feature has been chosen yet. When the view appears again
// with the same screen, the container ignores the request, so nothing slides a second time.
void MTSplitViewController::mt_setupFeatureViewController() {
  if (viewControllers_.size() < 2 || !detailContainerViewController_) return;
  detailContainerViewController_->presentViewController(viewControllers_[1], true);
}

void MTSplitViewController::viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) {
  ui::ViewController::viewWillTransitionToSize(size, coordinator);
  // The new width is taken from the argument, since the view itself may not have been resized yet.
  // The height is read from the view, and viewDidLayoutSubviews lays out again after the change.
  detailWidth_ = size.width;
  mt_layoutContainers();
}

void MTSplitViewController::presentViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                  bool animated, std::function<void()> completion) {
  presentViewController(viewController, MTTransitionDirectionNone, animated, std::move(completion));
}

void MTSplitViewController::presentViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                  MTTransitionDirection direction, bool animated,
                                                  std::function<void()> completion) {
  // The menu is read before the list is overwritten. The list then has exactly two entries, menu
  // and screen, whatever it held before, and it is filled before view() below can trigger
  // mt_setup, which reads the menu from it.
  std::shared_ptr<ui::ViewController> menu = viewControllers_.empty() ? nullptr : viewControllers_.front();
  viewControllers_ = {menu, viewController};
  if (!detailContainerViewController_) view();  // builds the detail side
  detailContainerViewController_->presentViewController(viewController, direction, animated, std::move(completion));
}

// A closed drawer takes the same route with duration 0, so the completion has one path in both
// cases.
void MTSplitViewController::closeMenuAnimated(bool, std::function<void()> completion) {
  mt_toggleMenuAnimated(masterWidth_ > 1 ? kAnimationDuration : 0, 0, std::move(completion));
}

bool MTSplitViewController::escapePressed() {
  // The open menu goes first, as a pop-up over the screen beside it; a focus in it goes back to
  // the button that opened it.
  if (isMenuOpen()) {
    auto& keys = ui::Application::shared().keyFocus();
    // Read before the drawer closes, so that the test below judges the focus as it was when the
    // key was pressed.
    auto focused = keys.focusedView();
    closeMenuAnimated(true);
    auto button = menuItem_ ? menuItem_->customView() : nullptr;
    // A focus in the detail stays where it is, and so does one in the drawer when the current menu
    // item has no custom view to receive it.
    if (focused && button && focused->isDescendantOf(masterViewContainer_.get())) keys.focus(button);
    return true;
  }
  return ui::ViewController::escapePressed();
}

// Decides by the target width, not by what is on screen: while the drawer is still sliding shut
// masterWidth_ is already 0, so a tap then opens it again.
void MTSplitViewController::mt_toggleMasterViewController() {
  double width = 0;
  if (masterWidth_ < 1) {
    Tracking::GASendEventWithCategory("DRAWER", "OPEN", std::string("CLICK"), std::nullopt);
    width = kDrawerWidth;
  } else {
    Tracking::GASendEventWithCategory("DRAWER", "CLOSE", std::string("CLICK"), std::nullopt);
  }
  mt_toggleMenuAnimated(kAnimationDuration, width, {});
}

// wasOpen has to be read before masterWidth_ changes, because isMenuOpen answers from the new
// width at once. Opening (0 to 220) is announced before the slide starts; closing (220 to 0) is
// announced from the completion, when the slide has ended. The caller's completion is captured
// apart from the weak self, so it runs even if this controller is gone by then.
void MTSplitViewController::mt_toggleMenuAnimated(double duration, double width, std::function<void()> completion) {
  const bool wasOpen = isMenuOpen();
  masterWidth_ = width;
  mt_tellMenuOpened(wasOpen);
  std::weak_ptr<MTSplitViewController> weak = sharedAs<MTSplitViewController>();
  ui::View::animateWithSpring(
      duration, 0, kSpringDamping, 0, ui::AnimationOption::LayoutSubviews,
      [weak] {
        if (auto self = weak.lock()) self->mt_layoutContainers();
      },
      // A close reported as unfinished still ends: the caller's completion runs in every case.
      [weak, wasOpen, completion = std::move(completion)](bool) {
        if (auto self = weak.lock()) self->mt_tellMenuClosed(wasOpen);
        if (completion) completion();
      });
}

// Speaks only when the width crosses from below 1 to 1 or more: a drag through 0, 50 and 90 is
// announced once, at 50.
void MTSplitViewController::mt_tellMenuOpened(bool wasOpen) {
  if (!wasOpen && isMenuOpen()) PopUpCover::didOpen();
}

// wasOpen describes the moment before the move, isMenuOpen the moment the slide ends. Closing a
// drawer that was already closed therefore announces nothing.
void MTSplitViewController::mt_tellMenuClosed(bool wasOpen) {
  // Once it has slid away (unless it was opened again meanwhile).
  if (wasOpen && !isMenuOpen()) PopUpCover::didClose();
}

// Follows the finger without animation while the drag runs and springs to fully open or fully
// closed when it ends. The admin mode is asked for on every event, so outside it the swipe has no
// effect.
void MTSplitViewController::handleGesture(ui::GestureRecognizer& recognizer) {
  if (!KVConfigurationManager::sharedMananger().isUserInAdminMode()) return;
  auto* pan = dynamic_cast<ui::PanGestureRecognizer*>(&recognizer);
  if (!pan) return;
  const double x = pan->translationInView(recognizer.view().get()).x;
  switch (recognizer.state()) {
    case ui::GestureState::Began:
    case ui::GestureState::Changed:
      // At x = 130 the drawer is 130 wide and the detail starts at 130. A negative x is held at 0,
      // and from 220 on the event is skipped, so the drawer keeps its last width.
      if (x < kDrawerWidth) {
        const bool wasOpen = isMenuOpen();
        masterWidth_ = std::max(0.0, x);
        mt_tellMenuOpened(wasOpen);
        mt_layoutContainers();
      }
      break;
    case ui::GestureState::Ended: {
      // masterWidth_ still holds the dragged width here. Released at x = 60, wasOpen is true and
      // the width becomes 0, so the close is announced after the spring. Released at x = 130, the
      // drawer already counted as open and nothing more is announced.
      const bool wasOpen = isMenuOpen();
      // The comparison is strict: 81 opens the drawer, 80 closes it.
      if (x > kSwipeThreshold) {
        masterWidth_ = kDrawerWidth;
        Tracking::GASendEventWithCategory("DRAWER", "OPEN", std::string("SWIPE"), std::nullopt);
      } else {
        masterWidth_ = 0;
      }
      // Needed for a drag that jumps past 220 before an earlier event could widen the drawer: only
      // now does it count as open.
      mt_tellMenuOpened(wasOpen);
      std::weak_ptr<MTSplitViewController> weak = sharedAs<MTSplitViewController>();
      ui::View::animateWithSpring(
          kAnimationDuration, 0, kSpringDamping, 0, ui::AnimationOption::LayoutSubviews,
          [weak] {
            if (auto self = weak.lock()) self->mt_layoutContainers();
          },
          [weak, wasOpen](bool) {
            if (auto self = weak.lock()) self->mt_tellMenuClosed(wasOpen);
          });
      break;
    }
    default:
      break;
  }
}

// Centres the image on a 44-point square without scaling it. Offsets are rounded to whole points:
// an image 25 wide gives 9.5 and is drawn at x = 10. One wider than 44 gets a negative offset and
// loses its edges, and a null image gives a blank square.
std::shared_ptr<ui::Image> MTSplitViewController::mt_buttonImageWithImage(const std::shared_ptr<ui::Image>& image) {
  const double scale = ui::Application::shared().screenScale();
  return ui::Image::draw({kBarButtonSize, kBarButtonSize}, false, scale, [image](cairo_t* cr) {
    if (!image) return;
    ui::GraphicsContext context(cr);
    const double x = std::round((kBarButtonSize - image->size().width) / 2);
    const double y = std::round((kBarButtonSize - image->size().height) / 2);
    context.drawImage(*image, {x, y, image->size().width, image->size().height});
  });
}

// The image name also becomes the accessibility identifier, so renaming an image changes what a
// lookup by identifier finds.
std::shared_ptr<ui::BarButtonItem> MTSplitViewController::mt_barButtonItem(
    const std::string& imageName, const std::string& label, void (MTSplitViewController::*action)(ui::Control&)) {
  auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, kBarButtonSize, kBarButtonSize});
  button->addTarget(sharedAs<MTSplitViewController>(), action, ui::ControlEvent::TouchUpInside);
  button->setBackgroundImage(mt_buttonImageWithImage(ui::Image::named(imageName)));
  if (!label.empty()) button->setAccessibilityLabel(KVLocalizedString(label));
  button->setAccessibilityIdentifier(imageName);
  return ui::BarButtonItem::withCustomView(button);
}

std::shared_ptr<ui::BarButtonItem> MTSplitViewController::helpBarButtonItem() {
  return mt_barButtonItem("ic_help_image", "dashboard_help_button", &MTSplitViewController::didTapHelpBarButtonItem);
}

std::shared_ptr<ui::BarButtonItem> MTSplitViewController::settingsBarButtonItem() {
  return mt_barButtonItem("profile_placeholder", "settings_settings_account", &MTSplitViewController::didTapSettingsBarButtonItem);
}

// Built by hand because mt_toggleMasterViewController takes no control and so does not fit the
// action type of mt_barButtonItem. The capture is weak because menuItem_ keeps this button alive
// from within the controller.
std::shared_ptr<ui::BarButtonItem> MTSplitViewController::menuBarButtonItem() {
  auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, kBarButtonSize, kBarButtonSize});
  std::weak_ptr<MTSplitViewController> weak = sharedAs<MTSplitViewController>();
  button->addTarget(this, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->mt_toggleMasterViewController();
  }, ui::ControlEvent::TouchUpInside);
  button->setBackgroundImage(mt_buttonImageWithImage(ui::Image::named("ic_gburger")));
  button->setAccessibilityIdentifier("ic_gburger");
  button->setAccessibilityLabel(KVLocalizedString("accessibility_menu"));
  return ui::BarButtonItem::withCustomView(button);
}

// Each call makes a new item, and menuItem_ has to follow it, since escapePressed returns the
// focus to that item's button. Before mt_setup the item is stored but not put in the bar; on the
// tablet mt_setup then calls this again with the admin mode, which replaces the earlier choice.
void MTSplitViewController::setEnableMenuBarButtonItem(bool enable) {
  std::shared_ptr<ui::BarButtonItem> item;
  if (enable) {
    item = menuBarButtonItem();
  } else {
    // A blank item keeps the menu button's place.
    auto blank = ui::Image::draw({30, 44}, false, ui::Application::shared().screenScale(), [](cairo_t*) {});
    item = ui::BarButtonItem::withImage(blank, ui::BarButtonItemStyle::Plain, {});
  }
  menuItem_ = item;
  if (detailContainerViewController_) {
    detailContainerViewController_->navigationItem()->setLeftBarButtonItems(
        {ui::BarButtonItem::fixedSpace(-10), item, ui::BarButtonItem::fixedSpace(58)}, true);
  }
  enableMenuBarButtonItem_ = enable;
}

void MTSplitViewController::mt_setupRightBarButtonItems() {
  detailContainerViewController_->navigationItem()->setRightBarButtonItems(
      {ui::BarButtonItem::fixedSpace(-10), helpBarButtonItem(), settingsBarButtonItem()});
}

// Only posts the notification; the drawer and the screens are not changed here.
void MTSplitViewController::logout() { MTNotificationManager::postUserDidSignOutNotification(); }

// The tapped button is passed on as the view the popover points at. Once the router is gone, the
// tap does nothing.
void MTSplitViewController::didTapHelpBarButtonItem(ui::Control& sender) {
  if (auto router = router_.lock()) router->presentSupportViewControllerPopoverPointingAtCustomView(sender.sharedAs<ui::View>());
}

void MTSplitViewController::didTapSettingsBarButtonItem(ui::Control& sender) {
  if (auto router = router_.lock()) {
    router->presentAccountSettingsViewControllerPopoverPointingAtCustomView(sender.sharedAs<ui::View>());
  }
}
