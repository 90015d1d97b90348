#pragma once

#include <memory>
#include <string>

#include "Source/growth/Unpause/UnpauseError.h"
#include "Source/growth/Unpause/UnpauseProtocols.h"
#include "Source/shell/module/MTDataManager.h"

// Decides which paused deal may be offered (only when the merchant has no live deal: the first
// the back end lists as un-pausable), un-pauses it, and acknowledges the marketplace message.
// Clients are taken from the current configuration for every request, so a presenter that
// outlives a logout or a merchant change never talks for the old merchant.
class UnpauseDataManager : public MTDataManager<UnpauseError>, public UnpauseDataManagerProtocol {
 public:
  void requestCheckUnpausableDealOnCompletion(DealCompletion completion) override;
  void requestUnpausableDealDetailOnCompletion(DetailCompletion completion) override;
  void requestUnpauseWithDealUUID(const std::string& dealUUID, UnpauseCompletion completion) override;
  void requestUnpauseStateWithDealUUID(const std::string& dealUUID, KVOutcomeCheck::StateCompletion completion) override;
  void requestAckMessageWithMessageUUID(const std::string& messageUUID, AckCompletion completion) override;

  // The stored message, or none.
  static std::shared_ptr<KVMessage> getMessageWithIdentifier(const std::string& identifier);

 private:
  static void searchUnpausableDeal(DealCompletion completion);
};
