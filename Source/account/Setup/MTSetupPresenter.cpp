/*
 * Drives a run of setup steps as a chain of child presenters; their answers come back through
 * delegate methods that start the next step or end the run. A chosen merchant goes to the
 * interactor, and once it is set up the tour follows, or the run ends directly when noUISelection_
 * is set. A chosen place also leads to the tour. The first child that needs a screen gets a new
 * navigation controller around it, and later ones are pushed onto that. selectedMerchant_ and
 * selectedPlace_ carry the choices to finish, which looks up the objects for the delegate.
 */
#include "Source/account/Setup/MTSetupPresenter.h"

#include "Source/account/MerchantSelector/MTMerchantSelectorPresenter.h"
#include "Source/account/Onboarding/MTOnboardingPresenter.h"
#include "Source/account/PlaceSelector/MTPlaceSelectorPresenter.h"
#include "Source/account/Setup/MTSetupError.h"
#include "Source/account/Setup/MTSetupViewController.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVPlace.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/shell/module/MTFloatingActionViewProtocol.h"
#include "Source/shell/router/DeeplinkManager.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

void MTSetupPresenter::registerModule() {
  MTMerchantSelectorPresenter::registerModule();
  MTPlaceSelectorPresenter::registerModule();
}

// Needs a presenter already owned by a shared_ptr, so it cannot be used from a constructor. The
// base class supplies shared_from_this, hence the cast back down.
std::shared_ptr<MTSetupPresenter> MTSetupPresenter::self() {
  return std::static_pointer_cast<MTSetupPresenter>(MTAbstractPresenter::shared_from_this());
}

// Null until mt_prepareViewForPresentationWithRootViewController has set a navigation controller.
// mt_present and didFailSetupMerchant use that null to tell whether the flow has a screen up.
std::shared_ptr<MTSetupViewController> MTSetupPresenter::setupViewController() const {
  return std::dynamic_pointer_cast<MTSetupViewController>(viewController());
}

// --- children

std::shared_ptr<MTMerchantSelectorPresenter> MTSetupPresenter::mt_merchantSelectorPresenterFromConfiguration(
    bool fromConfiguration) {
  auto selector = MTMerchantSelectorPresenter::presenterWithConfiguredDependencies();
  selector->setDelegate(self());
  selector->setLoadMerchantsFromConfiguration(fromConfiguration);
  return selector;
}

std::shared_ptr<MTPlaceSelectorPresenter> MTSetupPresenter::mt_placeSelectorPresenter() {
  auto selector = MTPlaceSelectorPresenter::presenterWithConfiguredDependencies();
  selector->setDelegate(self());
  return selector;
}

std::shared_ptr<MTOnboardingPresenter> MTSetupPresenter::mt_onboardingPresenterForcedByUser(bool forced) {
  auto tour = MTOnboardingPresenter::presenterWithConfiguredDependencies();
  tour->setDelegate(std::weak_ptr<MTOnboardingDelegateProtocol>(self()));
  tour->setForcePresentation(forced);
  return tour;
}

// --- starting a run

void MTSetupPresenter::startRun(const std::shared_ptr<ui::ViewController>& from) {
  // Drops the choices of an earlier run on the same presenter, so that finish cannot report them
  // for this one. The starting screen is held weakly and may be gone by the time mt_presentFlow
  // needs it.
  selectedMerchant_.reset();
  selectedPlace_.reset();
  presentingViewController_ = from;
}

void MTSetupPresenter::presentViewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                     MTPresentationStyle, std::function<void()> completion) {
  presentMerchantViewFromViewController(viewController, std::move(completion), true);
}

void MTSetupPresenter::presentMerchantViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                                             std::function<void()> completion,
                                                             bool loadFromConfiguration) {
  startRun(from);
  // A link may have set this flag on the same presenter. Left true, it would make didSetupMerchant
  // end the run without the tour.
  noUISelection_ = false;
  mt_present(mt_merchantSelectorPresenterFromConfiguration(loadFromConfiguration), std::move(completion));
}

