/*
 * Puts a direct lookup and a callback request for one deal behind the protocol through which the
 * interactor reaches its data.
 */
#pragma once

#include "Source/deals/DealDetail/DealDetailError.h"
#include "Source/deals/DealDetail/DealDetailProtocols.h"
#include "Source/shell/module/MTDataManager.h"

class DealDetailDataManager : public MTDataManager<DealDetailError>, public DealDetailDataManagerProtocol {
 public:
  std::shared_ptr<KVDeal> fetchDealWithId(const std::string& dealId) override;
  void getDealWithId(const std::string& dealId, DealCompletion completion) override;
};
