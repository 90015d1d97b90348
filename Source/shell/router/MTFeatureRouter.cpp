/*
 * Moves the application between its login, its dashboards and its feature screens, on a tablet
 * built round a split view and a phone built round one navigation stack. The login and setup
 * presenters report back here, and their results choose what the root view controller shows next.
 * A typical feature request asks whether the application is blocked, dismisses what is in the way,
 * has a presenter prepare its view and presents it in the last callback; the router is held weakly
 * in between and looked up again. The lookups of the active screen serve both the custom modals
 * and the refresh methods.
 */
#include "Source/shell/router/MTObservation.h"
#include "Source/shell/router/MTFeatureRouter.h"

#include <mutex>

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/FeatureManager.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/KVSignOut.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/shell/module/MTAbstractViewController.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/shell/module/MTDetailViewNavigationController.h"
#include "Source/shell/router/MTFloatingActionManager.h"
#include "Source/shell/router/MTMenuViewController.h"
#include "Source/shell/router/MTRestrictedUserModeViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "Source/shell/router/MTRootViewController.h"
#include "Source/shell/router/MTSplitDetailContainerViewController.h"
#include "Source/shell/router/MTSplitViewController.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/CustomPresentationController.h"
#include "Source/uikit/MTFloatingActionView.h"
#include "Source/shell/module/MTFloatingActionViewProtocol.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// A storyboard that does not exist is logged and gives null. The callers in this router test for
// that and either fall back to another screen or present nothing.
std::shared_ptr<ui::ViewController> initialViewControllerOfStoryboard(const std::string& name) {
  auto storyboard = ui::Storyboard::named(name);
  if (!storyboard) {
    foundation::Log::warning("No storyboard named ", name);
    return nullptr;
  }
  return storyboard->instantiateInitialViewController();
}

