/*
 * Fills the shared floating button's options and sends a chosen one to the router. Creating a
 * manager only hooks it to two notifications and to the merchant data; the button is first filled
 * when setUpFloatingView runs, called from outside or by one of those notifications. Titles,
 * images and badges are rebuilt from the current configuration and the stored booking count, while
 * the choice handler looks up the visible options at the moment of the tap.
 */
#include "Source/shell/router/MTObservation.h"
#include "Source/shell/router/MTFloatingActionManager.h"

#include <algorithm>

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/module/MTFloatingActionViewProtocol.h"
#include "Source/shell/router/MTFeatureRouter.h"

std::shared_ptr<MTFloatingActionManager> MTFloatingActionManager::create(std::weak_ptr<MTFeatureRouter> router) {
  auto manager = std::make_shared<MTFloatingActionManager>();
  manager->router_ = std::move(router);
  // The callbacks hold the manager weakly, so a registration does not keep it alive and a late
  // call does nothing.
  std::weak_ptr<MTFloatingActionManager> weak = manager;
  auto rebuild = [weak](const foundation::Notification&) {
    if (auto self = weak.lock()) self->setUpFloatingView();
  };
  manager->buttonOptionsObserver_ = mt_observation::add(kButtonOptionsDidChangeNotification, rebuild);
  manager->merchantFeaturesObserver_ = mt_observation::add(kMerchantFeaturesDidChangeKey, rebuild);
  // Only the lists are refilled here; the choice handler stays valid because it depends on no list
  // captured earlier.
  manager->merchantData_ = MTMerchantData::shared().add("floating button badges", [weak] {
    if (auto self = weak.lock()) self->mt_configureFloatingView();
  });
  return manager;
}

MTFloatingActionManager::~MTFloatingActionManager() {
  mt_observation::remove(buttonOptionsObserver_);
  mt_observation::remove(merchantFeaturesObserver_);
}

void MTFloatingActionManager::setUpFloatingView() {
  mt_configureFloatingView();
  mt_setDidSelectMenuOptionBlock();
}

void MTFloatingActionManager::mt_configureFloatingView() {
  auto view = MTFloatingActionViewProtocol::sharedView();
  if (!view) return;
  auto& texts = KVLocalizationManager::sharedInstance();
  // The three lists run in parallel, one position per option. With bookings enabled and 3 pending,
  // the images are but_redeem, but_booking and the badges 0, 3.
  std::vector<std::string> titles{texts.localizedStringForKey("navigation_navigation_redeem")};
  std::vector<std::string> imageNames{kRedeemImageName};
  std::vector<long> badges{0};
  if (mt_isBookingEnabled()) {
    titles.push_back(texts.localizedStringForKey("bookings_dashboard_reservations"));
    imageNames.push_back(kBookingImageName);
    badges.push_back(static_cast<long>(mt_numberOfPendingBookings()));
  }
  view->setMenuOptionTitles(std::move(titles));
  view->setMenuOptionImageNames(std::move(imageNames));
  view->setMenuOptionBadgeNumbers(std::move(badges));
  view->resetActionButton();
}

void MTFloatingActionManager::mt_setDidSelectMenuOptionBlock() {
  auto view = MTFloatingActionViewProtocol::sharedView();
  if (!view) return;
  std::weak_ptr<MTFloatingActionManager> weak = weak_from_this();
  std::weak_ptr<MTFloatingActionViewProtocol> weakView = view;
  view->setDidSelectMenuOption([weak, weakView](long index) {
    auto self = weak.lock();
    auto shared = weakView.lock();
    // A negative index must stop here: position() gives -1 for an option that is not visible, so
    // -1 would match it.
    if (!self || !shared || index < 0) return;
    // The index counts visible options, so it is matched by image name. If only but_booking is
    // visible, index 0 opens bookings.
    const auto options = shared->visibleOptions();
    const auto position = [&options](const char* name) {
      auto it = std::find(options.begin(), options.end(), name);
      return it == options.end() ? -1L : static_cast<long>(it - options.begin());
    };
    if (index == position(kRedeemImageName)) {
      self->mt_presentRedeem();
    } else if (index == position(kBookingImageName)) {
      self->mt_presentBooking();
    }
  });
}

void MTFloatingActionManager::mt_presentRedeem() {
  if (auto router = router_.lock()) router->presentRedemptionViewControllerAnimated(true);
}

void MTFloatingActionManager::mt_presentBooking() {
  if (auto router = router_.lock()) router->presentBookingViewControllerAnimated(true);
}

bool MTFloatingActionManager::mt_isBookingEnabled() {
  // A missing configuration, user or merchant counts as bookings disabled.
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  auto merchant = user ? user->merchantLogin() : nullptr;
  return merchant && merchant->bookingsEnabledValue();
}

unsigned long MTFloatingActionManager::mt_numberOfPendingBookings() {
  const auto stored = KVBasicStore::numberForKey(kPendingBookingsCount);
  // A missing or negative count becomes 0; casting -2 to unsigned would give a huge badge number.
  return stored && *stored > 0 ? static_cast<unsigned long>(*stored) : 0;
}
