/*
 * Fetches how often deals were shown and clicked and stores each answer as one report with its
 * items. Both public calls start from bestOfPath and share getReportFromUrlPath, which clears out
 * unlinked reports, stores the new one and then runs their callback. That callback deletes the
 * report being replaced and links the new one to its merchant or deal. A report left without a
 * link lasts only until the next answer is stored.
 */
#include "Source/backend/KVImpactReportAPIClient.h"

#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVEMEAImpactReportAPIClient.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/KVUSImpactReportAPIClient.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVImpactReport.h"
#include "Source/backend/model/KVImpactReportItem.h"
#include "Source/backend/model/KVMerchant.h"

using foundation::Json;

namespace {

using Attributes = KVImpactReportItemAttributes;

// metric.<group>.<name>.count
store::Value countOf(const Json& group, const char* name) {
  // A missing metric or count becomes a null value, which the final clean-up of the item's
  // dictionary removes. A count of 0 is not null and stays.
  return NullIfNil(KVJSON::numberForKey(KVClientSupport::objectForKey(group, name), "count"));
}

// A merchant's or deal's new report replaces its earlier one, which would otherwise stay in the
// store for the process life.
void replaceReport(const std::shared_ptr<KVImpactReport>& earlier, const std::shared_ptr<KVImpactReport>& report) {
  // The comparison keeps a report that is already linked from being deleted as its own
  // predecessor.
  if (earlier && earlier != report) earlier->deleteWithItems();
}

}  // namespace

std::shared_ptr<KVImpactReportAPIClient> KVAPI::impactReportClient() {
  return clientForClass<KVImpactReportAPIClient>();
}

std::shared_ptr<KVImpactReportAPIClient> KVImpactReportAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSImpactReportAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEAImpactReportAPIClient>();
  return nullptr;
}

std::shared_ptr<KVPathMaker> KVImpactReportAPIClient::bestOfPath() const {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathSegments("deals/performance/bestof");
  maker->addQueryParam("show", "impressions,clicks");
  return maker;
}

void KVImpactReportAPIClient::getReportForAllDealsWithCompletion(ReportCompletion completion) {
  // Read when the request is made, so the answer is linked to the merchant it was asked for even
  // if the client's merchant changes meanwhile.
  const auto merchantIdentifier = merchantId();
  getReportFromUrlPath(bestOfPath(), [merchantIdentifier, completion](const std::shared_ptr<KVImpactReport>& report,
                                                                       const Error& error) {
    if (report) {
      auto merchant = KVMerchant::fetchWithIdentifier(merchantIdentifier);
      // The earlier report is fetched before the new one is linked, while the merchant still leads
      // to it. Without a stored merchant there is nothing to replace.
      replaceReport(merchant ? merchant->impactReport() : nullptr, report);
      report->setMerchant(merchant);
    }
    if (completion) completion(report, error);
  });
}

void KVImpactReportAPIClient::getReportForDealWithId(const std::string& dealIdentifier, ReportCompletion completion) {
  auto maker = bestOfPath();
  maker->addQueryParam("deal_ids", Json(dealIdentifier));
  getReportFromUrlPath(maker, [dealIdentifier, completion](const std::shared_ptr<KVImpactReport>& report,
                                                            const Error& error) {
    if (report) {
      auto deal = KVDeal::fetchWithIdentifier(dealIdentifier);
      // The same order as for the merchant: look up and delete the old report, then link the new
      // one.
      replaceReport(deal ? deal->impactReport() : nullptr, report);
      report->setDeal(deal);
    }
    if (completion) completion(report, error);
  });
}

void KVImpactReportAPIClient::getReportFromUrlPath(const KVRequestPath& path, ReportCompletion completion) {
  GET(path,
      KVClientSupport::onObjectAnswer(completion, [](const Json& answer, const ReportCompletion& completion) {
        // No identifier: every answer makes a new report. The earlier answers' reports that no
        // merchant or deal holds are gone from here on.
        KVImpactReport::deleteUnlinked();
        // Made only after the clean-up above: it has no merchant or deal yet and would be deleted
        // with the others.
        auto report = KVImpactReport::persistManagedObjectWithDictionary(store::Dictionary{}, false, 1);
        for (const auto& element : KVClientSupport::arrayForKey(answer, "best_of_deal_performances")) {
          const auto values = kv_reportItemDictFromBestOfResponse(element);
          // An unusable element is skipped and the rest still count, so a report may end up with
          // fewer items than the answer has elements, or with none.
          if (!values) continue;
          auto item = KVImpactReportItem::persistManagedObjectWithDictionary(*values, false, 1);
          item->setReport(report);
        }
        KVManagedObject::persistContext();
        completion(report, std::nullopt);
      }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}

// Turns one element into the attributes of an item. An impressions metric with count 12, facebook
// 5 under its channels and web 7 under its platforms gives those three figures and the report
// type; the channels and platforms it does not name are left out.
std::optional<store::Dictionary> KVImpactReportAPIClient::kv_reportItemDictFromBestOfResponse(const Json& element) {
  // Impressions win when an element has both metrics.
  const char* type = nullptr;
  // Only an object counts as a metric, so a null or numeric impressions entry lets clicks be
  // tried.
  if (KVJSON::dictionaryForKey(element, KVImpactReportItem::kReportTypeImpressions)) {
    type = KVImpactReportItem::kReportTypeImpressions;
  } else if (KVJSON::dictionaryForKey(element, KVImpactReportItem::kReportTypeClicks)) {
    type = KVImpactReportItem::kReportTypeClicks;
  } else {
    return std::nullopt;
  }
  const Json& metric = KVClientSupport::objectForKey(element, type);
  const auto channels = KVJSON::dictionaryForKey(metric, "channels");
  const auto platforms = KVJSON::dictionaryForKey(metric, "platforms");
  // Both groups must be objects, but they may be empty: the item then carries the total without a
  // breakdown.
  if (!channels || !platforms) return std::nullopt;
  store::Dictionary values{
      {Attributes::aggregation(), NullIfNil(KVJSON::stringForKey(element, "aggregation"))},
      {Attributes::from(), NullIfNil(KVJSON::utcDateForKey(element, "from", KVJSON::kDateFormatMilliseconds))},
      {Attributes::to(), NullIfNil(KVJSON::utcDateForKey(element, "to", KVJSON::kDateFormatMilliseconds))},
      {Attributes::reportType(), std::string(type)},
      {Attributes::facebook(), countOf(*channels, "facebook")},
      {Attributes::google(), countOf(*channels, "google")},
      {Attributes::kolvane(), countOf(*channels, "kolvane")},
      {Attributes::email(), countOf(*platforms, "email")},
      {Attributes::mobile(), countOf(*platforms, "mobile")},
      {Attributes::web(), countOf(*platforms, "web")},
      {Attributes::totalCount(), NullIfNil(KVJSON::numberForKey(metric, "count"))},
  };
  // Drops the nulls that NullIfNil put in for missing figures and unreadable dates, so the item
  // only receives attributes the answer really had.
  return KVJSON::dictionaryRemovingEmptyEntries(values);
}
