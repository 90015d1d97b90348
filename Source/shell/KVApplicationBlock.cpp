#include "Source/shell/KVApplicationBlock.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Source/backend/KVRequestDoor.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/module/MTFloatingActionViewProtocol.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"

namespace {

struct Held {
  KVApplicationBlock::Kind kind;
  std::weak_ptr<ui::AlertController> alert;
};

std::vector<Held>& held() {
  static std::vector<Held> blocks;
  return blocks;
}

bool isUp(ui::AlertController& alert) {
  if (Alert::isWaiting(alert)) return true;
  if (!alert.presentingViewController() || alert.isBeingDismissed()) return false;
  // Presented in a window that is gone holds nothing.
  return !alert.isViewLoaded() || (alert.view()->window() && alert.view()->window() == ui::Application::shared().keyWindow());
}

const char* reasonOf(KVApplicationBlock::Kind kind) {
  switch (kind) {
    case KVApplicationBlock::Kind::requiredUpdate:
      return "this version can no longer be used (update the application)";
    case KVApplicationBlock::Kind::country:
      return "the application is not available in this country";
  }
  return "a block is on screen";
}

}  // namespace

std::optional<KVApplicationBlock::Kind> KVApplicationBlock::current() {
  auto& blocks = held();
  // One dismissed for good (the country block's button ends the session) holds nothing more.
  std::erase_if(blocks, [](const Held& entry) {
    auto alert = entry.alert.lock();
    return !alert || !::isUp(*alert);
  });
  if (blocks.empty()) return std::nullopt;
  return blocks.front().kind;
}

bool KVApplicationBlock::show(Kind kind, const std::shared_ptr<Alert>& alert) {
  current();
  auto& blocks = held();
  if (std::any_of(blocks.begin(), blocks.end(), [kind](const Held& entry) { return entry.kind == kind; })) return true;
  if (!alert || !alert->controller()) return false;
  // Neither Escape nor a click beside takes a block away; only its button answers it.
  alert->controller()->setModalInPopover(true);
  if (!alert->showAhead()) return false;
  blocks.push_back(Held{kind, alert->controller()});
  // However the block goes (lifted, answered by its button, gone with its window), the request
  // door follows: a dismissal once the screens have settled; a window that is no longer the key
  // one (another made key, none left) holds nothing, and nothing else tells the door so.
  static const bool watched = [] {
    ui::ViewController::addDismissalObserver([] { KVRequestDoor::blockChanged(); });
    ui::Application::addKeyWindowObserver([] { KVRequestDoor::blockMayHaveChanged(); });
    return true;
  }();
  (void)watched;
  KVRequestDoor::blockChanged();
  // The floating button lies over the whole window, over the block too: it goes, and does not
  // come back while the block is up.
  if (auto floating = MTFloatingActionViewProtocol::sharedView(); floating && floating->isVisible()) floating->dismiss({});
  return true;
}

std::optional<std::string> KVApplicationBlock::reason() {
  const auto kind = current();
  if (!kind) return std::nullopt;
  return std::string(reasonOf(*kind));
}

bool KVApplicationBlock::holds(std::string_view what) {
  const auto why = reason();
  if (!why) return false;
  foundation::Log::info("Not opened: ", what, "; ", *why);
  return true;
}

bool KVApplicationBlock::lift(Kind kind) {
  current();
  auto& blocks = held();
  std::vector<std::shared_ptr<ui::AlertController>> lifted;
  std::erase_if(blocks, [&](const Held& entry) {
    if (entry.kind != kind) return false;
    if (auto alert = entry.alert.lock()) lifted.push_back(alert);
    return true;
  });
  // Its reason has gone: a country block decided for the login of now holds no more.
  if (kind == Kind::country) KVCountryBlocker::forget();
  // What waited at the request door goes now, unless another block still holds.
  KVRequestDoor::blockChanged();
  if (lifted.empty()) return false;
  foundation::Log::info("Block lifted (it was: ", reasonOf(kind), ")");
  // What waited for the block comes once its alert has gone, not over the alert on its way out.
  auto announce = std::make_shared<bool>(true);
  auto announceOnce = [announce] {
    if (!std::exchange(*announce, false)) return;
    foundation::NotificationCenter::defaultCenter().post(KVApplicationBlockDidLiftNotification);
  };
  bool dismissing = false;
  for (const auto& alert : lifted) {
    if (Alert::withdraw(*alert)) continue;
    if (!alert->presentingViewController() || alert->isBeingDismissed()) continue;
    alert->dismissAnswered(true, announceOnce);
    dismissing = true;
  }
  if (!dismissing) announceOnce();
  return true;
}

void KVApplicationBlock::reset() {
  held().clear();
  KVCountryBlocker::forget();
  KVRequestDoor::blockMayHaveChanged();
}
