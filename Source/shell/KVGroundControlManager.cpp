#include "Source/shell/KVGroundControlManager.h"

#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVGroundControlAPIClient.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVGroundControlInfo.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTGroundControl.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/ui/Application.h"

namespace {

void showUpdateAlert(const KVGroundControlInfo& info) {
  const std::string message = info.updateMessage().value_or("");
  const auto link = info.updateLink();
  const auto open = [link](long, const std::string&) { KVGroundControlManager::openUpdateLink(link); };
  const std::string title = KVLocalizedString("general_update_general_app_update_title");
  if (info.updateType() == KVGroundControlInfo::kUpdateTypeRequired) {
    auto alert = Alert::initWithTitle(
        title, KVLocalizedFormat("general_update_general_app_update_must_update_message", {message}), std::nullopt, {},
        std::vector<std::string>{KVLocalizedString("general_update_general_app_update_action_update")}, open);
    // The back end has retired this version: a block, which neither Escape nor a click beside
    // takes away; only its button answers it.
    alert->controller()->setModalInPopover(true);
    alert->show();
  } else if (info.updateType() == KVGroundControlInfo::kUpdateTypeSuggested) {
    Alert::showAlertWithTitle(title, KVLocalizedFormat("general_update_general_app_update_should_update_message", {message}),
                              KVLocalizedString("general_general_dismiss"), {},
                              std::vector<std::string>{KVLocalizedString("general_update_general_app_update_action_show")},
                              open);
  }
}

}  // namespace

void KVGroundControlManager::checkAppStatusForced(bool forced) {
  const double now = foundation::RunLoop::main().now();
  const double last = KVBasicStore::numberForKey(kLastAppStatusTimeInterval).value_or(0);
  // Kept across runs, so a wall time; one later than now means the clock stepped back since,
  // and the time passed is not known: the check is due.
  if (!forced && last <= now && now - last <= kAppStatusInterval) return;
  // Stored before the request: a failed request also counts as the check of the next 12 hours.
  KVBasicStore::setNilNumber(now, kLastAppStatusTimeInterval);

  auto client = KVAPI::groundControlClient();
  if (!client) return;
  client->getGroundControlWithOnCompletion(
      [](const std::shared_ptr<KVGroundControlInfo>& info, const std::optional<foundation::DomainError>&) {
        if (info) showUpdateAlert(*info);
        MTGroundControl::sharedInstance().updateExperiments(info ? info->experiments() : std::nullopt);
      });
}

void KVGroundControlManager::openUpdateLink(const std::optional<std::string>& link) {
  const auto url = link ? foundation::Url::parse(*link) : std::nullopt;
  if (!url || url->scheme() != "https" || url->host().empty()) {
    foundation::Log::warning("Update link ignored: it is not an https address");
    return;
  }
  ui::Application::shared().openURL(*link);
}