// The class of a screen as the feature checks name it.
bool isClass(const std::shared_ptr<ui::ViewController>& vc, std::initializer_list<const char*> names) {
  // A null screen matches no name, so the result of a lookup can be passed in without a test.
  if (!vc) return false;
  // The names are compared whole with what the screen reports about itself. This needs no header
  // of the screen's class, but a subclass that reports another name does not match.
  const std::string name = vc->className();
  for (const char* candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// The screen a container shows now (its last child).
std::shared_ptr<ui::ViewController> currentChild(const std::shared_ptr<ui::ViewController>& container) {
  // The empty case is answered first because there is no last element to take from an empty list.
  if (!container || container->childViewControllers().empty()) return nullptr;
  return container->childViewControllers().back();
}

// The payment container's list, among its children (a statement may sit beside it).
std::shared_ptr<ui::ViewController> paymentListChild(const std::shared_ptr<ui::ViewController>& container) {
  if (!container) return nullptr;
  for (const auto& child : container->childViewControllers()) {
    if (isClass(child, {"MTPaymentHistoryViewController"})) return child;
  }
  return nullptr;
}

// Tolerates an empty completion, which would throw std::bad_function_call if it were called.
// Despite the name nothing here prevents a second call: each path through a caller has to see to
// it that the completion runs a single time.
void runOnce(const std::function<void()>& completion) {
  if (completion) completion();
}

}  // namespace

// --- creation

std::shared_ptr<MTFeatureRouter> MTFeatureRouter::sharedRouter() {
  // The installed instance is reused only when it is of this class. With none installed, or one of
  // another implementation, a new router is made and takes its place as the shared one.
  if (auto installed = std::dynamic_pointer_cast<MTFeatureRouter>(MTFeatureRouterProtocol::sharedInstance())) {
    return installed;
  }
  auto router = create();
  MTFeatureRouterProtocol::setShared(router);
  return router;
}

std::shared_ptr<MTFeatureRouter> MTFeatureRouter::create() {
  // Set-up is a step of its own because it uses weak_from_this() and shared_from_this(), which
  // work only once a shared pointer owns the object. In the constructor the first would be empty
  // and the second would throw.
  auto router = std::make_shared<MTFeatureRouter>();
  router->setup();
  return router;
}

MTFeatureRouter::MTFeatureRouter() = default;

MTFeatureRouter::~MTFeatureRouter() {
  // The observers hold the router weakly and so do not keep it alive; their registrations have to
  // be taken out here. The one for a held login finish exists only while a block delays that
  // finish, hence the test.
  unregisterLoginObserver();
  if (loginFinishHeld_.valid()) foundation::NotificationCenter::defaultCenter().removeObserver(loginFinishHeld_);
}

void MTFeatureRouter::setup() {
  rootViewController_ = std::make_shared<MTRootViewController>();
  presentedFeatureIndex_ = kNoFeature;
  // Remembered as the idiom the present screens were built for; rebuildForIdiom compares against
  // it to tell a real switch from a repeated call.
  interfaceIdiom_ = ui::Application::shared().idiom();
  // The UI kit's floating action button, unless one is installed already.
  if (!MTFloatingActionViewProtocol::sharedView()) MTFloatingActionView::sharedView();
  FABManager_ = MTFloatingActionManager::create(weak_from_this());
  FABManager_->setUpFloatingView();
  registerLoginObserver();
  std::weak_ptr<MTFeatureRouter> weak = std::static_pointer_cast<MTFeatureRouter>(shared_from_this());
  ui::Application::IdiomSwitch idiomSwitch;
  // Both closures are kept by the application object, so they hold the router weakly. A router
  // that is gone gives no reason to refuse the switch, and the rebuild then does nothing.
  idiomSwitch.refusal = [weak]() -> std::optional<std::string> {
    auto self = weak.lock();
    return self ? self->reasonToKeepIdiom() : std::nullopt;
  };
  idiomSwitch.rebuild = [weak] {
    if (auto self = weak.lock()) self->rebuildForIdiom();
  };
  ui::Application::shared().setIdiomSwitch(std::move(idiomSwitch));
}

// Answers with the hint to show when the switch of idiom has to wait, or with nothing when it may
// go ahead. The set-up steps are tested before the general case: a set-up is itself a presented
// screen, so the general hint would tell the user to close something that cannot be closed.
std::optional<std::string> MTFeatureRouter::reasonToKeepIdiom() const {
  // The set-up after a login (the list of businesses, of places, the tour) is presented over the
  // login screen but offers nothing to close: it ends with the choice it asks for.
  std::shared_ptr<ui::ViewController> top = rootViewController_;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  // The set-up is recognised as the topmost presented screen and its current step as the top of
  // its navigation stack. A step without a hint of its own falls through to the general test
  // below, which also holds while the set-up is presented.
  if (isClass(top, {"MTSetupViewController"})) {
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(top);
    const auto step = navigation ? navigation->topViewController() : nullptr;
    if (isClass(step, {"KVMerchantSelectorViewController", "MTMerchantSelectorViewController"})) {
      return std::string("choose a business in the list first");
    }
    if (isClass(step, {"MTPlaceSelectorViewController"})) return std::string("choose a place in the list first");
    if (isClass(step, {"MTOnboardingViewController"})) return std::string("finish or skip the tour first");
  }
  // What is shown over the main screens belongs to them (a choice half made, an alert not yet
  // answered, the floating button's menu or the side menu open): it is not dropped, nor built
  // again half-way.
  auto floating = MTFloatingActionViewProtocol::sharedView();
  // The root and the split view are asked separately, as either may be the one presenting. An
  // alert that is still waiting its turn counts just as one on show does.
  const bool covered = (rootViewController_ && rootViewController_->presentedViewController()) ||
                       (splitViewController_ && splitViewController_->presentedViewController()) ||
                       Alert::isPopupShown() || Alert::numberOfWaitingAlerts() > 0 ||
                       (floating && floating->isMenuOpen()) ||
                       (splitViewController_ && splitViewController_->isMenuOpen());
  if (covered) {
    return std::string("close what is shown over the main screen first (an alert, a pop-up, a form, a menu)");
  }
  // A field holding typed text keeps it too (the application's switch checks the window).
  return std::nullopt;
}

void MTFeatureRouter::rebuildForIdiom() {
  const auto idiom = ui::Application::shared().idiom();
  // A call that brings no change of idiom keeps the screens and their state.
  if (idiom == interfaceIdiom_) return;
  interfaceIdiom_ = idiom;
  // The other idiom's screens go with their state; the floating button is the tablet's alone.
  splitViewController_.reset();
  resetPresentedFeatureIndex();
  if (!isPad()) {
    if (auto button = MTFloatingActionViewProtocol::sharedView(); button && button->isVisible()) button->dismiss({});
  }
  // The login result has three states. True builds the dashboard for the new idiom and false shows
  // the login again. Unset means that no login has ended yet, so nothing is built here:
  // didFinishLogin or didFailAutologin will do it, and by then the new idiom is in force.
  if (automaticLoginResult_.value_or(false)) {
    presentDashboard();
  } else if (automaticLoginResult_) {
    presentLoginModuleAnimated(false);
  }
}

// --- the feature list

std::shared_ptr<MTMenuItemDO> MTFeatureRouter::dashboardItem() {
  // The presenter class name is what the router later hands to MTRouterModules to build the screen
  // when this feature is chosen. The title is looked up at each call, and no item is kept between
  // calls.
  return MTMenuItemDO::menuItemWithPresenterClass("MTDashboardPresenter", KVLocalizedString("navigation_navigation_dashboard"),
                                                  "ic_nav_dashboard_active", "ic_nav_dashboard_inactive");
}

std::shared_ptr<MTMenuItemDO> MTFeatureRouter::dealsItem() {
  return MTMenuItemDO::menuItemWithPresenterClass("MTDealsPresenter", KVLocalizedString("navigation_navigation_promotions"),
                                                  "ic_nav_promotions_active", "ic_nav_promotions_inactive");
}

std::shared_ptr<MTMenuItemDO> MTFeatureRouter::reviewsItem() {
  return MTMenuItemDO::menuItemWithPresenterClass("FeedbackListPresenter", KVLocalizedString("navigation_navigation_customers"),
                                                  "ic_nav_customers_active", "ic_nav_customers_inactive");
}

std::shared_ptr<MTMenuItemDO> MTFeatureRouter::paymentHistoryItem() {
  return MTMenuItemDO::menuItemWithPresenterClass("MTPaymentHistoryContainerPresenter",
                                                  KVLocalizedString("navigation_navigation_payments"),
                                                  "ic_nav_payments_active", "ic_nav_payments_inactive");
}

std::shared_ptr<MTMenuItemDO> MTFeatureRouter::impactReportItem() {
  return MTMenuItemDO::menuItemWithPresenterClass("MTImpactReportPresenter", KVLocalizedString("impactreport_title"),
                                                  "ic_performance", "ic_performance");
}

std::vector<std::shared_ptr<MTMenuItemDO>> MTFeatureRouter::allFeatures() const {
  // The position in this list is the feature index used throughout the router: 0 dashboard, 1
  // deals, 2 reviews, 3 payments and, when enabled, 4 impact report. The dashboard has to stay
  // first, since index 0 is treated as the way home, and the optional feature comes last so that
  // the others keep their numbers.
  std::vector<std::shared_ptr<MTMenuItemDO>> items{dashboardItem(), dealsItem(), reviewsItem(), paymentHistoryItem()};
  if (FeatureManager::shared().isFeatureEnabled(Feature::impactReport)) items.push_back(impactReportItem());
  return items;
}

std::vector<std::string> MTFeatureRouter::allFeatureNames() const {
  std::vector<std::string> names;
  for (const auto& item : allFeatures()) names.push_back(item->title());
  return names;
}

bool MTFeatureRouter::isUserWithAccessForFeatureIndex(std::size_t) const {
  // Every menu feature (dashboard, deals, reviews, payments, impact report) is for
  // administrator mode; a restricted user sees the restricted-user screen instead.
  return KVConfigurationManager::sharedMananger().isUserInAdminMode();
}

bool MTFeatureRouter::mayOpen(int feature, const char* what) const {
  // A feature manager is made for each question, with the shared configuration and the idiom the
  // screens were built for. The callers answer a refusal by running their completion without
  // presenting anything.
  FeatureManager features(KVConfigurationManager::sharedMananger(), interfaceIdiom_);
  if (features.isUserWithAccessForFeature(static_cast<long>(feature))) return true;
  foundation::Log::info("Not opened for this user's access: ", what);
  return false;
}

// --- switching

void MTFeatureRouter::presentModuleWithIndex(std::size_t index, bool animated, std::function<void()> completion) {
  // A block keeps the screen away, but the completion still runs, so that a caller waiting for it
  // can go on.
  if (KVApplicationBlock::holds("a menu feature")) return runOnce(completion);
  const auto features = allFeatures();
  // An index past the list leads to the dashboard. With the impact report switched off the list
  // has four entries, so index 4 becomes 0.
  const std::size_t target = index < features.size() ? index : 0;
  if (!isUserWithAccessForFeatureIndex(target)) {
    foundation::Log::info("Menu feature ", target, " is not open to this user");
    return;
  }
  // On the phone the completion runs as soon as the push has been asked for, without waiting for
  // the module to be built or the animation to end.
  if (!isPad()) {
    pushFeatureOnPhone(target);
    runOnce(completion);
    return;
  }
  // The screen already on show is not built a second time, and without a split view there is no
  // place to put one.
  if (target == presentedFeatureIndex_ || !splitViewController_) return;
  auto presenter = MTRouterModules::presenterWithConfiguredDependencies(features[target]->presenterClass());
  if (presenter) {
    std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
    // The split view is held strongly: if a sign-out drops it from the router while the slide
    // runs, the slide and the closing of the menu still end on the split view they began on.
    auto split = splitViewController_;
    // The presenter decides when this step runs, so all it needs is captured by value and the
    // router is looked up again.
    auto present = [weak, presenter, split, target, animated, completion] {
      auto self = weak.lock();
      if (!self) return;
      auto view = presenter->prepareViewForPresentation();
      if (!view) return;
      // The index is read when the view is ready, not when the row was chosen, so the direction
      // fits the screen then on show. Going from deals (1) to payments (3) slides forward; going
      // from payments (3) to the dashboard (0) slides backward.
      const auto current = self->presentedFeatureIndex_;
      const MTTransitionDirection direction =
          target > current ? MTTransitionDirectionForward : MTTransitionDirectionBackward;
      // The index moves only when the screen is on show (a request during a slide waits).
      split->presentViewController(view, direction, animated, [weak, split, target, completion] {
        if (auto s = weak.lock()) s->presentedFeatureIndex_ = static_cast<std::uint32_t>(target);
        // The steps after the slide run in a fixed order: a short wait, the closing of the menu,
        // the enabling of its button and then the completion. The button is enabled because the
        // restricted-user screen may have left it disabled.
        foundation::RunLoop::main().postAfter(kMenuCloseDelay, [split, completion] {
          split->closeMenuAnimated(true, [split, completion] {
            split->setEnableMenuBarButtonItem(true);
            runOnce(completion);
          });
        });
      });
    };
    const auto what = "the screen " + features[target]->presenterClass();
    presenter->preparePresenterWithViewPresentationBlock(MTAbstractPresenter::unlessBlocked(what, present, completion));
  }
  // Sent without waiting for the screen to be on show. Listeners get the corrected index, so 0
  // when the one asked for was past the list.
  MTNotificationManager::postDashboardFeatureDidChangeNotificationAtIndex(target);
}

void MTFeatureRouter::pushFeatureOnPhone(std::size_t index) {
  if (KVApplicationBlock::holds("a menu feature")) return;
  const auto features = allFeatures();
  if (index >= features.size()) return;
  // The visible navigation stack is the one that receives the feature; when something else is
  // visible the request is dropped.
  auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(rootViewController_->visibleViewController());
  if (!navigation) return;
  // The dashboard is the root of the phone's stack, so going there means popping back to it and
  // not building a module.
  if (index == 0) {
    navigation->popToRootViewController(true);
    return;
  }
  buildModule(features[index]->presenterClass(), true, {}, [navigation](const std::shared_ptr<ui::ViewController>& view) {
    // The old feature is popped only once the new view exists, so a module that cannot be built
    // leaves the present screen alone. Popping without animation and then pushing with it shows a
    // single movement, and the stack stays at the root plus one feature however many are opened in
    // turn.
    navigation->popToRootViewController(false);
    navigation->pushViewController(view, true);
  });
}

// --- dashboards

void MTFeatureRouter::presentDashboard() {
  // The dashboard screens say when they are ready; the stand-ins of features not built into
  // this application do not, so the router says it once the dashboard's container is shown.
  auto ready = [] { MTNotificationManager::postDashboardReadyNotification(); };
  if (isPad()) {
    presentSplitViewConroller(true, ready);
  } else {
    presentiPhoneDashboardViewController(true, ready);
  }
}

std::shared_ptr<ui::ViewController> MTFeatureRouter::iPhoneDashboardViewController() {
  if (auto dashboard = initialViewControllerOfStoryboard("KVDashboard")) return dashboard;
  // The phone dashboard is not built into this application: the feature menu leads instead.
  auto menu = std::make_shared<MTMenuViewController>();
  menu->setRouter(shared_from_this());
  menu->setDrawerStyle(false);
  std::vector<std::shared_ptr<MTMenuItemDO>> items;
  const auto features = allFeatures();
  for (std::size_t i = 0; i < features.size(); ++i) {
    // The dashboard's row is kept for a restricted user too, so the menu is not empty. As the
    // access test gives the same answer for every index, the list is either all the features or
    // the dashboard alone, and a row's position stays equal to its feature index.
    if (i == 0 || isUserWithAccessForFeatureIndex(i)) items.push_back(features[i]);
  }
  menu->setFeatureMenuItems(items);
  menu->setTitle(KVLocalizedString("navigation_navigation_dashboard"));
  // The phone has no floating action button: redeeming is a bar item here.
  std::weak_ptr<MTFeatureRouter> weak = std::static_pointer_cast<MTFeatureRouter>(shared_from_this());
  // The phone redeems with the older flow ("KVRedemption"), pushed on the menu's stack; without
  // it, the redeem module opens as on the tablet.
  std::weak_ptr<ui::ViewController> weakMenu = menu;
  // The button's handler holds the menu weakly. The menu owns its navigation item and through it
  // the button, so a strong reference would form a cycle that keeps them all alive.
  auto redeem = ui::BarButtonItem::withTitle(
      KVLocalizedString("navigation_navigation_redeem"), ui::BarButtonItemStyle::Plain, [weak, weakMenu](ui::BarButtonItem&) {
        auto self = weak.lock();
        if (!self) return;
        auto shown = weakMenu.lock();
        auto navigation = shown ? shown->navigationController() : nullptr;
        // The older flow is pushed only while the menu is on top of its own stack. Asking for the
        // storyboard by name first avoids the warning that the helper logs for a missing one,
        // since its absence is an ordinary case here.
        if (navigation && navigation->topViewController() == shown && ui::Storyboard::named("KVRedemption")) {
          if (auto screen = initialViewControllerOfStoryboard("KVRedemption")) {
            navigation->pushViewController(screen, true);
            return;
          }
        }
        self->presentRedemptionViewControllerAnimated(true);
      });
  menu->navigationItem()->setRightBarButtonItem(redeem);
  // The phone's settings ("KVSettings"), shown modally as the phone dashboard shows them.
  auto settings = ui::BarButtonItem::withTitle(KVLocalizedString("navigation_navigation_settings"), ui::BarButtonItemStyle::Plain,
                                               [weak](ui::BarButtonItem&) {
                                                 auto self = weak.lock();
                                                 auto screen = initialViewControllerOfStoryboard("KVSettings");
                                                 if (self && screen) self->presentViewController(screen, true);
                                               });
  menu->navigationItem()->setLeftBarButtonItem(settings);
  // The class of this container matters: goToPhoneDashboardAnimated looks for a
  // KVOrientedNavigationController as the root's first child before it pops back to the menu.
  return KVOrientedNavigationController::withRoot(menu);
}

void MTFeatureRouter::presentiPhoneDashboardViewController(bool animated, std::function<void()> completion) {
  presentViewControllerInRootViewController(iPhoneDashboardViewController(), MTTransitionDirectionForward, animated,
                                            std::move(completion));
}

void MTFeatureRouter::presentiPadDashboardViewController(bool animated, bool sameMerchant,
                                                         std::function<void()> completion) {
  // A change of merchant with the administrator's dashboard on show: that dashboard has already
  // reloaded everything for the new merchant when its features were announced (before the
  // selection ended), so it stays. Building another asked for every figure a second time.
  if (!sameMerchant && splitViewController_ && isDashboardActive() &&
      KVConfigurationManager::sharedMananger().isUserInAdminMode()) {
    runOnce(completion);
    return;
  }
  // With another merchant the dashboard has to be built again even if it is the feature on show.
  // Without this reset, presentModuleWithIndex would find index 0 already presented and return
  // without building it.
  if (!sameMerchant) resetPresentedFeatureIndex();
  // Three ways remain: without a split view a new one is made with its first screen in it, an
  // administrator gets the dashboard in the existing one, and any other user gets the
  // restricted-user screen.
  if (!splitViewController_) {
    presentSplitViewConroller(animated, std::move(completion));
  } else if (KVConfigurationManager::sharedMananger().isUserInAdminMode()) {
    presentModuleWithIndex(0, animated, std::move(completion));
  } else {
    presentRestrictedUserViewControllerAnimated(animated, std::move(completion));
  }
}

void MTFeatureRouter::goToDashboardAnimated(bool animated, bool sameMerchant, std::function<void()> completion) {
  if (KVApplicationBlock::holds("the dashboard")) return runOnce(completion);
  if (isPad()) {
    goToPadDashboardAnimated(animated, sameMerchant, std::move(completion));
  } else {
    goToPhoneDashboardAnimated(animated, sameMerchant, std::move(completion));
  }
}

void MTFeatureRouter::goToPhoneDashboardAnimated(bool animated, bool, std::function<void()> completion) {
  auto root = rootViewController_;
  // Second half of the way back on the phone, run once nothing is presented over the root. It
  // captures the root itself and not the router, so it can end even if the router goes away during
  // the dismissal.
  auto step2 = [root, animated, completion] {
    // The phone's navigation stack is the first child of the root.
    auto first = root->childViewControllers().empty() ? nullptr : root->childViewControllers().front();
    auto navigation = std::dynamic_pointer_cast<KVOrientedNavigationController>(first);
    // The completion runs whatever the content is: a link waiting for the dashboard relies on it.
    if (!navigation) {
      runOnce(completion);
      return;
    }
    // Only a screen presented by this very navigation controller is dismissed here; one that
    // merely shows up through the property but has another presenter is left to that presenter.
    if (navigation->presentedViewController() &&
        navigation->presentedViewController()->presentingViewController() == navigation) {
      navigation->presentedViewController()->dismiss(animated, [navigation, completion] {
        // The stack is popped after the dismissal and before the completion, so whatever the
        // completion opens starts from the menu.
        navigation->popToRootViewController(false);
        runOnce(completion);
      });
      return;
    }
    navigation->popToRootViewController(false);
    runOnce(completion);
  };
  // What is presented over the root has to go first, and the rest waits for the end of that
  // dismissal; with nothing presented the rest runs at once.
  if (root->presentedViewController()) {
    root->presentedViewController()->dismiss(animated, step2);
  } else {
    step2();
  }
}

void MTFeatureRouter::goToPadDashboardAnimated(bool animated, bool sameMerchant, std::function<void()> completion) {
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  // The way back on the tablet goes from the outside in: the pop-over, then what the split view
  // presents, then the screens pushed in the detail area, and only then the dashboard. Each step
  // starts in the completion of the one before, so no screen is presented while another is still
  // being dismissed.
  dismissPopoverViewControllerAnimated(animated, [weak, animated, sameMerchant, completion] {
    auto self = weak.lock();
    if (!self) return;
    auto step3 = [weak, animated, sameMerchant, completion] {
      auto s = weak.lock();
      if (!s) return;
      if (s->splitViewController_ && s->splitViewController_->detailViewNavigationController()) {
        // Pushed detail screens are dropped without animation, as the dashboard is presented
        // straight afterwards.
        s->splitViewController_->detailViewNavigationController()->popToRootViewController(false);
      }
      s->presentiPadDashboardViewController(animated, sameMerchant, completion);
    };
    auto split = self->splitViewController_;
    auto presented = split ? split->presentedViewController() : nullptr;
    if (presented) {
      presented->dismiss(animated, step3);
    } else {
      step3();
    }
  });
}

bool MTFeatureRouter::isDashboardActive() {
  auto active = activeFeatureViewController();
  // The tablet and the phone have dashboards of different classes. A placeholder standing in for
  // the dashboard reports a class name of its own and does not count as one, so a change of
  // merchant builds it again.
  return isClass(active, {isPad() ? "MTDashboardViewController" : "KVDashboardViewController"});
}

// --- administrator mode

void MTFeatureRouter::disableAdminMode() {
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  dismissPopoverViewControllerAnimated(true, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // The account module's switch is used when there is one; otherwise the setting is changed
    // directly. Leaving administrator mode can do without the module because it only takes rights
    // away, while enableAdminMode cannot.
    if (auto modeSwitch = MTRouterModules::userModeSwitch()) {
      modeSwitch->disableAdminMode();
    } else {
      KVConfigurationManager::sharedMananger().setUserInAdminMode(false);
    }
    // The mode has to be off before this call, which reads it to choose between the dashboard and
    // the restricted-user screen. The merchant has not changed, hence the second true.
    self->presentiPadDashboardViewController(true, true);
  });
}

