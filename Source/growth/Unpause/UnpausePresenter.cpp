/*
 * Drives the un-pause offer from the check of the deal to the success screen. A passed check shows
 * a banner after a delay; a tap on it opens the screen, which loads the deal's detail, and the
 * merchant then confirms the un-pause or declines it in a sheet. Requests go to the interactor and
 * their answers come back through the didRequest and didFail methods. The offer's message is
 * acknowledged when the deal was un-paused, was declined for good or does not qualify.
 * Notifications hide or drop the banner in the meantime.
 */
#include "Source/growth/Unpause/UnpausePresenter.h"

#include "Source/growth/Unpause/UnpauseSuccessViewController.h"
#include "Source/growth/Unpause/UnpauseViewController.h"
#include "Source/shell/router/MTRouterModules.h"

#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentationController.h"

// The observers capture a raw pointer because shared_from_this() cannot be used before
// construction has finished.
UnpausePresenter::UnpausePresenter()
    : creator_(std::make_shared<UnpauseObjectCreator>()),
      interfaceIdiom_(ui::Application::shared().idiom()),
      sharedRouter_(MTFeatureRouter::sharedRouter()) {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Removed in the destructor, so the raw pointer never outlives the presenter. A push does not
  // end the offer: its banner gives the push's banner its turn and comes back after it.
  for (const char* name :
       {MTMerchantDidChangeNotification, MTUserDidSignOutNotification, MTUserModeDidChangeNotification}) {
    // These three drop the banner entirely; it takes another passed check to build a new one.
    observers_.push_back(center.addObserver(this, name, [this](const foundation::Notification&) { dismissUnpauseBanner(); }));
  }
  // A redemption only hides the banner and keeps the object, so that the exit can show it again.
  observers_.push_back(
      center.addObserver(this, MTRedemptionFlowStrated, [this](const foundation::Notification&) { handleRedemptionStarted(); }));
  observers_.push_back(
      center.addObserver(this, MTRedemptionFlowExited, [this](const foundation::Notification&) { handleRedemptionExited(); }));
}

UnpausePresenter::~UnpausePresenter() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // A token that is not in observers_ would not be removed here, and its closure would then run on
  // a destroyed presenter. New observers have to be added to that list.
  for (const auto& token : observers_) center.removeObserver(token);
}

// Works only while a shared_ptr owns the presenter; otherwise shared_from_this() throws. The
// static cast is enough, as the object is known to be an UnpausePresenter.
std::shared_ptr<UnpausePresenter> UnpausePresenter::self() {
  return std::static_pointer_cast<UnpausePresenter>(shared_from_this());
}

void UnpausePresenter::click(const std::string& widget, const std::string& content) const {
  unpauseTracker_.sendSXClick(widget, content, std::nullopt);
}

// Null when there is no view or when the view is not a controller, so callers test the result
// before they show an alert on it.
std::shared_ptr<ui::ViewController> UnpausePresenter::viewAsController() const {
  return std::dynamic_pointer_cast<ui::ViewController>(view());
}

void UnpausePresenter::eventHandleUnpauseMessage() {
  // The answer arrives in didRequestCheckUnpausableDeal() or in
  // didFailRequestCheckUnpausableDealWithError().
  if (auto input = interactor()) input->requestCheckUnpausableDeal();
}

void UnpausePresenter::acknowledgeMessage() {
  // Not acknowledged, the offer comes again with a later fetch and is checked again then.
  if (KVApplicationBlock::holds("the answer to the un-pause offer")) return;
  auto input = interactor();
  // No answer is awaited and messageUUID_ stays set, so a second call would send the
  // acknowledgement again.
  if (messageUUID_ && input) input->requestMessageAcknowledgeWithMessageUUID(*messageUUID_);
}

// MARK: Banner

void UnpausePresenter::didRequestCheckUnpausableDeal() {
  std::weak_ptr<UnpausePresenter> weakSelf = self();
  // The closure holds the presenter weakly, as it may be gone when the delay ends. Whether the
  // banner may appear is decided then, not now.
  foundation::RunLoop::main().postAfter(unpauseBannerDelayShow_, [weakSelf] {
    if (auto presenter = weakSelf.lock()) presenter->showBannerIfAllowed();
  });
}

