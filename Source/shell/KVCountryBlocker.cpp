#include "Source/shell/KVCountryBlocker.h"

#include <cstdint>
#include <utility>

#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/KVTokenRenewal.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVUser.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"

namespace {

// The login (KVTokenRenewal's) the block was decided for. Every log-out moves that count on, so
// the decision ends with its login whichever way it ends.
std::optional<std::uint64_t>& blockedLogin() {
  static std::optional<std::uint64_t> login;
  return login;
}

bool loginOfNowIsInBlockedCountry() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto country = configuration ? configuration->appCountry() : nullptr;
  auto user = configuration ? configuration->appUser() : nullptr;
  const auto code = country ? country->apiCountryCode() : std::nullopt;
  const auto token = user ? user->token() : std::nullopt;
  return token && !token->empty() && code == KVCountryBlocker::kBlockedAPICountryCode;
}

// Records what the configuration says of the login of now: true when the block holds it.
bool decide() {
  const std::uint64_t login = KVTokenRenewal::shared().login();
  auto& decided = blockedLogin();
  if (loginOfNowIsInBlockedCountry()) {
    if (decided != login) {
      decided = login;
      foundation::Log::info("Country block: the application is not available in this login's country; nothing goes "
                            "to the marketplace for it but the status check and withdrawals");
    }
    // Closed from this moment, before any alert is up: what the screens ask waits there.
    KVRequestDoor::blockChanged();
    return true;
  }
  if (decided == login) KVCountryBlocker::forget();
  return false;
}

}  // namespace

std::optional<std::string> KVCountryBlocker::storeLink() {
  const auto value = foundation::Bundle::main().infoValue("KVBlockedCountryStoreLink");
  if (value && value->is_string() && !value->get<std::string>().empty()) return value->get<std::string>();
  return std::nullopt;
}

bool KVCountryBlocker::applies() {
  const auto& decided = blockedLogin();
  return decided && *decided == KVTokenRenewal::shared().login() && loginOfNowIsInBlockedCountry();
}

void KVCountryBlocker::forget() {
  if (!std::exchange(blockedLogin(), std::nullopt)) return;
  KVRequestDoor::blockMayHaveChanged();
}

bool KVCountryBlocker::blockILCountry() {
  if (!decide()) return false;
  // Asked at every activation, at every restore of the stored login and by the dashboards: the
  // block that is up stays the only one.
  if (KVApplicationBlock::current() == KVApplicationBlock::Kind::country) return false;

  auto alert = Alert::makeController(KVLocalizedString("general_block_il_title"),
                                         KVLocalizedString("general_block_il_message"), ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make(KVLocalizedString("general_block_il_action"), ui::AlertActionStyle::Default,
                                         [](ui::AlertAction&) {
                                           if (const auto link = storeLink()) {
                                             ui::Application::shared().openURL(*link);
                                           } else {
                                             foundation::Log::warning("No store link is configured for the blocked country");
                                           }
                                           MTFeatureRouterProtocol::sharedRouter().presentLoginScreenViewControllerAndLogout();
                                         }));

  // Over everything, or first in line behind an alert that is up: the application cannot be used
  // here, and nothing opens over it.
  return KVApplicationBlock::show(KVApplicationBlock::Kind::country, Alert::withController(alert));
}