void MTFeatureRouter::enableAdminMode() {
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  dismissPopoverViewControllerAnimated(true, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // The administrator's password check belongs to the account module; without it the mode
    // stays as it is.
    auto modeSwitch = MTRouterModules::userModeSwitch();
    if (!modeSwitch) {
      foundation::Log::info("Administrator mode needs the account module's password check");
      return;
    }
    // The password check is presented from the split view, or from the root when no split view
    // exists, as on the phone.
    std::shared_ptr<ui::ViewController> from = self->splitViewController_;
    if (!from) from = self->rootViewController_;
    modeSwitch->enableAdminModeFromViewController(from);
  });
}

// --- login, account, restricted mode

std::shared_ptr<ui::ViewController> MTFeatureRouter::rootViewController() { return rootViewController_; }

std::shared_ptr<MTLoginPresenterProtocol> MTFeatureRouter::loginPresenter() { return MTRouterModules::loginPresenter(); }

void MTFeatureRouter::setupInitialApplicationEntryPoint() {
  auto presenter = loginPresenter();
  if (!presenter) return;
  // The delegate is set before the automatic login starts, because the result comes back through
  // didFinishLogin or didFailAutologin and would otherwise have nowhere to go.
  presenter->setDelegate(weak_from_this());
  presenter->eventAutologin();
}