bool UnpausePresenter::isSafeToPresent() const {
  if (safetyCheck_) return safetyCheck_();
  // Without a router the answer is no, which keeps the banner back.
  return sharedRouter_ && sharedRouter_->isSafeToPresentUnpauseUI();
}

void UnpausePresenter::showBannerIfAllowed() {
  // A further passed check while a banner exists shows that one again and does not build a second.
  if (!unpauseBanner_) {
    // The presenter owns the banner and the banner owns these blocks, so a strong pointer in them
    // would keep both alive for good.
    std::weak_ptr<UnpausePresenter> weakSelf = self();
    unpauseBanner_ = creator_->createUnpauseBanner(
        KVLocalizedString("unpause_banner_title"), KVLocalizedString("unpause_banner_unpause_button_title"),
        "ic_redemptions_tile_icon",
        [weakSelf] {
          auto presenter = weakSelf.lock();
          if (!presenter) return;
          // The banner is dropped before the screen opens, so it does not come back over or after
          // it.
          presenter->dismissUnpauseBanner();
          presenter->click(presenter->unpauseTracker_.SXWidgetBanner, presenter->unpauseTracker_.SXContentBannerClick);
          presenter->showUnpauseScreen();
        },
        [weakSelf] {
          // Hiding the banner by its handle does not acknowledge the message, so the offer can
          // return with a later fetch.
          if (auto presenter = weakSelf.lock()) presenter->dismissUnpauseBanner();
        });
    // The banner gets the same check, so that its decision on a tap agrees with the presenter's.
    if (safetyCheck_ && unpauseBanner_) unpauseBanner_->setSafetyCheck(safetyCheck_);
    if (unpauseBanner_) {
      // Held while a screen (the tour, a redemption) is over the dashboard: it comes when that goes.
      unpauseBanner_->setCoverCheck([weakSelf] {
        auto presenter = weakSelf.lock();
        // True means held. A redemption holds the banner even if the router would allow it, and so
        // does a presenter that no longer exists.
        return !presenter || !presenter->isSafeToPresent() || presenter->ongoingRedemption_;
      });
    }
  }
  if (!unpauseBanner_) return;
  // Without autohide the banner waits for a tap, a dismissal or one of the observed notifications.
  unpauseBanner_->showNotificationWithAutohide(false);
}

void UnpausePresenter::didFailRequestCheckUnpausableDealWithError(const UnpauseError& error) {
  // Other failures, such as a request that did not get through, leave the message open so that the
  // offer can be checked again.
  if (error.code() == UnpauseError::unpausableCriteriaNotMet) acknowledgeMessage();
}

void UnpausePresenter::dismissUnpauseBanner() {
  if (!unpauseBanner_) return;
  unpauseBanner_->hideNotification();
  // Releasing the banner also makes handleRedemptionExited() do nothing, so a dismissed banner
  // does not reappear after a redemption.
  unpauseBanner_.reset();
}

void UnpausePresenter::handleRedemptionStarted() {
  if (unpauseBanner_) unpauseBanner_->hideNotification();
  // Set even when there is no banner yet: one created during the redemption is then held by its
  // cover check.
  ongoingRedemption_ = true;
}

void UnpausePresenter::handleRedemptionExited() {
  // Cleared before the banner is shown, because the cover check reads this flag and would hold the
  // banner back.
  ongoingRedemption_ = false;
  if (unpauseBanner_) unpauseBanner_->showNotificationWithAutohide(false);
}

// MARK: Screen

void UnpausePresenter::showUnpauseScreen() {
  MTAbstractPresenter* base = this;
  base->preparePresenterWithViewPresentationBlock(unlessBlocked("the un-pause screen", [this] {
    auto controller = prepareViewForPresentation();
    if (!controller) return;
    // A presenting provider takes precedence over the router. If neither gives a root controller,
    // nothing is presented.
    auto root = presentingProvider_ ? presentingProvider_()
                                    : (sharedRouter_ ? sharedRouter_->rootViewController() : nullptr);
    auto navigation = ui::NavigationController::withRoot(controller);
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    navigation->setNavigationBarHidden(true);
    if (root) root->present(navigation, true, [] {});
  }));
}

void UnpausePresenter::eventViewReady() {
  // Loading is switched on before the request, since the answer switches it off and must not come
  // first.
  if (auto screen = view()) screen->showLoading(true);
  if (auto input = interactor()) input->requestUnpausableDealDetail();
}

