#pragma once

#include "Source/deals/Deals/MTDealsError.h"
#include "Source/deals/Deals/MTDealsProtocols.h"
#include "Source/shell/module/MTDataManager.h"

class MTDealsDataManager : public MTDataManager<MTDealsError>, public MTDealsDataManagerInputProtocol {
 public:
  static constexpr const char* kDealsContext = "Campaigns";
  void getDealsPage(int page, int pageSize, DealsCompletion completion) override;
  // The deal client of the current platform is the US one.
  bool isUSAPI() const override;
};