void MTFeatureRouter::didFinishLogin(const std::shared_ptr<MTLoginPresenterProtocol>& presenter, bool autologin) {
  // Recorded before the block is looked at, so that a sign-out during the wait can set it back to
  // false and thereby call off the held finish.
  automaticLoginResult_ = true;
  // Called again without a presenter once a block lifts: the login stays what it was.
  if (presenter) loginRestored_ = autologin;
  // A block that came during the login (the status check is asked as it ends): the merchant's
  // screens, and the reads and registration they bring, wait until it is lifted.
  if (KVApplicationBlock::holds("the merchant's screens after the login")) {
    // One observer is enough: if the login finishes again while one is waiting, the first
    // registration does the work.
    if (loginFinishHeld_.valid()) return;
    std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
    loginFinishHeld_ = foundation::NotificationCenter::defaultCenter().addObserver(
        KVApplicationBlockDidLiftNotification, [weak](const foundation::Notification&) {
          auto self = weak.lock();
          // The notification alone is not enough to go on. A block may be up again by now, and a
          // cleared handle means that a sign-out has called the wait off.
          if (!self || KVApplicationBlock::isUp() || !self->loginFinishHeld_.valid()) return;
          // The observer is removed and its handle cleared before didFinishLogin runs again, since
          // that call may meet a new block; with the old handle still valid it would return
          // without registering a new wait.
          foundation::NotificationCenter::defaultCenter().removeObserver(self->loginFinishHeld_);
          self->loginFinishHeld_ = {};
          // Signed out meanwhile: nothing to show.
          if (self->automaticLoginResult_.value_or(false)) self->didFinishLogin(nullptr, false);
        });
    return;
  }
  // Reached only with no block in force, after a fresh login, a restored one or a held finish that
  // has been let through.
  KVPushRegistrationManagerProtocol::shared().registerForRemoteNotifications();
  presentDashboard();
}

void MTFeatureRouter::didFailAutologin(const std::shared_ptr<MTLoginPresenterProtocol>& presenter) {
  // A plain false, unlike unset, tells rebuildForIdiom to show the login again after a switch of
  // idiom.
  automaticLoginResult_ = false;
  auto view = presenter ? presenter->prepareViewForPresentation() : nullptr;
  // Here the login is presented over the root, whereas presentLoginModuleAnimated makes it the
  // root's content.
  if (view) presentViewController(view, true);
}

void MTFeatureRouter::registerLoginObserver() {
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  signOutObserver_ = mt_observation::add(
      MTUserDidSignOutNotification, [weak](const foundation::Notification&) {
        if (auto self = weak.lock()) self->didReceiveSignOutNotification();
      });
}

void MTFeatureRouter::unregisterLoginObserver() {
  mt_observation::remove(signOutObserver_);
  signOutObserver_ = {};
}

void MTFeatureRouter::didReceiveSignOutNotification() {
  auto presenter = loginPresenter();
  if (!presenter) return;
  // The login presenter has the last word. When it answers false, the split view, the login state
  // and any held finish stay as they are.
  if (!presenter->eventLogout()) return;
  automaticLoginResult_ = false;
  loginRestored_ = false;
  // A login's finish that waited for a block to lift belonged to the session that ended.
  if (loginFinishHeld_.valid()) {
    foundation::NotificationCenter::defaultCenter().removeObserver(loginFinishHeld_);
    loginFinishHeld_ = {};
  }
  // The split view and its screens belong to the session that ended: kept until the next login
  // built its own, the old dashboard still answered the next merchant's announcements (and
  // loaded everything again for a screen nobody sees).
  splitViewController_.reset();
  // A screen still shown over the old session (the tour, a form) must not cover the login.
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  // Run either at once or after the dismissal below. The router is looked up again because the
  // dismissal may outlast it.
  auto showLogin = [weak] {
    if (auto self = weak.lock()) self->presentLoginModuleAnimated(true);
  };
  if (auto presented = rootViewController_ ? rootViewController_->presentedViewController() : nullptr) {
    // Dismissed without animation, and the login is shown from its completion, so the two
    // transitions do not overlap.
    presented->dismiss(false, showLogin);
  } else {
    showLogin();
  }
}

void MTFeatureRouter::presentLoginModuleAnimated(bool animated, std::function<void()> completion) {
  auto presenter = loginPresenter();
  if (!presenter) return;
  // Set at each presentation, so the presenter reports to this router whichever way the login was
  // reached.
  presenter->setDelegate(weak_from_this());
  auto view = presenter->prepareViewForPresentation();
  if (!view) return;
  presentViewControllerInRootViewController(view, MTTransitionDirectionBackward, animated, std::move(completion));
}

void MTFeatureRouter::presentAccountSettingsViewControllerPopoverPointingAtCustomView(
    const std::shared_ptr<ui::View>& view) {
  if (KVApplicationBlock::holds("the account menu")) return;
  auto actions = initialViewControllerOfStoryboard("MTUserAccountActions");
  if (!actions) return;
  ui::Rect frame = view ? view->frame() : ui::Rect(0, 0, 0, 0);
  // The anchor is made 16 points taller than the view, which leaves a gap under it: a view 44 high
  // gives an anchor of 60. Without a view the anchor is at the origin, with no width and a height
  // of 16.
  frame.size.height += 16;
  presentPopoverViewController(actions, frame);
}