std::shared_ptr<UnpauseDealDO> UnpausePresenter::formatDO(const std::shared_ptr<UnpauseDealDO>& deal) {
  // Formats the object in place and returns the same pointer; null passes through unchanged.
  if (deal) deal->format();
  return deal;
}

void UnpausePresenter::didRequestUnpausableDealDetailWithDeal(const std::shared_ptr<UnpauseDealDO>& deal) {
  if (auto screen = view()) {
    screen->showLoading(false);
    // The texts have no value before formatting, so it has to happen before the screen is set up.
    screen->setupWithDO(formatDO(deal));
  }
}

void UnpausePresenter::didFailRequestUnpausableDealDetailWithError(const UnpauseError& error) {
  if (auto screen = view()) {
    screen->showLoading(false);
    screen->showRequestDetailError(error);
  }
  // Outside the view test, so that a deal that does not qualify is acknowledged even if the screen
  // has already gone.
  if (error.code() == UnpauseError::unpausableCriteriaNotMet) acknowledgeMessage();
}

void UnpausePresenter::eventUnpauseWithDeal(const std::shared_ptr<UnpauseDealDO>& deal) {
  auto controller = viewAsController();
  // This method only asks for confirmation; the request is sent from the confirm action below.
  if (!controller || !deal) return;
  click(unpauseTracker_.SXWidgetAction, unpauseTracker_.SXContentUnpauseClick);
  const auto& info = deal->formattedUnpauseConfirmationMessage();
  // A deal that was never formatted falls back to its bare title.
  auto alert = creator_->createUnpauseConfirmationAlert(KVLocalizedString("unpause_confirmation_title"),
                                                        info ? *info : deal->title(),
                                                        KVLocalizedString("unpause_confirmation_legal_notice"));
  std::weak_ptr<UnpausePresenter> weakSelf = self();
  // The action keeps a copy of the UUID and not the deal, so a later reload of the detail cannot
  // change which deal is un-paused.
  const std::string dealUUID = deal->dealUUID();
  auto confirm = ui::AlertAction::make(KVLocalizedString("unpause_confirmation_confirm_button_title"),
                                       ui::AlertActionStyle::Default, [weakSelf, dealUUID](ui::AlertAction&) {
                                         auto presenter = weakSelf.lock();
                                         if (!presenter) return;
                                         presenter->click(presenter->unpauseTracker_.SXWidgetConfirmation,
                                                          presenter->unpauseTracker_.SXContentConfirmationUnpauseClick);
                                         // The retry of a failed un-pause enters by the same
                                         // method, so both show the loading state and share one
                                         // path.
                                         presenter->eventRequestUnpauseWithDealUUID(dealUUID);
                                       });
  auto cancel = ui::AlertAction::make(KVLocalizedString("general_general_cancel"), ui::AlertActionStyle::Cancel,
                                      [weakSelf](ui::AlertAction&) {
                                        // Cancelling is only tracked: nothing is sent or
                                        // acknowledged, and the merchant can still choose on the
                                        // screen.
                                        if (auto presenter = weakSelf.lock()) {
                                          presenter->click(presenter->unpauseTracker_.SXWidgetConfirmation,
                                                           presenter->unpauseTracker_.SXContentConfirmationCancelClick);
                                        }
                                      });
  alert->addAction(confirm);
  alert->addAction(cancel);
  alert->setPreferredAction(confirm);
  Alert::withController(alert)->showFrom(controller);
}

void UnpausePresenter::eventRequestUnpauseWithDealUUID(const std::string& dealUUID) {
  // Switched on at each attempt, as a failure switches it off before a retry can be pressed.
  if (auto screen = view()) screen->showLoadingUnpause(true);
  if (auto input = interactor()) input->requestUnpauseWithDealUUID(dealUUID);
}

