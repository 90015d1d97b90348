#include "Source/shell/KVGroundControlManager.h"

#include <memory>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVGroundControlAPIClient.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVGroundControlInfo.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTGroundControl.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/SemanticVersion.h"
#include "platform/ui/Application.h"

namespace {

using foundation::Json;

struct CheckState {
  bool inFlight = false;
  // Tells the answer of a check asked before reset() from the current one's.
  unsigned long generation = 0;
  foundation::WorkHandle retry;
  // The required update shown in this run did not reach the settings file: the block says so,
  // and the save is tried again at each retry while it is up.
  bool blockNotKept = false;
};

CheckState& checkState() {
  static CheckState state;
  return state;
}

// The required update's alert that is up, and what it says besides the service's message.
struct ShownBlock {
  std::weak_ptr<ui::AlertController> controller;
  std::string message;
  std::optional<std::string> openFailure;
};

ShownBlock& shownBlock() {
  static ShownBlock shown;
  return shown;
}

std::string blockText(const ShownBlock& shown) {
  std::string text = shown.message;
  if (checkState().blockNotKept) text += "\n\n" + KVLocalizedString("general_update_general_app_update_not_kept");
  if (shown.openFailure) text += "\n\n" + *shown.openFailure;
  return text;
}

// What the block says changes only with what it tells: the alert is built again only then.
void refreshBlockText() {
  const auto& shown = shownBlock();
  auto controller = shown.controller.lock();
  if (!controller) return;
  const std::string said = blockText(shown);
  if (controller->message() != said) controller->setMessage(said);
}

// A required update kept (as written) or on screen: only an answer that says something of
// updates decides it.
bool requiredUpdateHolds() {
  return KVGroundControlManager::hasStoredBlock() ||
         KVApplicationBlock::current() == KVApplicationBlock::Kind::requiredUpdate;
}

services::SemanticVersion installedVersion() {
  const auto value = foundation::Bundle::main().infoValue("CFBundleShortVersionString");
  if (!value || !value->is_string()) return {};
  return services::SemanticVersion::parse(value->get<std::string>());
}

std::optional<std::string> textIn(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

struct KeptBlock {
  std::string version;
  std::optional<std::string> message;
  std::optional<std::string> link;
};

enum class Kept { none, unreadable, notNewer, applies };

// What the settings keep of a required update, read against this version; `version` is set
// when one can be read.
Kept readKept(const std::optional<Json>& value, std::optional<std::string>& version) {
  if (!value) return Kept::none;
  version = value->is_object() ? textIn(*value, "version") : std::nullopt;
  const auto forced = version ? services::SemanticVersion::parse(*version) : services::SemanticVersion();
  if (!forced.isValid()) return Kept::unreadable;
  const auto installed = installedVersion();
  if (!installed.isValid() || !(installed < forced)) return Kept::notNewer;
  return Kept::applies;
}

// The kept required update while it still applies to this version; one that does not is removed.
std::optional<KeptBlock> keptBlock() {
  const auto value = foundation::UserDefaults::standard().object(kRequiredUpdateBlock);
  std::optional<std::string> version;
  const Kept kept = readKept(value, version);
  if (kept == Kept::none) return std::nullopt;
  if (kept == Kept::unreadable) {
    // The status check at the next start decides; it is due at once while this key is there.
    foundation::Log::warning("The kept required update cannot be read; the status check decides");
    return std::nullopt;
  }
  if (kept == Kept::notNewer) {
    foundation::Log::info("The kept required update names ", *version, ", not newer than this version: forgotten");
    KVBasicStore::setNilObject(std::nullopt, kRequiredUpdateBlock);
    KVRequestDoor::blockChanged();
    return std::nullopt;
  }
  return KeptBlock{*version, textIn(*value, "message"), textIn(*value, "link")};
}

void keepBlock(const KVGroundControlInfo& info) {
  Json kept = Json::object();
  // Without a version it cannot be told at a later start whether it still holds: the next
  // answer decides, and the check is due at once while the key is there.
  if (info.forcedVersion()) kept["version"] = *info.forcedVersion();
  if (info.updateMessage()) kept["message"] = *info.updateMessage();
  if (info.updateLink()) kept["link"] = *info.updateLink();
  // Written through at once: a block that only lives in memory is gone at the next start, and
  // the merchant is told so on the block.
  (void)KVBasicStore::setNilObject(kept, kRequiredUpdateBlock);
  // Nothing leaves from now on, before the block's alert is up.
  KVRequestDoor::blockChanged();
  const auto saved = foundation::UserDefaults::standard().synchronize();
  checkState().blockNotKept = !saved.ok();
  if (!saved.ok()) {
    foundation::Log::error("The required update could not be kept for the next start: ", saved.error().message);
  }
}

// Another try to save the block that did not reach the settings file; the block stops saying so
// once it did.
void keepBlockAgain() {
  auto& state = checkState();
  if (!state.blockNotKept || !KVGroundControlManager::hasStoredBlock()) return;
  if (!foundation::UserDefaults::standard().synchronize().ok()) return;
  foundation::Log::info("The required update is kept for the next start now");
  state.blockNotKept = false;
  refreshBlockText();
}

// The check asked again soon: after a check that got no answer, and while the required update is
// up; a block that did not reach the settings file is saved again first.
void armRetry() {
  auto& state = checkState();
  state.retry.cancel();
  state.retry = foundation::RunLoop::main().postAfter(KVGroundControlManager::kRetryInterval, [] {
    keepBlockAgain();
    KVGroundControlManager::checkAppStatusForced(true);
  });
}

// What the merchant is told when the store page did not open: the address to open by hand.
std::string openFailureText(const std::optional<std::string>& link) {
  if (!KVGroundControlManager::isOpenableLink(link)) return KVLocalizedString("general_update_general_app_update_no_link");
  return KVLocalizedFormat("general_update_general_app_update_open_failed", {*link});
}

void showRequiredUpdate(const std::string& title, const std::string& message, const std::optional<std::string>& link) {
  // The one up stays (KVApplicationBlock::show); only what it says of its saving may change.
  if (KVApplicationBlock::current() == KVApplicationBlock::Kind::requiredUpdate) {
    refreshBlockText();
    return;
  }
  // The press names the alert it is on; the alert exists only once the press has been given.
  auto shown = std::make_shared<std::weak_ptr<ui::AlertController>>();
  auto press = [shown, link](long, const std::string&) {
    KVGroundControlManager::openUpdateLink(link, [shown, link](bool opened) {
      auto controller = shown->lock();
      auto& block = shownBlock();
      if (!controller || block.controller.lock() != controller) return;
      // A failure is told on the block itself, with the address to open by hand.
      block.openFailure = opened ? std::nullopt : std::optional<std::string>(openFailureText(link));
      refreshBlockText();
    });
  };
  ShownBlock block{{}, message, std::nullopt};
  auto alert = Alert::initWithTitle(
      title, blockText(block), std::nullopt, {},
      std::vector<std::string>{KVLocalizedString("general_update_general_app_update_action_update")}, press);
  *shown = alert->controller();
  // The block's button opens the store page each time and leaves the block up: this version
  // stays retired whatever the browser did.
  for (const auto& action : alert->controller()->actions()) action->setKeepsAlertUp(true);
  if (!KVApplicationBlock::show(KVApplicationBlock::Kind::requiredUpdate, alert)) return;
  block.controller = alert->controller();
  shownBlock() = std::move(block);
}

bool showRequiredUpdate(const std::optional<std::string>& message, const std::optional<std::string>& link) {
  showRequiredUpdate(KVLocalizedString("general_update_general_app_update_title"),
                     KVLocalizedFormat("general_update_general_app_update_must_update_message", {message.value_or("")}),
                     link);
  return KVApplicationBlock::current() == KVApplicationBlock::Kind::requiredUpdate;
}

void showUpdateAlert(const KVGroundControlInfo& info) {
  const std::string message = info.updateMessage().value_or("");
  const auto link = info.updateLink();
  const std::string title = KVLocalizedString("general_update_general_app_update_title");
  if (info.updateType() == KVGroundControlInfo::kUpdateTypeRequired) {
    keepBlock(info);
    showRequiredUpdate(info.updateMessage(), link);
    return;
  }
  // This version is not retired (any more): the block, kept or on screen, goes at once.
  if (foundation::UserDefaults::standard().object(kRequiredUpdateBlock)) {
    KVBasicStore::setNilObject(std::nullopt, kRequiredUpdateBlock);
  }
  checkState().blockNotKept = false;
  shownBlock() = ShownBlock{};
  KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate);
  if (info.updateType() == KVGroundControlInfo::kUpdateTypeSuggested) {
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

KVGroundControlManager::Check KVGroundControlManager::checkAppStatusForced(bool forced) {
  auto& state = checkState();
  // The answer of the one in flight serves this one too; a failure asks again by itself.
  if (state.inFlight) return Check::awaited;
  const double now = foundation::RunLoop::main().now();
  const double last = KVBasicStore::numberForKey(kLastAppStatusTimeInterval).value_or(0);
  const bool owed = hasStoredBlock() || KVBasicStore::boolForKey(kAppStatusCheckUnanswered);
  // Kept across runs, so a wall time; one later than now means the clock stepped back since,
  // and the time passed is not known: the check is due.
  if (!forced && !owed && last <= now && now - last <= kAppStatusInterval) return Check::notDue;

  auto client = KVAPI::groundControlClient();
  const bool country = client && client->kv_countryCode();
  if (!country || !client->groundControlURL()) {
    // Nothing can be asked now; a required update that waits for the answer has it asked again.
    if (requiredUpdateHolds() && !state.retry.isPending()) armRetry();
    return country ? Check::noStatusHost : Check::noCountry;
  }
  state.retry.cancel();
  // Until an answer comes, the next start checks at once whatever the time of the last one.
  KVBasicStore::setNilNumber(true, kAppStatusCheckUnanswered);
  state.inFlight = true;
  const auto generation = state.generation;
  client->getGroundControlWithOnCompletion(
      [generation](const std::shared_ptr<KVGroundControlInfo>& info, const std::optional<foundation::DomainError>&) {
        auto& state = checkState();
        if (generation != state.generation) return;
        state.inFlight = false;
        if (!info || (!info->updateRead() && requiredUpdateHolds())) {
          // No answer is no check, and neither is one that says nothing of updates while a
          // required update holds: it stays, and the service is asked again soon.
          if (info) foundation::Log::warning("The status answer says nothing of updates; the required update stays");
          armRetry();
          MTGroundControl::sharedInstance().updateExperiments(info ? info->experiments() : std::nullopt);
          return;
        }
        KVBasicStore::setNilNumber(foundation::RunLoop::main().now(), kLastAppStatusTimeInterval);
        KVBasicStore::setNilNumber(std::optional<double>(), kAppStatusCheckUnanswered);
        showUpdateAlert(*info);
        // While the required update is up the running window asks again on its own, so that it
        // goes within minutes of the service's change.
        if (requiredUpdateHolds()) armRetry();
        MTGroundControl::sharedInstance().updateExperiments(info->experiments());
      });
  return Check::asked;
}

bool KVGroundControlManager::keptBlockApplies() {
  std::optional<std::string> version;
  return readKept(foundation::UserDefaults::standard().object(kRequiredUpdateBlock), version) == Kept::applies;
}

bool KVGroundControlManager::hasStoredBlock() {
  return foundation::UserDefaults::standard().object(kRequiredUpdateBlock).has_value();
}

bool KVGroundControlManager::showStoredBlock() {
  const auto kept = keptBlock();
  if (!kept) return false;
  foundation::Log::info("The required update to ", kept->version, " kept from an earlier run holds");
  return showRequiredUpdate(kept->message, kept->link);
}

void KVGroundControlManager::reset() {
  auto& state = checkState();
  state.retry.cancel();
  state.inFlight = false;
  state.blockNotKept = false;
  ++state.generation;
  shownBlock() = ShownBlock{};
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