void MTFeatureRouter::presentLoginScreenViewControllerAndLogout() {
  // Confirmed: the session ends here, with the withdrawal of this device's registration, not
  // once the pop-over has gone; a quit meanwhile must leave no login to restore.
  KVSignOut::endSessionNow();
  // This router's own sign-out observer answers the notification by dropping the split view and
  // showing the login. Sending it after the pop-over has gone keeps that change clear of the
  // dismissal.
  dismissPopoverViewControllerAnimated(true, [] { MTNotificationManager::postUserDidSignOutNotification(); });
}

void MTFeatureRouter::presentApplicationSettingsViewControllerAnimated(bool animated,
                                                                       std::function<void()> completion) {
  if (KVApplicationBlock::holds("the settings")) return runOnce(completion);
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  // The settings are presented from the dismissal's completion, so the menu they were chosen in is
  // gone first. If the router or the storyboard is missing, the completion runs all the same.
  dismissPopoverViewControllerAnimated(animated, [weak, animated, completion] {
    auto self = weak.lock();
    auto settings = initialViewControllerOfStoryboard("MTSettings");
    if (!self || !settings) {
      runOnce(completion);
      return;
    }
    settings->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    self->presentViewController(settings, animated, completion);
  });
}

void MTFeatureRouter::presentMerchantSelectorViewControllerAnimated(bool animated, std::function<void()> completion) {
  if (KVApplicationBlock::holds("the list of businesses")) return runOnce(completion);
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  dismissPopoverViewControllerAnimated(animated, [weak, completion] {
    auto self = weak.lock();
    auto setup = MTRouterModules::setupPresenter();
    if (self && setup) {
      // The delegate is set before the list is shown, since the choice comes back through
      // didFinishSetupWithMerchant. The completion below runs when the list has been asked for and
      // does not wait for the choice.
      setup->setDelegate(weak);
      setup->presentMerchantViewFromViewController(self->rootViewController_, {}, false);
    }
    runOnce(completion);
  });
}

void MTFeatureRouter::presentPlaceSelectorViewControllerAnimated(bool animated, std::function<void()> completion) {
  if (KVApplicationBlock::holds("the list of places")) return runOnce(completion);
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  dismissPopoverViewControllerAnimated(animated, [weak, completion] {
    auto self = weak.lock();
    auto setup = MTRouterModules::setupPresenter();
    if (self && setup) {
      // As with the list of businesses, the choice is reported to the delegate, and the completion
      // does not wait for it.
      setup->setDelegate(weak);
      setup->presentPlaceViewFromViewController(self->rootViewController_, {});
    }
    runOnce(completion);
  });
}

void MTFeatureRouter::didFinishSetupWithMerchant(const std::shared_ptr<KVMerchant>& merchant,
                                                 const std::shared_ptr<KVPlace>&) {
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  // Runs once the set-up is out of the way. It passes false for the same merchant, so the
  // presented index is forgotten and the dashboard is built again where needed. Without a merchant
  // the set-up is closed and the screens behind it stay.
  auto next = [weak, merchant] {
    auto self = weak.lock();
    if (self && merchant) self->presentiPadDashboardViewController(true, false);
  };
  if (auto presented = rootViewController_->presentedViewController()) {
    presented->dismiss(false, next);
  } else {
    next();
  }
}

void MTFeatureRouter::didFailSetupWithError(const std::shared_ptr<MTAbstractError>&) {
  // A failed set-up is closed and the screens behind it remain as they were; the error is not used
  // here.
  if (auto presented = rootViewController_->presentedViewController()) presented->dismiss(true);
}

std::shared_ptr<ui::ViewController> MTFeatureRouter::restrictedUserViewController() const {
  // A class registered under this name takes precedence, and the built-in screen is used when the
  // registry has none.
  if (auto registered = MTClassRegistry::instantiateViewControllerOfClass("MTRestrictedUserModeViewController")) {
    return registered;
  }
  return std::make_shared<MTRestrictedUserModeViewController>();
}

void MTFeatureRouter::presentSplitViewConroller(bool animated, std::function<void()> completion) {
  auto menu = std::make_shared<MTMenuViewController>();
  menu->setRouter(shared_from_this());
  menu->setFeatureMenuItems(allFeatures());
  std::shared_ptr<ui::ViewController> detail;
  // The menu above lists the features in either mode; the mode decides only which detail screen
  // the split view starts with.
  if (KVConfigurationManager::sharedMananger().isUserInAdminMode()) {
    if (auto presenter = MTRouterModules::presenterWithConfiguredDependencies(dashboardItem()->presenterClass())) {
      detail = presenter->prepareViewForPresentation();
    }
  }
  // The detail screen is never left empty: a restricted user, a dashboard module that is not there
  // and a presenter that gives no view all end with the restricted-user screen.
  if (!detail) detail = restrictedUserViewController();
  // A new split view starts without a presented feature, so that any row (the dashboard's
  // included) can be chosen after a new login.
  presentedFeatureIndex_ = kNoFeature;
  auto split = std::make_shared<MTSplitViewController>();
  split->setRouter(shared_from_this());
  // The order counts: activeFeatureViewController takes the last of the two as the screen on show,
  // so the detail has to follow the menu.
  split->setViewControllers({menu, detail});
  // Stored before the presentation starts, so code that runs during the transition or in its
  // completion already finds the new split view. The previous one is released here.
  splitViewController_ = split;
  presentViewControllerInRootViewController(split, MTTransitionDirectionForward, animated, std::move(completion));
}

void MTFeatureRouter::presentRestrictedUserViewControllerAnimated(bool, std::function<void()> completion) {
  auto split = splitViewController_;
  if (!split) {
    runOnce(completion);
    return;
  }
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  // The menu is closed first and given time to settle before the restricted-user screen slides in.
  // The slide is animated whatever the caller asked for.
  split->closeMenuAnimated(true, [weak, split, completion] {
    foundation::RunLoop::main().postAfter(kMenuCloseDelay, [weak, split, completion] {
      auto self = weak.lock();
      if (!self) return;
      split->presentViewController(self->restrictedUserViewController(), MTTransitionDirectionFromRight, true,
                                   [split, completion] {
                                     // A restricted user gets no menu, so its button is disabled
                                     // once the screen is on show.
                                     // dismissRestrictedUserViewControllerAnimated enables it
                                     // again.
                                     split->setEnableMenuBarButtonItem(false);
                                     runOnce(completion);
                                   });
    });
  });
}

void MTFeatureRouter::dismissRestrictedUserViewControllerAnimated(bool animated, std::function<void()> completion) {
  auto split = splitViewController_;
  if (!split) {
    runOnce(completion);
    return;
  }
  const auto features = allFeatures();
  // Showing the restricted-user screen leaves the presented index alone, so the user returns to
  // the feature left behind: with index 2 the reviews come back. An index outside the list leads
  // to the dashboard.
  const std::size_t position = presentedFeatureIndex_ < features.size() ? presentedFeatureIndex_ : 0;
  auto presenter = MTRouterModules::presenterWithConfiguredDependencies(features[position]->presenterClass());
  if (!presenter) {
    runOnce(completion);
    return;
  }
  presenter->preparePresenterWithViewPresentationBlock(MTAbstractPresenter::unlessBlocked(
      "the screen " + features[position]->presenterClass(),
      [presenter, split, animated, completion] {
        auto view = presenter->prepareViewForPresentation();
        if (!view) {
          runOnce(completion);
          return;
        }
        // Comes in from the left, the mirror of the way in from the right by which the
        // restricted-user screen arrived. The menu button is enabled only when the feature is on
        // show.
        split->presentViewController(view, MTTransitionDirectionFromLeft, animated, [split, completion] {
          split->setEnableMenuBarButtonItem(true);
          runOnce(completion);
        });
      },
      completion));
}

// --- feature screens