void UnpausePresenter::didRequestUnpauseWithDeal(const std::shared_ptr<UnpauseDealDO>&) {
  // The success screen is reached by a segue from this controller, so a plain ui::ViewController
  // would not do.
  auto controller = std::dynamic_pointer_cast<KVViewController>(view());
  if (!controller) return;
  if (auto screen = view()) screen->showLoadingUnpause(false);
  // Acknowledged before the segue starts, so a success screen that fails to appear does not leave
  // an already accepted offer open.
  acknowledgeMessage();
  std::weak_ptr<UnpausePresenter> weakSelf = self();
  creator_->createSuccessViewFromViewController(
      controller, [weakSelf](const std::shared_ptr<UnpauseSuccessViewController>& screen,
                             const std::optional<foundation::DomainError>&) {
        auto presenter = weakSelf.lock();
        // A null screen covers both a failed segue and a destination of another class, which is
        // why the error is not looked at.
        if (!presenter || !screen) return;
        std::shared_ptr<UnpauseSuccessViewProtocol> successView = screen;
        presenter->unpauseSuccessView_ = successView;
        // The screen gets a weak pointer back, so it does not keep the presenter alive.
        successView->setPresenter(std::weak_ptr<UnpausePresenterProtocol>(presenter));
      });
}

void UnpausePresenter::didFailRequestUnpauseWithError(const UnpauseError& error) {
  if (auto screen = view()) {
    // The loading state ends before the error is shown. The message stays unacknowledged, so the
    // offer remains open for a retry.
    screen->showLoadingUnpause(false);
    screen->showError(error);
  }
}

void UnpausePresenter::eventNotNowWithDeal(const std::shared_ptr<UnpauseDealDO>&,
                                           const std::shared_ptr<ui::View>& senderView) {
  // The sheet needs a controller to appear on; without one the press is not tracked either.
  auto controller = viewAsController();
  if (!controller) return;
  click(unpauseTracker_.SXWidgetAction, unpauseTracker_.SXContentNotNowClick);
  auto sheet = creator_->createNotNowAlert(KVLocalizedString("unpause_not_now_title"));
  std::weak_ptr<UnpausePresenter> weakSelf = self();
  sheet->addAction(ui::AlertAction::make(KVLocalizedString("unpause_not_now_not_ready"), ui::AlertActionStyle::Default,
                                         [weakSelf](ui::AlertAction&) {
                                           auto presenter = weakSelf.lock();
                                           if (!presenter) return;
                                           presenter->click(presenter->unpauseTracker_.SXWidgetDeclination,
                                                            presenter->unpauseTracker_.SXContentNotReadyClick);
                                           // This choice stores a value under kRemindKey and
                                           // leaves the message unacknowledged, unlike the second
                                           // choice below.
                                           KVBasicStore::setNilNumber(true, kRemindKey);
                                           // The qualified name calls the base class's version
                                           // directly, bypassing virtual dispatch.
                                           presenter->MTAbstractPresenter::eventDismissView();
                                         }));
  sheet->addAction(ui::AlertAction::make(KVLocalizedString("unpause_not_now_do_not_refeature"),
                                         ui::AlertActionStyle::Destructive, [weakSelf](ui::AlertAction&) {
                                           auto presenter = weakSelf.lock();
                                           if (!presenter) return;
                                           presenter->click(presenter->unpauseTracker_.SXWidgetDeclination,
                                                            presenter->unpauseTracker_.SXContentDontWantClick);
                                           if (!presenter->messageUUID_) return;
                                           // Declining for good acknowledges the message, just as
                                           // a completed un-pause does.
                                           presenter->acknowledgeMessage();
                                           presenter->MTAbstractPresenter::eventDismissView();
                                         }));
  // On a tablet the sheet is shown as a popover, which needs something to point at: the pressed
  // view and its bounds. Without a sender view the sheet keeps its default style.
  if (ui::Application::shared().isPad() && senderView) {
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::Popover);
    if (auto popover = sheet->popoverPresentationController()) {
      popover->setSourceView(senderView);
      popover->setSourceRect(senderView->bounds());
      // A downward arrow places the popover above the pressed view.
      popover->setPermittedArrowDirections(ui::PopoverArrowDirection::Down);
    }
  }
  // Shown last, after the actions and the popover anchor are in place.
  Alert::withController(sheet)->showFrom(controller);
}

void UnpausePresenter::registerModule() {
  // The storyboard is registered together with the presenter, so that the screen can be created
  // once the presenter asks for its view.
  UnpauseViewController::registerStoryboard();
  // A factory is registered under kClassName and not a finished presenter, so the dependencies are
  // configured when it is called.
  MTRouterModules::registerPresenterClass(kClassName, [] { return presenterWithConfiguredDependencies(); });
}