void MTSetupPresenter::presentPlaceViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                                          std::function<void()> completion) {
  startRun(from);
  mt_present(mt_placeSelectorPresenter(), std::move(completion));
}

void MTSetupPresenter::presentOnboardingViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                                               std::function<void()> completion) {
  startRun(from);
  // Forced, because the user asked for the tour. The merchant and place steps pass false and leave
  // it to the tour whether it is due. No merchant is selected in this run, so finish hands the
  // delegate a null one.
  mt_present(mt_onboardingPresenterForcedByUser(true), std::move(completion));
}

// --- presenting a child

void MTSetupPresenter::mt_present(const std::shared_ptr<MTAbstractPresenter>& child, std::function<void()> completion) {
  // The progress HUD stays up until the child's screen is presented, when done takes it down. A
  // child that needs no screen never runs done, which is why the methods taking the children's
  // answers dismiss the HUD themselves.
  KXProgressHUD::show();
  mt_updateFloatingActionView();
  auto done = [completion] {
    KXProgressHUD::dismiss();
    if (completion) completion();
  };
  if (auto navigation = setupViewController()) {
    // A screen of this run is up: the next one is pushed onto its stack.
    child->presentViewFromViewController(navigation->topViewController(), MTPresentationStylePush, done);
    return;
  }
  // The blocks hold the presenter strongly: callers keep no reference, so it has to survive here
  // until the child decides.
  auto me = self();
  // Whether the block runs is the child's decision (a real choice, a tour that is due).
  child->preparePresenterWithViewPresentationBlock([me, child, done] {
    // The child's scene is made first, as it becomes the root of the navigation controller. The
    // qualified call then runs the base class's own preparation for this presenter, and its block
    // wraps the scene and presents the flow.
    auto scene = child->prepareViewForPresentation();
    me->MTAbstractPresenter::preparePresenterWithViewPresentationBlock([me, scene, done] {
      auto navigation = me->mt_prepareViewForPresentationWithRootViewController(scene);
      navigation->setModalPresentationStyle(UIBarButtonItemRedemption::systemVersionDependingModalPresentationStyle());
      me->mt_restoreFloatingActionViewIfNeeded();
      me->mt_presentFlow(navigation, done);
    });
  });
}

void MTSetupPresenter::mt_presentFlow(const std::shared_ptr<MTSetupViewController>& navigation,
                                      std::function<void()> done) {
  // The HUD from mt_present would otherwise stay up with no screen left to present from, so it is
  // dismissed here before giving up.
  auto from = presentingViewController_.lock();
  if (!from) {
    foundation::Log::warning("MTSetupPresenter has no screen to present its steps from");
    KXProgressHUD::dismiss();
    return;
  }
  if (auto shown = from->presentedViewController(); shown && shown != navigation) {
    // Something is up over the screen (the status check's alert after a login, say): a screen
    // presents one controller at a time, so the flow follows once that one has gone.
    auto me = self();
    // Looks again every 0.2 seconds for as long as something else is up. If an alert closes after
    // 0.5 seconds, the looks at about 0, 0.2 and 0.4 find it and the one at about 0.6 presents the
    // flow. The block keeps the presenter, the navigation controller and done alive meanwhile.
    foundation::RunLoop::main().postAfter(kPresentRetryInterval, [me, navigation, done] { me->mt_presentFlow(navigation, done); });
    return;
  }
  from->present(navigation, true, std::move(done));
}

std::shared_ptr<MTSetupViewController> MTSetupPresenter::mt_prepareViewForPresentationWithRootViewController(
    const std::shared_ptr<ui::ViewController>& root) {
  auto navigation = MTSetupViewController::withRoot(root);
  // The navigation controller holds the presenter strongly, which keeps it alive while the flow is
  // shown. After setView, setupViewController finds this controller and mt_present pushes the
  // later steps onto it.
  navigation->setPresenter(self());
  setView(navigation);
  return navigation;
}

