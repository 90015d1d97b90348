#pragma once

#include <memory>

#include "Source/growth/ImpactReport/ImpactReportDataManager.h"
#include "Source/growth/ImpactReport/ImpactReportProtocols.h"
#include "Source/shell/module/MTInteractor.h"

class KVImpactReportItem;

// Asks for the report of all deals or of one deal and turns the answer into the report's time
// slots: an error wins over a report, and neither is the no-data error. Whether the report is
// of all deals comes from the request, not from the stored report's deal.
class ImpactReportInteractor
    : public MTInteractor<ImpactReportInteractorOutputProtocol, ImpactReportDataManagerProtocol>,
      public ImpactReportInteractorInputProtocol,
      public std::enable_shared_from_this<ImpactReportInteractor> {
 public:
  using DataManager = ImpactReportDataManager;

  void requestDealImpactReportWithDealUUID(const std::optional<std::string>& dealUUID) override;
  void requestAllDealsImpactReport() override;

  static std::shared_ptr<ImpactReportDO> reportDO(const KVImpactReport& report, bool allDeals);
  static std::optional<ImpactReportItems> impressions(const std::shared_ptr<KVImpactReportItem>& item, bool allDeals);
  static std::optional<ImpactReportItems> clicks(const std::shared_ptr<KVImpactReportItem>& item, bool allDeals);

 private:
  ImpactReportDataManagerProtocol::Completion handler(bool allDeals);
};
