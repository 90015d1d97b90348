/*
 * Holds what the daily sales requests share: the choice of client, the answer for a back end
 * without the operation, and the fetch that stores its result. The fetch takes the names of the
 * list and of the count as arguments, so one mapping serves differently named answers. By the time
 * its completion gets the summaries, the old set is gone and the new one is saved.
 */
#include "Source/backend/KVSalesAPIClient.h"

#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVEMEASalesAPIClient.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/KVUSSalesAPIClient.h"
#include "Source/backend/model/KVSaleSummary.h"

using foundation::Json;

std::shared_ptr<KVSalesAPIClient> KVAPI::salesClient() { return clientForClass<KVSalesAPIClient>(); }

std::shared_ptr<KVSalesAPIClient> KVSalesAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSSalesAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEASalesAPIClient>();
  return nullptr;
}

KVAPIClient::Task KVSalesAPIClient::getDailySalesSummaryFrom(foundation::Date, foundation::Date,
                                                             SummariesCompletion completion) {
  // The completion runs before the return, so a caller hears the error before it holds the null
  // task.
  if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
  return nullptr;
}

// The answer handler keeps the two key pointers, not copies of the texts, so both must outlive the
// request, as string literals do.
KVAPIClient::Task KVSalesAPIClient::getDailySalesFromURLPath(const KVRequestPath& path, const char* listKey,
                                                             const char* countKey, SummariesCompletion completion) {
  return GET(
      path,
      KVClientSupport::onObjectAnswer(
          completion,
          [listKey, countKey](const Json& answer, const SummariesCompletion& completion) {
            // Each answer replaces the whole stored set, whatever its period.
            KVSaleSummary::deleteAll();
            Summaries summaries;
            // An empty list still completes with an empty vector and no error, and leaves no
            // summaries stored. An element without the count gets 0 units.
            for (const auto& element : KVClientSupport::arrayForKey(answer, listKey)) {
              store::Dictionary values{
                  {KVSaleSummaryAttributes::date(),
                   NullIfNil(KVJSON::localDateForKey(element, "date", KVJSON::kDateFormatDay))},
                  {KVSaleSummaryAttributes::units(), KVJSON::numberForKey(element, countKey, store::Value(0)).value()},
              };
              summaries.push_back(KVSaleSummary::persistManagedObjectWithDictionary(
                  KVJSON::dictionaryRemovingEmptyEntries(values), false));
            }
            KVManagedObject::persistContext();
            completion(std::move(summaries), std::nullopt);
          }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}
