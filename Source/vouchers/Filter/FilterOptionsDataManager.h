#pragma once

#include "Source/shell/module/MTDataManager.h"
#include "Source/vouchers/Filter/FilterOptionsError.h"
#include "Source/vouchers/Filter/FilterOptionsProtocols.h"

// The filter's one look-up: a stored deal's title for the custom campaign.
class FilterOptionsDataManager : public MTDataManager<FilterOptionsError>, public FilterOptionsDataManagerProtocol {
 public:
  std::shared_ptr<KVDeal> getDealWithId(const std::string& dealUUID) override;
};
