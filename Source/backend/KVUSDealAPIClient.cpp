/*
 * Builds the paths and query keys of the US deal requests. The details, the live count and the
 * unpausing are sent from here with answer handlers of their own; the remaining requests are
 * handed to inherited FromURLPath methods that do the sending and reading. Requests that return
 * deals or count them also carry the show parameter, chosen by the deals context. Failures of the
 * requests sent here go through KVClientSupport::onFailure to the same completion as the answer.
 */
#include "Source/backend/KVUSDealAPIClient.h"

#include <utility>

#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/shell/KVError.h"

using foundation::DomainError;
using foundation::Json;

namespace {

constexpr const char* kUSDealClientFile = "KVUSDealAPIClient.cpp";

}  // namespace

void KVUSDealAPIClient::getSummaryForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                               DashboardCompletion completion) {
  getSummaryFromURLPath(summaryPath(), dashboardInfo, std::move(completion));
}

void KVUSDealAPIClient::getDeal(const std::shared_ptr<KVOption>& option, const std::optional<std::string>& dealsContext,
                                DealCompletion completion) {
  const std::optional<std::string> dealId = option ? option->apiDealId() : std::nullopt;
  auto maker = createKVAPIPath()("v2");
  maker->appendPathComponent(std::string("deals"));
  // The suffix is joined to an existing id only: deal "abc" gives "abc.json". Without an option or
  // a deal id the component is passed as nothing, so the path maker learns that a required part is
  // absent instead of getting a bare ".json".
  maker->appendRequiredPathComponent(dealId ? std::optional<std::string>(*dealId + ".json") : std::nullopt,
                                     "deal identifier");
  kv_addDealsShowParamToPath(*maker, dealsContext);
  getDealFromURLPath(maker, option, std::move(completion));
}

void KVUSDealAPIClient::getDealsPage(int page, int pageSize, const std::optional<std::string>& dealsContext,
                                     DealsCompletion completion) {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent(std::string("deals"));
  // These three states are asked for whatever the context is; dealsContext goes into the show
  // parameter alone.
  maker->addQueryParam("deal_status", Json::array({"scheduled", "launched", "closed"}));
  maker->addQueryParam("subversion", Json(1));
  maker->addQueryParam("page", Json(page));
  maker->addQueryParam("per_page", Json(pageSize));
  kv_addDealsShowParamToPath(*maker, dealsContext);
  getDealsPageFromURLPath(maker, "-[KVUSDealAPIClient getDealsPage:pageSize:dealsContext:onCompletion:]",
                          std::move(completion));
}

void KVUSDealAPIClient::getDealDetails(const std::string& dealIdentifier, DealCompletion completion) {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent(std::string("deals"));
  maker->appendRequiredPathComponent(dealIdentifier, "deal identifier");
  maker->addQueryParam("subversion", Json(1));
  kv_addDealsShowParamToPath(*maker, std::string(kContextDetails));
  // The handler runs after this method has returned and calls a member, so it holds the client by
  // shared pointer. This needs a client owned by a shared_ptr, as shared_from_this throws
  // otherwise.
  auto self = std::static_pointer_cast<KVUSDealAPIClient>(shared_from_this());
  GET(maker,
      KVClientSupport::onObjectAnswer(completion, [self](const Json& answer, const DealCompletion& completion) {
        // Checked before anything is stored: an answer without a usable id is logged and reported
        // as error 16000 with a null deal.
        if (!KVClientSupport::nonEmptyString(answer, "id")) {
          const DomainError error = KVError::errorWithCode(16000);
          KVClientSupport::logError(error, kUSDealClientFile, "-[KVUSDealAPIClient getDealDetails:onCompletion:]");
          completion(nullptr, error);
          return;
        }
        auto deal = self->persistDealWithOptionsFromDetail(answer);
        // Saved before the completion runs, so the caller meets the deal and its options already
        // in the store.
        KVManagedObject::persistContext();
        completion(deal, std::nullopt);
      }),
      KVClientSupport::onFailure(self, completion));
}

void KVUSDealAPIClient::getLiveDealsCountWithOnCompletion(CountCompletion completion) {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent(std::string("deals"));
  // Live: the deals that have started or will start.
  maker->addQueryParam("deal_status", Json::array({"scheduled", "launched"}));
  // One deal per page is enough, because the count comes from the pagination total and not from
  // the deals listed. With 37 live deals a page holds one of them and the total says 37.
  maker->addQueryParam("page", Json(1));
  maker->addQueryParam("per_page", Json(1));
  maker->addQueryParam("subversion", Json(1));
  kv_addDealsShowParamToPath(*maker, std::string(kContextLiveDeals));
  GET(maker,
      KVClientSupport::onObjectAnswer(completion, [](const Json& answer, const CountCompletion& completion) {
        const auto total = KVJSON::numberForKey(KVClientSupport::objectForKey(answer, "pagination"), "total");
        // A missing total is passed on as no count and no error, which is not the same as a count
        // of 0.
        completion(total ? std::optional<std::int64_t>(total->integerValue()) : std::nullopt, std::nullopt);
      }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}

void KVUSDealAPIClient::getUnpausableDealsWithOnCompletion(DealsCompletion completion) {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent(std::string("deals"));
  maker->addQueryParam("can_be_unpaused", "true");
  // The page is limited to one deal, so the answer can show that there is an unpausable deal but
  // does not list them all.
  maker->addQueryParam("page", Json(1));
  maker->addQueryParam("per_page", Json(1));
  maker->addQueryParam("subversion", Json(1));
  kv_addDealsShowParamToPath(*maker, std::string(kContextUnpausableDeals));
  getDealsPageFromURLPath(maker, "-[KVUSDealAPIClient getUnpausableDealsWithOnCompletion:]", std::move(completion));
}

void KVUSDealAPIClient::unpauseDeal(const std::string& dealIdentifier, SuccessCompletion completion) {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent(std::string("deals"));
  maker->appendRequiredPathComponent(dealIdentifier, "deal identifier");
  maker->appendPathComponent(std::string("unpause"));
  maker->addQueryParam("subversion", Json(1));
  // Sent without parameters in the body. The content of a successful answer is not read: arriving
  // at this handler is the success.
  POST(
      maker, JSONparameters{},
      [completion](const Task&, const std::optional<Json>&) {
        if (completion) completion(true, std::nullopt);
      },
      KVClientSupport::onFailure(shared_from_this(), completion));
}
