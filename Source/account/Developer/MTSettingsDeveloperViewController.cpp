/*
 * Runs the developer page, whose rows come from KVSettingsDeveloper and whose actions arrive by
 * name in performAction. The page is normally created inside its own navigation controller, and
 * the server list and the tweaks page are pushed onto that same stack. Done closes the stack as a
 * whole. The page keeps the current server presenter in servers_.
 */
#include "Source/account/Developer/MTSettingsDeveloperViewController.h"

#include "Source/account/Developer/KVSettingsDeveloper.h"
#include "Source/account/Developer/KVTweaksViewController.h"
#include "Source/account/Developer/MTServersPresenter.h"
#include "Source/account/Developer/MTServersViewController.h"
#include "Source/shell/module/KVOrientedNavigationController.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

void MTSettingsDeveloperViewController::registerClass() {
  // The registry receives a factory rather than an instance, so each call of it builds a new page
  // and a new navigation stack.
  MTClassRegistry::registerViewControllerClass("MTSettingsDeveloperViewController",
                                               [] { return wrappedSettingDeveloperViewController(); });
}

std::shared_ptr<ui::NavigationController> MTSettingsDeveloperViewController::wrappedSettingDeveloperViewController() {
  return KVOrientedNavigationController::withRoot(std::make_shared<MTSettingsDeveloperViewController>());
}

void MTSettingsDeveloperViewController::viewDidLoad() {
  KVSettingsBasicViewController::viewDidLoad();
  setTitle(KVSettingsProtocol::localized("Developer", "no need for localization"));
  // The button belongs to this page's navigation item, so a strong capture in its handler would
  // form a cycle and keep the page alive after it closes.
  std::weak_ptr<MTSettingsDeveloperViewController> weak = sharedAs<MTSettingsDeveloperViewController>();
  navigationItem()->setLeftBarButtonItem(
      ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::Done, [weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->dismissWrappedViewController();
      }));
  if (auto navigation = navigationController()) navigation->navigationBar()->setTranslucent(false);
}

std::shared_ptr<KVSettingsProtocol> MTSettingsDeveloperViewController::makeSettings() {
  return std::make_shared<KVSettingsDeveloper>();
}

void MTSettingsDeveloperViewController::performAction(const std::string& action) {
  // Names are matched by their exact text and an unknown one does nothing, so a new action needs
  // its own branch here.
  if (action == "presentServers") {
    presentServers();
  } else if (action == "presentTweaks") {
    presentTweaks();
  }
}

void MTSettingsDeveloperViewController::presentServers() {
  // A new presenter is made each time, so the list is read again from the configuration.
  servers_ = MTServersPresenter::presenterWithConfiguredDependencies();
  std::weak_ptr<MTSettingsDeveloperViewController> weak = sharedAs<MTSettingsDeveloperViewController>();
  auto presenter = servers_;
  // The block runs inside this call, after the servers are loaded, so the view it pushes already
  // has its rows. It holds the presenter strongly but this page weakly, and pushes nothing if the
  // page or its navigation controller is gone.
  servers_->preparePresenterWithViewPresentationBlock([weak, presenter] {
    auto self = weak.lock();
    auto navigation = self ? self->navigationController() : nullptr;
    if (navigation) navigation->pushViewController(presenter->prepareViewForPresentation(), true);
  });
}

void MTSettingsDeveloperViewController::presentTweaks() {
  if (auto navigation = navigationController()) navigation->pushViewController(std::make_shared<KVTweaksViewController>(), true);
}

void MTSettingsDeveloperViewController::dismissWrappedViewController() {
  // The navigation controller is what gets presented when the page is wrapped; the page itself is
  // used only when it stands alone.
  std::shared_ptr<ui::ViewController> shown = navigationController();
  if (!shown) shown = sharedAs<ui::ViewController>();
  // Without a presenting controller there is nothing to dismiss, so the call has no effect.
  if (shown->presentingViewController()) shown->dismiss(true);
}
