#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Source/shell/KVMessagesManagerProtocol.h"

class KVMessage;
class KVPopMessageView;
class MTAbstractPresenter;

// The marketplace's messages: fetched at most every 4 hours (12 after a "not now"), the first
// one that can be shown comes up as a pop-up over the whole window. A message is acknowledged
// when the merchant answered it, or when it asked for something there is nothing left to do
// for; never because a request failed (it comes back with a later fetch). Main thread.
class KVMessagesManager : public KVMessagesManagerProtocol {
 public:
  static constexpr const char* kSimplePopupTag = "simple_popup";
  static constexpr const char* kActionPopupTag = "action_popup";
  static constexpr const char* kDealCapTemplate = "DEAL_CAP";
  static constexpr const char* kUnpauseTemplate = "UNPAUSE";

  static KVMessagesManager& sharedInstance();
  static const std::shared_ptr<KVMessagesManager>& sharedPointer();
  // Forgets the un-pause presenter and the pop-up (tests).
  void resetForTesting();

  void getMessages() override;
  void ackMessage(const std::shared_ptr<KVMessage>& message);
  void presentSimplePopupMesage(const std::shared_ptr<KVMessage>& message);
  void presentActionPopupMesage(const std::shared_ptr<KVMessage>& message);
  void presentDealCapMessage(const std::shared_ptr<KVMessage>& message, const std::string& dealUUID);
  // The cap screen's close button.
  void dismissSalesCap();

  // Made on first use through the router's modules, then kept.
  std::shared_ptr<MTAbstractPresenter> unpausePresenter();
  void setUnpausePresenter(std::shared_ptr<MTAbstractPresenter> presenter) { unpausePresenter_ = std::move(presenter); }

  // The pop-up shown last, while it is on screen.
  std::shared_ptr<KVPopMessageView> visiblePopup() const;

 private:
  void showPopup(const std::string& subject, const std::string& content,
                 std::function<void(KVPopMessageView&, bool right)> handler);

  std::shared_ptr<MTAbstractPresenter> unpausePresenter_;
  std::weak_ptr<KVPopMessageView> popup_;
  // Alive while a pop-up waits for its turn behind an alert.
  std::weak_ptr<bool> popupTurn_;
};
