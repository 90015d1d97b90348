#include "Source/account/Setup/MTSetupPresenter.h"

#include "Source/account/Setup/MTSetupError.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVPlace.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVPushRegistrationManagerProtocol.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/router/DeeplinkManager.h"
#include "Source/shell/router/MTFloatingActionManager.h"
#include "Source/shell/KVError.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

std::shared_ptr<KVUser> appUser() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  return configuration ? configuration->appUser() : nullptr;
}

// The merchant a run without merchant selector takes: the user's merchant login when it is one
// of the user's merchants, else the user's first merchant by identifier.
std::optional<std::string> merchantToSetUp() {
  auto user = appUser();
  if (!user) return std::nullopt;
  auto merchants = user->merchants();
  auto login = user->merchantLogin();
  for (const auto& merchant : merchants) {
    if (login && merchant->identifier() == login->identifier()) return merchant->identifier();
  }
  std::optional<std::string> first;
  for (const auto& merchant : merchants) {
    const auto id = merchant->identifier();
    if (id && (!first || *id < *first)) first = id;
  }
  if (!first && login) first = login->identifier();
  return first;
}

}  // namespace

std::shared_ptr<MTSetupPresenter> MTSetupPresenter::presenterWithConfiguredDependencies() {
  auto presenter = std::make_shared<MTSetupPresenter>();
  presenter->setDataManager(std::make_shared<MTSetupDataManager>());
  return presenter;
}

std::shared_ptr<MTSetupPresenter> MTSetupPresenter::self() {
  return std::static_pointer_cast<MTSetupPresenter>(shared_from_this());
}

void MTSetupPresenter::handleLoginPreselectedMerchantOnCompletion(std::function<void(bool)> completion) {
  auto deeplinks = DeeplinkManager::sharedInstance();
  const auto permalink = deeplinks ? deeplinks->preselectedMerchant() : std::nullopt;
  if (!permalink || permalink->empty()) {
    if (completion) completion(false);
    return;
  }
  auto me = self();
  checkAvailabilitySelectionForMerchant(
      *permalink, false,
      [me, completion](std::optional<std::string> identifier, std::optional<std::string>,
                       std::shared_ptr<MTAbstractError>) {
        if (identifier && !identifier->empty()) {
          me->setNoUISelection(true);
          me->didSelectMerchantWithIdentifier(*identifier);
          if (completion) completion(true);
          return;
        }
        MTNotificationManager::postCleanupDeeplinkDataNotification();
        if (completion) completion(false);
      });
}

void MTSetupPresenter::checkAvailabilitySelectionForMerchant(const std::string& permalink, bool,
                                                             AvailabilityCompletion completion) {
  auto user = appUser();
  for (const auto& merchant : user ? user->merchants() : std::vector<std::shared_ptr<KVMerchant>>{}) {
    if (merchant->permalink() == permalink) {
      if (completion) completion(merchant->identifier(), merchant->name(), nullptr);
      return;
    }
  }
  if (completion) completion(std::nullopt, std::nullopt, nullptr);
}

void MTSetupPresenter::presentViewFromViewController(const std::shared_ptr<ui::ViewController>& viewController,
                                                     MTPresentationStyle, std::function<void()> completion) {
  presentMerchantViewFromViewController(viewController, std::move(completion), true);
}

void MTSetupPresenter::presentMerchantViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                                             std::function<void()> completion, bool) {
  selectedMerchant_.reset();
  selectedPlace_.reset();
  noUISelection_ = false;
  presentingViewController_ = from;
  const auto merchant = merchantToSetUp();
  if (!merchant) {
    auto error = std::make_shared<MTSetupError>(
        MTSetupError::setupMerchantError(std::make_shared<KVError>(KVError::errorWithCode(1000))));
    if (auto d = delegate()) d->didFailSetupWithError(error);
    retainedDelegate_.reset();
    return;
  }
  didSelectMerchantWithIdentifier(*merchant);
  (void)completion;  // no screen is presented, so the presentation never completes
}

void MTSetupPresenter::presentPlaceViewFromViewController(const std::shared_ptr<ui::ViewController>& from,
                                                          std::function<void()>) {
  presentingViewController_ = from;
  foundation::Log::info("No place selector in this build");
}

void MTSetupPresenter::didSelectMerchantWithIdentifier(const std::string& merchantIdentifier) {
  if (!KXProgressHUD::isVisible()) KXProgressHUD::show();
  selectedMerchant_ = merchantIdentifier;
  auto me = self();
  // An identifier the store does not hold leaves the current merchant and its stored keys alone.
  if (!dataManager_->setAppMerchantWithIdentifier(merchantIdentifier)) {
    didFailSetupMerchant(MTSetupError::setupMerchantError(std::make_shared<KVError>(KVError::errorWithCode(1000))));
    return;
  }
  dataManager_->getMessages();
  dataManager_->getMerchantFeaturesOnCompletion(
      [me](const std::shared_ptr<KVMerchant>& answered, const std::optional<foundation::DomainError>& error) {
        me->dataManager_->persistMerchantInfo();
        auto merchant = (answered && !error) ? answered : me->dataManager_->currentMerchant();
        if (!merchant) {
          auto underlying = error ? std::make_shared<foundation::DomainError>(*error) : nullptr;
          me->didFailSetupMerchant(MTSetupError::setupMerchantError(underlying));
          return;
        }
        me->didSetupMerchant();
        KVPushRegistrationManagerProtocol::shared().registerForNotificationChannels();
        foundation::NotificationCenter::defaultCenter().post(MTFloatingActionManager::kMerchantFeaturesDidChangeKey);
      });
}

void MTSetupPresenter::didSetupMerchant() {
  KXProgressHUD::dismiss();
  MTNotificationManager::postMerchantDidChangeNotification();
  if (noUISelection_) {
    finish(std::nullopt);
    return;
  }
  // No onboarding pages in this build: the run ends as if they had been seen.
  didFinishOnboarding();
}

void MTSetupPresenter::didFinishOnboarding() {
  KXProgressHUD::dismiss();
  finish(selectedPlace_);
}

void MTSetupPresenter::finish(const std::optional<std::string>& place) {
  auto merchant = selectedMerchant_ ? KVMerchant::fetchWithIdentifier(*selectedMerchant_) : nullptr;
  auto placeObject = place ? KVPlace::fetchWithIdentifier(*place) : nullptr;
  if (auto d = delegate()) d->didFinishSetupWithMerchant(merchant, placeObject);
  retainedDelegate_.reset();
}

void MTSetupPresenter::didFailSetupMerchant(const MTAbstractError& error) {
  KXProgressHUD::dismiss();
  // No screen of this run is up: the screen that started it shows the error.
  if (auto screen = std::dynamic_pointer_cast<KVViewController>(presentingViewController_.lock())) screen->showError(error);
  auto shared = std::make_shared<MTAbstractError>(error);
  if (auto d = delegate()) d->didFailSetupWithError(shared);
  retainedDelegate_.reset();
}
