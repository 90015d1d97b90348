#pragma once

#include "Source/growth/ImpactReport/ImpactReportError.h"
#include "Source/growth/ImpactReport/ImpactReportProtocols.h"
#include "Source/shell/module/MTDataManager.h"

// Asks a new impact report client of the current configuration for the report.
class ImpactReportDataManager : public MTDataManager<ImpactReportError>, public ImpactReportDataManagerProtocol {
 public:
  void getDealImpactReport(const std::string& dealUUID, Completion completion) override;
  void getAllDealslImpactReport(Completion completion) override;
};
