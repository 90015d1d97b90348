#include "Source/notifications/KVMessagesManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/KVMessageAPIClient.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVMessage.h"
#include "Source/notifications/DealCapPushManager.h"
#include "Source/notifications/KVPopMessageView.h"
#include "Source/growth/Tracking/CapIncreaseTracker.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/shell/Feature.h"
#include "Source/shell/FeatureManager.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

bool hasTag(const KVMessage& message, const std::string& tag) {
  const auto tags = message.tags();
  const auto* list = tags ? tags->asArray() : nullptr;
  if (!list) return false;
  for (const auto& value : *list) {
    if (const auto* text = value.asString(); text && *text == tag) return true;
  }
  return false;
}

// The application delegate's window, which the pop-ups cover.
std::shared_ptr<ui::Window> delegateWindow() {
  auto delegate = ui::Application::shared().delegate();
  if (auto window = delegate ? delegate->window() : nullptr) return window;
  return ui::Application::shared().keyWindow();
}

}  // namespace

const std::shared_ptr<KVMessagesManager>& KVMessagesManager::sharedPointer() {
  static const auto manager = std::make_shared<KVMessagesManager>();
  return manager;
}

KVMessagesManager& KVMessagesManager::sharedInstance() { return *sharedPointer(); }

void KVMessagesManager::resetForTesting() {
  unpausePresenter_.reset();
  popup_.reset();
  popupTurn_.reset();
}

std::shared_ptr<KVPopMessageView> KVMessagesManager::visiblePopup() const {
  auto popup = popup_.lock();
  return popup && popup->superview() ? popup : nullptr;
}

void KVMessagesManager::getMessages() {
  if (!isFetchAllowed(KVConfigurationManager::sharedMananger()) || !isFetchDue()) return;
  // Under a block nothing but the status check goes out; the fetch stays due for after it.
  if (KVApplicationBlock::holds("the marketplace's messages")) return;
  noteFetchStarted();
  auto client = KVAPI::messageClient();
  if (!client) return;
  client->getMessagesPage(kMessagesPage, kMessagesPageSize,
                          [](const std::optional<std::vector<std::shared_ptr<KVMessage>>>& messages,
                             const std::optional<foundation::DomainError>& error) {
                            if (error || !messages) return;
                            auto& self = KVMessagesManager::sharedInstance();
                            // One pop-up at a time: an answer of an earlier fetch may still be on
                            // screen, and it carries the same messages.
                            if (self.visiblePopup() || !self.popupTurn_.expired()) return;
                            for (const auto& message : *messages) {
                              if (!message) continue;
                              if (hasTag(*message, kSimplePopupTag)) {
                                self.presentSimplePopupMesage(message);
                                return;
                              }
                              if (hasTag(*message, kActionPopupTag)) {
                                self.presentActionPopupMesage(message);
                                return;
                              }
                            }
                          });
}

void KVMessagesManager::ackMessage(const std::shared_ptr<KVMessage>& message) {
  auto client = KVAPI::messageClient();
  if (!client || !message) return;
  // Not acknowledged, the message comes again with a later fetch.
  if (KVApplicationBlock::holds("the answer to a marketplace message")) return;
  client->ackMessages(message, [](const std::optional<foundation::DomainError>&) {});
}

void KVMessagesManager::showPopup(const std::string& subject, const std::string& content,
                                  std::function<void(KVPopMessageView&, bool right)> handler) {
  if (!delegateWindow()) return;
  // A block that came over the pop-up leaves it unanswered: it is there again once lifted.
  auto answer = [handler = std::move(handler)](KVPopMessageView& view, bool right) {
    if (KVApplicationBlock::holds("the answer to a marketplace message")) return;
    if (handler) handler(view, right);
  };
  auto view = KVPopMessageView::popMessageViewForMessage(KVMessageDO(subject, content),
                                                         KVLocalizedString("notifications_not_now_button"),
                                                         KVLocalizedString("notifications_ok_button"), std::move(answer));
  popup_ = view;
  // One at a time with the application's alerts: up now when nothing is shown, else in its turn
  // (while it waits, its turn is held and a later answer shows nothing more).
  auto turn = std::make_shared<bool>(true);
  popupTurn_ = turn;
  Alert::showPopup([view, turn]() -> std::shared_ptr<ui::View> {
    auto window = delegateWindow();
    if (!window) return nullptr;
    view->addInView(window, true);
    // Over the window's content, under what is presented on it and under the in-app banners.
    if (auto root = window->rootViewController(); root && root->view()->superview() == window) {
      window->insertSubviewAbove(view, root->view());
    }
    return view;
  });
}

