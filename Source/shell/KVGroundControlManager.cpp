#include "Source/shell/KVGroundControlManager.h"

#include <memory>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVGroundControlAPIClient.h"
#include "Source/shell/KVApplicationBlock.h"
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

// What the merchant is told when the store page did not open: the address to open by hand.
std::string openFailureText(const std::optional<std::string>& link) {
  if (!KVGroundControlManager::isOpenableLink(link)) return KVLocalizedString("general_update_general_app_update_no_link");
  return KVLocalizedFormat("general_update_general_app_update_open_failed", {*link});
}

void showRequiredUpdate(const std::string& title, const std::string& message, const std::optional<std::string>& link) {
  // The press names the alert it is on; the alert exists only once the press has been given.
  auto shown = std::make_shared<std::weak_ptr<ui::AlertController>>();
  auto press = [shown, message, link](long, const std::string&) {
    KVGroundControlManager::openUpdateLink(link, [shown, message, link](bool opened) {
      auto controller = shown->lock();
      if (!controller) return;
      // What it says changes only with the outcome: the block is built again only then.
      const std::string said = opened ? message : message + "\n\n" + openFailureText(link);
      if (controller->message() != said) controller->setMessage(said);
    });
  };
  auto alert = Alert::initWithTitle(
      title, message, std::nullopt, {},
      std::vector<std::string>{KVLocalizedString("general_update_general_app_update_action_update")}, press);
  *shown = alert->controller();
  // The block's button opens the store page each time and leaves the block up: this version
  // stays retired whatever the browser did. A failure is told on the block itself.
  for (const auto& action : alert->controller()->actions()) action->setKeepsAlertUp(true);
  KVApplicationBlock::show(KVApplicationBlock::Kind::requiredUpdate, alert);
}

void showUpdateAlert(const KVGroundControlInfo& info) {
  const std::string message = info.updateMessage().value_or("");
  const auto link = info.updateLink();
  const std::string title = KVLocalizedString("general_update_general_app_update_title");
  if (info.updateType() == KVGroundControlInfo::kUpdateTypeRequired) {
    showRequiredUpdate(title, KVLocalizedFormat("general_update_general_app_update_must_update_message", {message}), link);
  } else if (info.updateType() == KVGroundControlInfo::kUpdateTypeSuggested) {
    const auto open = [link, title](long, const std::string&) {
      KVGroundControlManager::openUpdateLink(link, [link, title](bool opened) {
        if (!opened) Alert::showAlertWithTitle(title, openFailureText(link), KVLocalizedString("general_general_ok"));
      });
    };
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

bool KVGroundControlManager::isOpenableLink(const std::optional<std::string>& link) {
  const auto url = link ? foundation::Url::parse(*link) : std::nullopt;
  return url && url->scheme() == "https" && !url->host().empty();
}

void KVGroundControlManager::openUpdateLink(const std::optional<std::string>& link, std::function<void(bool)> opened) {
  if (!isOpenableLink(link)) {
    foundation::Log::warning("Update link ignored: it is not an https address");
    if (opened) foundation::RunLoop::main().post([opened] { opened(false); });
    return;
  }
  ui::Application::shared().openURL(*link, std::move(opened));
}
