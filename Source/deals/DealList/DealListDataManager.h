/*
 * Declares the campaign picker's source of deal pages, which sends the same context string with
 * each page request.
 */
#pragma once

#include "Source/deals/DealList/DealListError.h"
#include "Source/deals/DealList/DealListProtocols.h"
#include "Source/shell/module/MTDataManager.h"

class DealListDataManager : public MTDataManager<DealListError>, public DealListDataManagerProtocol {
 public:
  static constexpr const char* kDealsContext = "Filter";
  void getDealsPage(int page, int pageSize, DealsCompletion completion) override;
};