void MTFeatureRouter::buildModule(const std::string& presenterClass, bool viaPrepare,
                                  std::function<void(const std::shared_ptr<MTAbstractPresenter>&)> configure,
                                  std::function<void(const std::shared_ptr<ui::ViewController>&)> show) {
  auto presenter = MTRouterModules::presenterWithConfiguredDependencies(presenterClass);
  if (!presenter) return;
  // Settings such as a deal's identifier or the first segment are handed over before the view is
  // built, so the presenter has them when it prepares its screen.
  if (configure) configure(presenter);
  // Shared by both ways below. A presenter that gives no view ends the request without a call to
  // the show function.
  auto build = MTAbstractPresenter::unlessBlocked("the screen " + presenterClass, [presenter, show] {
    auto view = presenter->prepareViewForPresentation();
    if (view && show) show(view);
  });
  // Through the presenter the view is built when the presenter says it is prepared, which need not
  // be at once. The direct way builds it within this call.
  if (viaPrepare) {
    presenter->preparePresenterWithViewPresentationBlock(build);
  } else {
    build();
  }
}

void MTFeatureRouter::showAsMenuModal(const std::string& presenterClass, std::function<void()> completion) {
  // Asked before the pop-over is dismissed, so a request refused under a block leaves the menu it
  // came from on show.
  if (KVApplicationBlock::holds("the screen " + presenterClass)) return runOnce(completion);
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  dismissPopoverViewControllerAnimated(true, [weak, presenterClass, completion] {
    auto self = weak.lock();
    if (!self) return;
    // The module is built only after the pop-over has gone. The completion goes along to the
    // presentation and so runs after the screen is on show.
    self->buildModule(presenterClass, false, {}, [weak, completion](const std::shared_ptr<ui::ViewController>& view) {
      if (auto s = weak.lock()) {
        s->presentModalViewController(view, systemVersionDependingModalPresentationStyle(), true, completion);
      }
    });
  });
}

void MTFeatureRouter::showAsNotificationModal(const std::string& presenterClass, bool animated, bool viaPrepare,
                                              std::function<void(const std::shared_ptr<MTAbstractPresenter>&)> configure,
                                              std::function<void()> completion) {
  if (KVApplicationBlock::holds("the screen " + presenterClass)) return runOnce(completion);
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  // The modal screen on show gives way to the new one. The animated flag governs this dismissal;
  // the presentation that follows is animated in any case.
  dismissModalViewControllerAnimated(animated, [weak, presenterClass, viaPrepare, configure, completion] {
    auto self = weak.lock();
    if (!self) return;
    self->buildModule(presenterClass, viaPrepare, configure,
                      [weak, completion](const std::shared_ptr<ui::ViewController>& view) {
                        if (auto s = weak.lock()) {
                          s->presentModalViewController(view, systemVersionDependingModalPresentationStyle(), true,
                                                        completion);
                        }
                      });
  });
}

void MTFeatureRouter::showAsCustomModal(const std::string& presenterClass, bool animated, bool viaPrepare,
                                        std::function<void(const std::shared_ptr<MTAbstractPresenter>&)> configure,
                                        std::function<void()> completion) {
  if (KVApplicationBlock::holds("the screen " + presenterClass)) return runOnce(completion);
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  // Unlike showAsNotificationModal this dismisses nothing: the new screen is placed over whatever
  // is active when it is ready, and the animated flag applies to its presentation.
  buildModule(presenterClass, viaPrepare, std::move(configure),
              [weak, animated, completion](const std::shared_ptr<ui::ViewController>& view) {
                if (auto s = weak.lock()) s->presentCustomModalViewController(view, animated, true, completion);
              });
}

std::shared_ptr<MTFeatureRefreshProtocol> MTFeatureRouter::refreshTarget(
    const std::shared_ptr<ui::ViewController>& screen) {
  // The way from a screen to its refresh methods leads over its presenter. A screen that is not a
  // module, a module without a presenter or a presenter without the protocol gives null, which the
  // callers test for.
  auto module = std::dynamic_pointer_cast<MTAbstractViewController>(screen);
  if (!module) return nullptr;
  return std::dynamic_pointer_cast<MTFeatureRefreshProtocol>(module->modulePresenter());
}

void MTFeatureRouter::presentSupportViewControllerPopoverPointingAtCustomView(const std::shared_ptr<ui::View>& view) {
  if (KVApplicationBlock::holds("the support menu")) return;
  auto actions = initialViewControllerOfStoryboard("MTConfigActions");
  if (!actions) return;
  ui::Rect frame = view ? view->frame() : ui::Rect(0, 0, 0, 0);
  // The anchor moves 4 points to the left and grows by 16 below: a view at x 20 with a height of
  // 44 gives x 16 and a height of 60.
  frame.origin.x -= 4;
  frame.size.height += 16;
  presentPopoverViewController(actions, frame);
}

void MTFeatureRouter::presentFAQViewControllerAnimated(bool, std::function<void()> completion) {
  Tracking::GASendEventWithCategory("FAQ", "OPENED_FROM_MENU", std::nullopt, std::nullopt);
  showAsMenuModal("KVFAQWebViewControllerBuilder", std::move(completion));
}

void MTFeatureRouter::presentContactSupportViewControllerAnimated(bool, std::function<void()>) {
  if (KVApplicationBlock::holds("the support form")) return;
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  dismissPopoverViewControllerAnimated(true, [weak] {
    auto self = weak.lock();
    auto presenter = MTRouterModules::presenterWithConfiguredDependencies("MTSupportFormPresenter");
    if (!self || !presenter) return;
    // The cast decides between two ways of opening: a presenter with this protocol gets the
    // subject, the merchant's identifier and its name, any other is opened without them.
    auto form = std::dynamic_pointer_cast<MTSupportFormPresenterProtocol>(presenter);
    if (!form) {
      // A form that cannot take them still opens, without them.
      foundation::Log::warning("The support form cannot take the subject and the merchant");
      presenter->presentViewFromViewController(self->rootViewController_, MTPresentationStyleModal);
      return;
    }
    const auto& configuration = KVConfigurationManager::sharedMananger();
    form->presentViewFromViewController(self->rootViewController_, KVLocalizedString("settings_settings_support_email_subject"),
                                        configuration.merchantIdentifier(), configuration.merchantName());
  });
}

void MTFeatureRouter::presentOnboardingViewControllerAnimated(bool, std::function<void()> completion) {
  showAsMenuModal("MTOnboardingPresenter", std::move(completion));
}

void MTFeatureRouter::presentPaymentViewControllerAnimated(bool animated, std::function<void()> completion) {
  // A user without access gets no screen, but the completion still runs and the screens on show
  // are left alone.
  if (!mayOpen(static_cast<int>(Feature::paymentList), "payments")) return runOnce(completion);
  showAsNotificationModal("MTPaymentHistoryContainerPresenter", animated, true, {}, std::move(completion));
}

void MTFeatureRouter::presentPaymentsCustomModalAnimated(bool animated, std::function<void()> completion) {
  // The tablet opens the container that can hold the list and a statement side by side; the phone
  // opens the list by itself.
  showAsCustomModal(isPad() ? "MTPaymentHistoryContainerPresenter" : "MTPaymentHistoryPresenter", animated, true, {},
                    std::move(completion));
}

bool MTFeatureRouter::isPaymentListActiveFeature() {
  auto active = activeFeatureViewController();
  // On the tablet the container is the active screen, so it is swapped for the list among its
  // children. If the list is not there the result is null, which matches no class, and the answer
  // is false.
  if (isPad() && isClass(active, {"PaymentHistoryContainerViewController"})) active = paymentListChild(active);
  return isClass(active, {"MTPaymentHistoryViewController"});
}

bool MTFeatureRouter::refreshPaymentListIfActiveFeature() {
  if (!isPaymentListActiveFeature()) return false;
  auto active = activeFeatureViewController();
  if (isPad() && isClass(active, {"PaymentHistoryContainerViewController"})) active = paymentListChild(active);
  // The answer is true whenever the list is on show, even if its presenter has nothing to refresh.
  // It tells the caller what is active, not that data was loaded.
  if (auto target = refreshTarget(active)) target->eventRefreshView();
  return true;
}