void KVMessagesManager::presentSimplePopupMesage(const std::shared_ptr<KVMessage>& message) {
  showPopup(message->subject().value_or(""), message->content().value_or(""),
            [message](KVPopMessageView& view, bool right) {
              if (right) {
                KVMessagesManager::sharedInstance().ackMessage(message);
              } else {
                // Comes back after the longer interval.
                KVBasicStore::setNilNumber(true, kUseRemindMessagesTimeInterval);
              }
              view.removeFromSuperviewAnimated(true);
            });
}

void KVMessagesManager::presentActionPopupMesage(const std::shared_ptr<KVMessage>& message) {
  // Its offer needs the back end; under a block it comes with a later fetch.
  if (KVApplicationBlock::holds("a marketplace message's offer")) return;
  const std::string templateName = message->template_().value_or("");
  auto& features = FeatureManager::shared();
  if (templateName == kDealCapTemplate && features.isFeatureEnabled(Feature::dealCap)) {
    auto client = KVAPI::dealClient();
    if (!client) return;
    client->getIncreasableDealsWithOnCompletion(
        [message](const std::optional<KVDealAPIClient::Deals>& deals, const KVDealAPIClient::Error& error) {
          auto& self = KVMessagesManager::sharedInstance();
          // A failed request says nothing about the deals: the message comes again later.
          if (error || !deals) return;
          if (deals->empty() || !deals->front() || !deals->front()->identifier()) {
            self.ackMessage(message);  // nothing is left to raise
            return;
          }
          message->setSubject(KVLocalizedString("dealcap_list_title"));
          message->setContent(KVLocalizedString("dealcap_message"));
          self.presentDealCapMessage(message, *deals->front()->identifier());
        });
    return;
  }
  if (templateName == kUnpauseTemplate && features.isFeatureEnabled(Feature::unpause)) {
    auto handling = std::dynamic_pointer_cast<MTUnpauseMessageHandlerProtocol>(unpausePresenter());
    if (!handling) return;
    handling->setMessageUUID(message->identifier().value_or(""));
    handling->eventHandleUnpauseMessage();
  }
}

void KVMessagesManager::presentDealCapMessage(const std::shared_ptr<KVMessage>& message, const std::string& dealUUID) {
  CapIncreaseTracker::inAppMessageShown();
  showPopup(message->subject().value_or(""), message->content().value_or(""),
            [message, dealUUID](KVPopMessageView& view, bool right) {
              if (right) {
                auto router = MTFeatureRouterProtocol::sharedInstance();
                if (auto root = router ? router->rootViewController() : nullptr) {
                  DealCapPushManager::presentCapIncrease(dealUUID, root);
                }
                KVMessagesManager::sharedInstance().ackMessage(message);
                CapIncreaseTracker::inAppMessageOpened();
              } else {
                KVBasicStore::setNilNumber(true, kUseRemindMessagesTimeInterval);
              }
              view.removeFromSuperviewAnimated(true);
            });
}

void KVMessagesManager::dismissSalesCap() {
  auto router = MTFeatureRouterProtocol::sharedInstance();
  if (auto root = router ? router->rootViewController() : nullptr) root->dismiss(true);
}

std::shared_ptr<MTAbstractPresenter> KVMessagesManager::unpausePresenter() {
  if (!unpausePresenter_) {
    // Kept only when it can take a message (not a stand-in screen's presenter).
    auto presenter = MTRouterModules::presenterWithConfiguredDependencies(MTUnpauseMessageHandlerProtocol::kPresenterClass);
    if (std::dynamic_pointer_cast<MTUnpauseMessageHandlerProtocol>(presenter)) unpausePresenter_ = std::move(presenter);
  }
  return unpausePresenter_;
}
