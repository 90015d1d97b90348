/*
 * Requests the impact report through the data manager and gives the presenter either a display
 * model or an error. The completion built by handler sorts the answer, and reportDO then splits
 * the report into items per period, leaving out types without counts.
 */
#include "Source/growth/ImpactReport/ImpactReportInteractor.h"

#include "Source/backend/model/KVImpactReport.h"
#include "Source/backend/model/KVImpactReportItem.h"

void ImpactReportInteractor::requestAllDealsImpactReport() {
  if (auto manager = dataManager()) manager->getAllDealslImpactReport(handler(true));
}

// Without a deal id or a data manager nothing is requested and the presenter hears nothing,
// neither success nor failure.
void ImpactReportInteractor::requestDealImpactReportWithDealUUID(const std::optional<std::string>& dealUUID) {
  auto manager = dataManager();
  if (!dealUUID || !manager) return;
  manager->getDealImpactReport(*dealUUID, handler(false));
}

ImpactReportDataManagerProtocol::Completion ImpactReportInteractor::handler(bool allDeals) {
  // The weak pointer keeps a pending request from holding the interactor alive. It works only if a
  // shared_ptr owns the interactor; otherwise the lock fails and the answer is dropped.
  std::weak_ptr<ImpactReportInteractor> weakSelf = weak_from_this();
  return [weakSelf, allDeals](const std::shared_ptr<KVImpactReport>& report,
                              const std::optional<foundation::DomainError>& error) {
    auto self = weakSelf.lock();
    auto output = self ? self->presenter() : nullptr;
    if (!output) return;
    if (error) {
      output->didFailRequestImpactReport(ImpactReportError::requestImpactReportErrorWithError(
          std::make_shared<const foundation::DomainError>(*error)));
    } else if (report) {
      output->didRequestImpactReport(reportDO(*report, allDeals));
    } else {
      output->didFailRequestImpactReport(ImpactReportError::noDataImpactReportError());
    }
  };
}

// A missing total or one below 1 gives no value, so the slot gets no impressions section.
// Otherwise the list has one item, carrying the total and its email, web and mobile parts.
std::optional<ImpactReportItems> ImpactReportInteractor::impressions(const std::shared_ptr<KVImpactReportItem>& item,
                                                                     bool allDeals) {
  if (!item || item->isEmptyReport()) return std::nullopt;
  const auto total = item->totalCount();
  if (!total || *total < 1) return std::nullopt;
  return ImpactReportItems{std::make_shared<ImpactReportImpressionsKolvaneDO>(
      *total, item->emailValue(), item->webValue(), item->mobileValue(), allDeals)};
}

std::optional<ImpactReportItems> ImpactReportInteractor::clicks(const std::shared_ptr<KVImpactReportItem>& item,
                                                                bool allDeals) {
  if (!item || item->isEmptyReport()) return std::nullopt;
  if (item->kolvaneValue() == 0) return std::nullopt;
  return ImpactReportItems{std::make_shared<ImpactReportClicksKolvaneDO>(item->kolvaneValue(), allDeals)};
}

// A report whose items are all empty still becomes a model, with three empty slots; the no-data
// error is kept for an answer without a report.
std::shared_ptr<ImpactReportDO> ImpactReportInteractor::reportDO(const KVImpactReport& report, bool allDeals) {
  return std::make_shared<ImpactReportDO>(
      impressions(report.impressionsYesterday(), allDeals), clicks(report.clicksYesterday(), allDeals),
      impressions(report.impressions7Days(), allDeals), clicks(report.clicks7Days(), allDeals),
      impressions(report.impressions30Days(), allDeals), clicks(report.clicks30Days(), allDeals), allDeals);
}