void MTFeatureRouter::presentFeedbacksCustomModalAnimated(bool animated, std::function<void()> completion) {
  showAsCustomModal("FeedbackListPresenter", animated, false, {}, std::move(completion));
}

bool MTFeatureRouter::isFeedbacksActiveFeature() {
  return isClass(activeFeatureViewController(),
                 {"FeedbackListViewController", "FeedbackListReplyViewController", "FeedbackListActionsViewController"});
}

bool MTFeatureRouter::refreshFeedbacksIfActiveFeature() {
  if (!isFeedbacksActiveFeature()) return false;
  auto active = activeFeatureViewController();
  // The reply and action screens count as active too but are left as they are; only the list
  // itself is refreshed.
  if (isClass(active, {"FeedbackListViewController"})) {
    if (auto target = refreshTarget(active)) target->eventRefreshView();
  }
  return true;
}

void MTFeatureRouter::presentReviewsViewControllerAnimated(bool animated, int initialContent,
                                                           std::function<void()> completion) {
  if (!mayOpen(static_cast<int>(Feature::UGC), "reviews")) return runOnce(completion);
  showAsNotificationModal(
      "FeedbackListPresenter", animated, true,
      [initialContent](const std::shared_ptr<MTAbstractPresenter>& presenter) {
        // A presenter without the protocol opens on the segment it chooses itself.
        if (auto target = std::dynamic_pointer_cast<MTFeatureRefreshProtocol>(presenter)) {
          target->setInitialSegment(initialContent);
        }
      },
      std::move(completion));
}

void MTFeatureRouter::presentBookingViewControllerAnimated(bool animated, std::function<void()> completion) {
  if (!mayOpen(static_cast<int>(Feature::booking), "bookings")) return runOnce(completion);
  // The phone has its own bookings screen.
  if (!isPad()) return presentBookingCustomModalAnimated(animated, std::move(completion));
  showAsNotificationModal("MTBookingPresenter", animated, true, {}, std::move(completion));
}

void MTFeatureRouter::presentBookingCustomModalAnimated(bool animated, std::function<void()> completion) {
  // Asked before the phone's bookings screen is built, which would be for nothing under a block.
  if (KVApplicationBlock::holds("the bookings")) return runOnce(completion);
  if (isPad()) {
    showAsCustomModal("MTBookingPresenter", animated, true, {}, std::move(completion));
    return;
  }
  if (auto bookings = initialViewControllerOfStoryboard("KVBookings")) {
    // A link to the bookings opens the inbox of bookings waiting for an answer.
    if (auto container = std::dynamic_pointer_cast<MTBookingContainerProtocol>(bookings)) {
      container->setDefaultViewController(MTBookingContainerProtocol::kPendingInbox);
    } else {
      foundation::Log::warning("The bookings screen cannot be told to open on its pending inbox");
    }
    presentCustomModalViewController(bookings, animated, true, std::move(completion));
  }
}

bool MTFeatureRouter::isBookingActiveFeature() {
  return isClass(activeFeatureViewController(), {"MTBookingViewController", "KVBookingContainerViewController"});
}

bool MTFeatureRouter::refreshBookingIfActiveFeature() {
  auto active = activeFeatureViewController();
  if (isClass(active, {"MTBookingViewController"})) {
    // The bookings count as active whichever tab is open, but only the pending one is refreshed.
    // The result stays true for the other tabs.
    if (isClass(currentChild(active), {"MTBookingPendingViewController"})) {
      if (auto target = refreshTarget(active)) target->eventUpdatePendingView();
    }
    return true;
  }
  if (isClass(active, {"KVBookingContainerViewController"})) {
    auto current = currentChild(active);
    // The phone's container follows the same rule: only its inbox is updated, through the call for
    // a screen that becomes active, and the other children leave the answer at true.
    if (isClass(current, {"KVBookingInboxViewController"})) {
      if (auto inbox = std::dynamic_pointer_cast<KVViewController>(current)) inbox->becomeActiveUpdate();
    }
    return true;
  }
  return false;
}

void MTFeatureRouter::presentDealsListCustomModalAnimated(bool animated, std::function<void()> completion) {
  showAsCustomModal("MTDealsPresenter", animated, true, {}, std::move(completion));
}

bool MTFeatureRouter::isDealsListActiveFeature() { return isClass(activeFeatureViewController(), {"MTDealsViewController"}); }

bool MTFeatureRouter::refreshDealsListIfActiveFeature() {
  if (!isDealsListActiveFeature()) return false;
  if (auto target = refreshTarget(activeFeatureViewController())) target->eventRefreshView();
  return true;
}

void MTFeatureRouter::presentDealDetailsCustomModalForDeal(const std::string& dealUUID, bool animated,
                                                           std::function<void()> completion) {
  showAsCustomModal(
      "MTDealDetailPresenter", animated, false,
      [dealUUID](const std::shared_ptr<MTAbstractPresenter>& presenter) {
        // Handed over through the configure step, before the view is built.
        // isDealDetailsActiveFeatureForDeal later reads the same value back from the presenter.
        if (auto target = std::dynamic_pointer_cast<MTFeatureRefreshProtocol>(presenter)) target->setDealUUID(dealUUID);
      },
      std::move(completion));
}

bool MTFeatureRouter::isDealDetailsActiveFeatureForDeal(const std::string& dealUUID) {
  auto active = activeFeatureViewController();
  if (!isClass(active, {"DealDetailViewController"})) return false;
  auto target = refreshTarget(active);
  // The right class of screen is not enough: with the details of another deal on show the answer
  // is false, so that deal is not taken for the one asked about.
  return target && target->dealUUID() == dealUUID;
}

bool MTFeatureRouter::refreshDealDetailsIfActiveFeatureForDeal(const std::string& dealUUID) {
  if (!isDealDetailsActiveFeatureForDeal(dealUUID)) return false;
  // Refreshes by telling the presenter once more that its view is ready, where the lists have a
  // refresh event of their own.
  if (auto target = refreshTarget(activeFeatureViewController())) target->eventViewReady();
  return true;
}

void MTFeatureRouter::presentRedemptionViewControllerAnimated(bool animated, std::function<void()> completion) {
  showAsNotificationModal("MTRedeemPresenter", animated, false, {}, std::move(completion));
}

bool MTFeatureRouter::isSafeToPresentUnpauseUI() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  // A merchant counts as loaded only when its dashboard information is there too. Each link of the
  // chain may be null, so each is tested before the next is read.
  const bool userSeemsValid = merchant && merchant->dashboardInfo() != nullptr;
  // Even with valid data the question waits until the root shows a screen and nothing is presented
  // over it.
  return userSeemsValid && rootViewController_->visibleViewController() &&
         !rootViewController_->presentedViewController();
}

// --- presentation services

void MTFeatureRouter::presentViewController(const std::shared_ptr<ui::ViewController>& viewController, bool animated,
                                            std::function<void()> completion) {
  rootViewController_->presentViewController(viewController, animated, std::move(completion));
}

void MTFeatureRouter::presentViewControllerInRootViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                                MTTransitionDirection direction, bool animated,
                                                                std::function<void()> completion) {
  // The direction marks a change of the root's own content: the dashboards and the login pass
  // through here, and the phone's stack is later found among the root's children.
  rootViewController_->presentViewController(viewController, direction, animated, std::move(completion));
}

void MTFeatureRouter::presentModalViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                 ui::ModalPresentationStyle style, bool animated,
                                                 std::function<void()> completion) {
  if (KVApplicationBlock::holds("a screen")) return runOnce(completion);
  // The custom style needs a presentation controller of its own, so it is handed on before the
  // plain wrapping below; the other method does its own wrapping.
  if (style == ui::ModalPresentationStyle::Custom) {
    presentCustomModalViewController(viewController, animated, true, std::move(completion));
    return;
  }
  auto navigation = ui::NavigationController::withRoot(viewController);
  navigation->setModalPresentationStyle(style);
  rootViewController_->presentViewController(navigation, animated, std::move(completion));
}