void MTSetupPresenter::mt_updateFloatingActionView() {
  auto button = MTFloatingActionViewProtocol::sharedView();
  // A button that is absent or already hidden leaves the flag untouched, so hiding it here is the
  // one thing that asks for a later restore.
  if (!button || !button->isVisible()) return;
  restoreFloatingActionViewVisibility_ = true;
  button->dismiss({});
}

void MTSetupPresenter::mt_restoreFloatingActionViewIfNeeded() {
  auto button = MTFloatingActionViewProtocol::sharedView();
  if (!button || !restoreFloatingActionViewVisibility_) return;
  button->setHiddenOptions({});
  // Held weakly so that the button's animation does not prolong the presenter's life. The
  // notification goes out only if the animation finished and the presenter still exists, since it
  // is sent as the notification's object.
  std::weak_ptr<MTSetupPresenter> weak = self();
  button->show([weak](bool finished) {
    auto me = weak.lock();
    if (!finished || !me) return;
    foundation::NotificationCenter::defaultCenter().post(KVViewController::kFloatingButtonOptionsDidChangeNotification,
                                                         me);
  });
}

// --- the merchant

void MTSetupPresenter::didSelectMerchantWithIdentifier(const std::string& merchantIdentifier) {
  // Reached from the merchant list, whose presentation has taken the HUD down, and from a link
  // without any screen. The check avoids a second show when the HUD is still up.
  if (!KXProgressHUD::isVisible()) KXProgressHUD::show();
  // Recorded before the request, because finish later looks the merchant up by this identifier and
  // didSetupMerchant ignores the one it is given.
  selectedMerchant_ = merchantIdentifier;
  if (auto input = interactor()) input->setAppMerchantWithIdentifier(merchantIdentifier);
}

void MTSetupPresenter::didSetupMerchant(const std::string&) {
  KXProgressHUD::dismiss();
  MTNotificationManager::postMerchantDidChangeNotification();
  // The run goes on at the next pass, once the interactor has announced the merchant's features
  // (right after this call). Ended here, a run without screens (or with the tour seen) had the
  // router build the dashboard before that announcement, which then made the new dashboard load
  // everything a second time.
  auto me = self();
  foundation::RunLoop::main().post([me] {
    if (me->noUISelection_) {
      me->finish(std::nullopt);
      return;
    }
    me->mt_present(me->mt_onboardingPresenterForcedByUser(false), {});
  });
}

void MTSetupPresenter::didFailSetupMerchant(const MTAbstractError& error) {
  KXProgressHUD::dismiss();
  // Shown on the flow's own screen if there is one, else on the screen that started the run. With
  // neither, the delegate alone hears of the failure.
  if (auto navigation = setupViewController()) {
    navigation->showError(error);
  } else if (auto screen = std::dynamic_pointer_cast<KVViewController>(presentingViewController_.lock())) {
    screen->showError(error);
  }
  // The error arrives as a reference that belongs to the caller, while the delegate takes a shared
  // pointer, so a copy is made.
  fail(std::make_shared<MTAbstractError>(error));
}

// --- the children's answers

void MTSetupPresenter::merchantSelectionDidFailWithError(const std::shared_ptr<MTAbstractError>& error) {
  KXProgressHUD::dismiss();
  fail(error);
}

void MTSetupPresenter::didSelectPlaceWithIdentifier(const std::optional<std::string>& placeIdentifier) {
  KXProgressHUD::dismiss();
  // Kept until the tour is over: didFinishOnboarding passes it to finish. An empty optional is
  // accepted and ends the run with a null place.
  selectedPlace_ = placeIdentifier;
  mt_present(mt_onboardingPresenterForcedByUser(false), {});
}

