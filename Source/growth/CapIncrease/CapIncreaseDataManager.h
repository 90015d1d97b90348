#pragma once

#include "Source/growth/CapIncrease/CapIncreaseError.h"
#include "Source/growth/CapIncrease/CapIncreaseProtocols.h"
#include "Source/shell/module/MTDataManager.h"

// Reads the deal from the object store and sends one option's new cap through a deal client
// taken from the current configuration for each request (never kept across a logout or a
// merchant change).
class CapIncreaseDataManager : public MTDataManager<CapIncreaseError>, public CapIncreaseDataManagerProtocol {
 public:
  std::shared_ptr<KVDeal> fetchDealWithIdentifier(const std::string& identifier) override;
  void updateCapForDeal(const std::string& dealId, const std::string& optionId, std::int64_t newCap,
                        UpdateCompletion completion) override;
  // The deal's detail (US) or the deals whose cap may be raised (EMEA, which has no detail).
  void requestCapStateForDeal(const std::string& dealId, const std::string& optionId, std::int64_t newCap,
                              std::int64_t capBefore, const std::optional<CapIncreaseSentCap>& earlier,
                              KVOutcomeCheck::StateCompletion completion) override;
};