void MTFeatureRouter::presentCustomModalViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                       bool animated, bool inFullScreen,
                                                       std::function<void()> completion) {
  if (KVApplicationBlock::holds("a screen")) return runOnce(completion);
  // The topmost active screen does the presenting, so the new one comes over any modal screen
  // already there and not behind it.
  auto presenting = activeModalViewController();
  if (!presenting || !viewController) return runOnce(completion);
  auto navigation = ui::NavigationController::withRoot(viewController);
  // Held in a member so that it outlives this call and is there for the transition. The next
  // custom modal replaces it.
  customPresentationController_ = CustomPresentationController::make(navigation, presenting, inFullScreen);
  navigation->setTransitioningDelegate(customPresentationController_);
  presenting->present(navigation, animated, std::move(completion));
}

void MTFeatureRouter::dismissModalViewControllerAnimated(bool animated, std::function<void()> completion) {
  rootViewController_->dismissModalViewControllerAnimated(animated, std::move(completion));
}

void MTFeatureRouter::presentPopoverViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                   const std::shared_ptr<ui::View>& customView) {
  presentPopoverViewController(viewController, customView ? customView->bounds() : ui::Rect());
}

void MTFeatureRouter::presentPopoverViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                   ui::Rect frame) {
  if (KVApplicationBlock::holds("a pop-over")) return;
  if (!viewController) return;
  // The distance from the anchor's left edge to the right edge of the root is kept, so that
  // willRepositionPopover can find the anchor again when the width changes.
  popoverRightMargin_ = rootViewController_->view()->frame().size.width - frame.origin.x;
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  dismissPopoverViewControllerAnimated(true, [weak, viewController, frame] {
    auto self = weak.lock();
    if (!self) return;
    viewController->setPreferredContentSize({280, 200});
    viewController->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    auto popover = viewController->popoverPresentationController();
    // Stored only at this point, because the dismissal above clears the member just before it runs
    // this completion; set earlier, it would be lost.
    self->popoverPresentationController_ = popover;
    if (popover) {
      popover->setSourceRect(frame);
      popover->setSourceView(self->rootViewController_->view());
      // As delegate the router hears of a new position and of the pop-over's end, which clears the
      // member again.
      popover->setDelegate(self);
      popover->setBackgroundColor(ui::Color::white());
    }
    self->rootViewController_->presentViewController(viewController, true);
  });
}

void MTFeatureRouter::dismissPopoverViewControllerAnimated(bool animated, std::function<void()> completion) {
  auto popover = popoverPresentationController_;
  auto presented = popover ? popover->presentedViewController() : nullptr;
  // With no pop-over on show the completion runs at once, within the call. Callers can therefore
  // put this method first in a chain without asking whether there is anything to dismiss.
  if (!presented) {
    popoverPresentationController_.reset();
    return runOnce(completion);
  }
  std::weak_ptr<MTFeatureRouter> weak = weak_from_this();
  presented->dismiss(animated, [weak, completion] {
    // Cleared before the completion runs, since the completion may present the next pop-over and
    // store it in the same member.
    if (auto self = weak.lock()) self->popoverPresentationController_.reset();
    runOnce(completion);
  });
}

void MTFeatureRouter::willRepositionPopover(ui::PopoverPresentationController&, ui::Rect& rect,
                                            std::shared_ptr<ui::View>&) {
  // Keeps the distance from the right edge. An anchor at x 700 in a root 1024 wide has a margin of
  // 324; at a width of 768 it moves to x 444.
  rect.origin.x = rootViewController_->view()->frame().size.width - popoverRightMargin_;
}

void MTFeatureRouter::popoverPresentationControllerDidDismissPopover(ui::PopoverPresentationController& p) {
  p.setDelegate(nullptr);
  // Cleared so that the next dismissPopoverViewControllerAnimated finds nothing to dismiss and
  // goes straight on.
  popoverPresentationController_.reset();
}

// --- lookups

std::shared_ptr<ui::ViewController> MTFeatureRouter::activeModalViewController() {
  std::shared_ptr<ui::ViewController> c;
  // The search starts at the window's root view controller. Without a delegate, a window or a root
  // in it, the router's own root is the start.
  auto window = ui::Application::shared().delegate() ? ui::Application::shared().delegate()->window() : nullptr;
  if (window) c = window->rootViewController();
  if (!c) c = rootViewController_;
  if (!c) return nullptr;
  // Each round goes one step deeper. The limit of 64 ends the search should the links between
  // screens form a loop, and the screen reached by then is used.
  for (int guard = 0; guard < 64; ++guard) {
    // A presented screen is followed only when the current one is its direct presenter. With
    // settings shown in a navigation controller over the root, the search goes from the root to
    // that controller and then to the settings on top of its stack.
    if (auto presented = c->presentedViewController(); presented && presented->presentingViewController() == c) {
      c = presented;
      continue;
    }
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(c);
    auto split = std::dynamic_pointer_cast<MTSplitViewController>(c);
    std::vector<std::shared_ptr<ui::ViewController>> stack;
    if (navigation) stack = navigation->viewControllers();
    if (split) stack = split->viewControllers();
    // A plain container is not searched for its current child: only a modal screen presented by
    // one of its children leads on. Without one the container itself is the result, as for the
    // root with nothing presented.
    if (!navigation && !split) {
      std::shared_ptr<ui::ViewController> next;
      for (const auto& child : c->childViewControllers()) {
        if (auto presented = child->presentedViewController(); presented && presented->presentingViewController() == child) {
          foundation::Log::warning("you should avoid presenting modals from child view controllers");
          next = presented;
          break;
        }
      }
      if (!next) break;
      c = next;
      continue;
    }
    // In a stack or split view the last screen is the next step unless the loop below finds a
    // modal screen, which then takes precedence.
    std::shared_ptr<ui::ViewController> next = stack.empty() ? nullptr : stack.back();
    for (const auto& vc : stack) {
      if (!vc) continue;
      // A modal screen presented directly by a member ends the loop, even over one found earlier
      // on a child of another member. One found on a child does not end it, so a later find
      // replaces it.
      if (auto presented = vc->presentedViewController(); presented && presented->presentingViewController() == vc) {
        next = presented;
        break;
      }
      for (const auto& child : vc->childViewControllers()) {
        if (auto presented = child->presentedViewController();
            presented && presented->presentingViewController() == child) {
          foundation::Log::warning("you should avoid presenting modals from child view controllers");
          next = presented;
        }
      }
    }
    // An empty stack, or a step that leads nowhere new, means that the deepest screen has been
    // reached.
    if (!next || next == c) break;
    c = next;
  }
  // On the phone, the root with nothing over it stands for its visible screen, so custom modals
  // are presented from there and not from the root.
  if (!isPad() && c == rootViewController_ && rootViewController_->visibleViewController()) {
    return rootViewController_->visibleViewController();
  }
  return c;
}

std::shared_ptr<ui::ViewController> MTFeatureRouter::activeFeatureViewController() {
  auto result = activeModalViewController();
  if (!result) return nullptr;
  if (!std::dynamic_pointer_cast<KVViewController>(result) && result->presentingViewController() &&
      result->presentingViewController() != result) {
    // A presented non-screen (an alert, a navigation) stands for what it was presented on.
    if (!std::dynamic_pointer_cast<ui::NavigationController>(result)) result = result->presentingViewController();
  }
  // The steps from here on feed each other: the root gives its last child, a navigation controller
  // its top screen, a split view its detail. On a tablet with nothing presented the result goes
  // from the root to the split view and on to the detail screen.
  if (result == rootViewController_ && !rootViewController_->childViewControllers().empty()) {
    result = rootViewController_->childViewControllers().back();
  }
  if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(result)) {
    result = navigation->viewControllers().empty() ? nullptr : navigation->viewControllers().back();
  }
  if (auto split = std::dynamic_pointer_cast<MTSplitViewController>(result)) {
    result = split->viewControllers().empty() ? nullptr : split->viewControllers().back();
    auto detailNavigation = split->detailViewNavigationController();
    // Two or more screens in the detail stack mean that one has been pushed, and the pushed one is
    // the active feature. With a single screen the split view's last view controller stands.
    if (detailNavigation && detailNavigation->viewControllers().size() >= 2) {
      result = detailNavigation->viewControllers().back();
    }
  }
  return result;
}