void MTSetupPresenter::placeSelectionDidFailWithError(const std::shared_ptr<MTAbstractError>&) {
  KXProgressHUD::dismiss();
  // A place is not required: the run ends without one.
  finish(std::nullopt);
}

void MTSetupPresenter::didFinishOnboarding() {
  KXProgressHUD::dismiss();
  finish(selectedPlace_);
}

// Ends a run with success. The merchant is null when none was selected, as after a tour or place
// run, so the delegate has to expect that.
void MTSetupPresenter::finish(const std::optional<std::string>& place) {
  auto merchant = selectedMerchant_ ? KVMerchant::fetchWithIdentifier(*selectedMerchant_) : nullptr;
  auto placeObject = place ? KVPlace::fetchWithIdentifier(*place) : nullptr;
  // Emptied before the delegate is called, so a delegate that starts another run and lends itself
  // again is not cleared afterwards. The local keeps it alive until this method returns, even if
  // nobody else holds it.
  auto lent = std::move(retainedDelegate_);
  if (auto d = delegate()) d->didFinishSetupWithMerchant(merchant, placeObject);
}

void MTSetupPresenter::fail(const std::shared_ptr<MTAbstractError>& error) {
  // Same handover as in finish: the loan ends here, but the delegate lives through the call.
  auto lent = std::move(retainedDelegate_);
  if (auto d = delegate()) d->didFailSetupWithError(error);
}

// --- a merchant named by a link

void MTSetupPresenter::handleLoginPreselectedMerchantOnCompletion(std::function<void(bool)> completion) {
  auto deeplinks = DeeplinkManager::sharedInstance();
  const auto permalink = deeplinks ? deeplinks->preselectedMerchant() : std::nullopt;
  if (!permalink || permalink->empty()) {
    if (completion) completion(false);
    return;
  }
  auto me = self();
  // Passing false keeps the selector from loading its merchants from the configuration. The name
  // in the link is turned into an identifier there; an empty or missing identifier counts as no
  // access, whatever the error says.
  checkAvailabilitySelectionForMerchant(
      *permalink, false,
      [me, completion](std::optional<std::string> identifier, std::optional<std::string>,
                       std::shared_ptr<MTAbstractError>) {
        if (identifier && !identifier->empty()) {
          // Set before the selection, so that didSetupMerchant skips the tour. A successful setup
          // posts its ending to a later pass of the run loop, which lets completion(true) come
          // before the delegate's call.
          me->setNoUISelection(true);
          me->didSelectMerchantWithIdentifier(*identifier);
          if (completion) completion(true);
          return;
        }
        // Tells observers to drop the link's data before the alert appears. The login goes on with
        // false only once the alert is answered.
        MTNotificationManager::postCleanupDeeplinkDataNotification();
        KXProgressHUD::dismiss();
        auto alert = Alert::initWithTitle(KVLocalizedString("deeplink_no_access_title"),
                                          KVLocalizedString("deeplink_cant_change_merchant_message"), std::nullopt,
                                          nullptr, std::vector<std::string>{KVLocalizedString("general_general_ok")},
                                          [completion](long, const std::string&) {
                                            if (completion) completion(false);
                                          });
        // Its OK only acknowledges, and its block takes the login on to the choice of merchant:
        // Escape goes through it, so the login never stops here.
        alert->setAcknowledgingAction(0);
        alert->show();
      });
}

void MTSetupPresenter::checkAvailabilitySelectionForMerchant(const std::string& permalink, bool refreshMerchants,
                                                             AvailabilityCompletion completion) {
  auto selector = mt_merchantSelectorPresenterFromConfiguration(refreshMerchants);
  selector->checkAvailabilitySelectionForMerchant(
      permalink, [completion](const std::optional<std::string>& identifier, const std::optional<std::string>& name,
                              const std::shared_ptr<MTAbstractError>& error) {
        if (completion) completion(identifier, name, error);
      });
}
