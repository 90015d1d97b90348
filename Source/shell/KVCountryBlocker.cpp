#include "Source/shell/KVCountryBlocker.h"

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

std::optional<std::string> KVCountryBlocker::storeLink() {
  const auto value = foundation::Bundle::main().infoValue("KVBlockedCountryStoreLink");
  if (value && value->is_string() && !value->get<std::string>().empty()) return value->get<std::string>();
  return std::nullopt;
}

bool KVCountryBlocker::blockILCountry() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto country = configuration ? configuration->appCountry() : nullptr;
  auto user = configuration ? configuration->appUser() : nullptr;
  const auto code = country ? country->apiCountryCode() : std::nullopt;
  const auto token = user ? user->token() : std::nullopt;
  if (!token || token->empty() || code != kBlockedAPICountryCode) return false;
  // Asked at every activation and by the dashboards: the block that is up stays the only one.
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
