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

constexpr const char* kFile = "KVUSDealAPIClient.cpp";

}  // namespace

void KVUSDealAPIClient::getSummaryForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                               DashboardCompletion completion) {
  auto maker = merchantPath();
  maker->appendPathComponent(std::string("summary"));
  maker->addQueryParam("subversion", Json(1));
  getSummaryFromURLPath(maker, dashboardInfo, std::move(completion));
}

void KVUSDealAPIClient::getDeal(const std::shared_ptr<KVOption>& option, const std::optional<std::string>& dealsContext,
                                DealCompletion completion) {
  const std::optional<std::string> dealId = option ? option->apiDealId() : std::nullopt;
  auto maker = createKVAPIPath()("v2");
  maker->appendPathComponent(std::string("deals"));
  maker->appendRequiredPathComponent(dealId ? std::optional<std::string>(*dealId + ".json") : std::nullopt,
                                     "deal identifier");
  kv_addDealsShowParamToPath(*maker, dealsContext);
  getDealFromURLPath(maker, option, std::move(completion));
}

void KVUSDealAPIClient::getDealsPage(int page, int pageSize, const std::optional<std::string>& dealsContext,
                                     DealsCompletion completion) {
  auto maker = merchantPath();
  maker->appendPathComponent(std::string("deals"));
  maker->addQueryParam("deal_status", Json::array({"scheduled", "launched", "closed"}));
  maker->addQueryParam("subversion", Json(1));
  maker->addQueryParam("page", Json(page));
  maker->addQueryParam("per_page", Json(pageSize));
  kv_addDealsShowParamToPath(*maker, dealsContext);
  auto self = std::static_pointer_cast<KVUSDealAPIClient>(shared_from_this());
  GET(
      maker,
      [self, completion](const Task&, const std::optional<Json>& response) {
        if (!completion) return;
        const auto answer = KVClientSupport::objectAnswer(response);
        if (!answer) {
          completion(std::nullopt, KVClientSupport::emptyAnswerError());
          return;
        }
        auto deals = self->persistDealsFromPage(*answer, "-[KVUSDealAPIClient getDealsPage:pageSize:dealsContext:onCompletion:]");
        KVManagedObject::persistContext();
        completion(std::move(deals), std::nullopt);
      },
      [self, completion](const Task& task, const DomainError& error) {
        self->logError(error, task);
        if (completion) completion(std::nullopt, error);
      });
}

void KVUSDealAPIClient::getDealDetails(const std::string& dealIdentifier, DealCompletion completion) {
  auto maker = merchantPath();
  maker->appendPathComponent(std::string("deals"));
  maker->appendRequiredPathComponent(dealIdentifier, "deal identifier");
  maker->addQueryParam("subversion", Json(1));
  kv_addDealsShowParamToPath(*maker, std::string(kContextDetails));
  auto self = std::static_pointer_cast<KVUSDealAPIClient>(shared_from_this());
  GET(
      maker,
      [self, completion](const Task&, const std::optional<Json>& response) {
        if (!completion) return;
        const auto answer = KVClientSupport::objectAnswer(response);
        if (!answer) {
          completion(nullptr, KVClientSupport::emptyAnswerError());
          return;
        }
        if (!KVClientSupport::nonEmptyString(*answer, "id")) {
          const DomainError error = KVError::errorWithCode(16000);
          KVClientSupport::logError(error, kFile, "-[KVUSDealAPIClient getDealDetails:onCompletion:]");
          completion(nullptr, error);
          return;
        }
        auto deal = self->persistDealWithOptionsFromDetail(*answer);
        KVManagedObject::persistContext();
        completion(deal, std::nullopt);
      },
      [self, completion](const Task& task, const DomainError& error) {
        self->logError(error, task);
        if (completion) completion(nullptr, error);
      });
}

void KVUSDealAPIClient::getLiveDealsCountWithOnCompletion(CountCompletion completion) {
  auto maker = merchantPath();
  maker->appendPathComponent(std::string("deals"));
  // Live: the deals that have started or will start.
  maker->addQueryParam("deal_status", Json::array({"scheduled", "launched"}));
  maker->addQueryParam("page", Json(1));
  maker->addQueryParam("per_page", Json(1));
  maker->addQueryParam("subversion", Json(1));
  kv_addDealsShowParamToPath(*maker, std::string(kContextLiveDeals));
  auto self = std::static_pointer_cast<KVUSDealAPIClient>(shared_from_this());
  GET(
      maker,
      [completion](const Task&, const std::optional<Json>& response) {
        if (!completion) return;
        const auto answer = KVClientSupport::objectAnswer(response);
        if (!answer) {
          completion(std::nullopt, KVClientSupport::emptyAnswerError());
          return;
        }
        const auto total = KVJSON::numberForKey(KVClientSupport::objectForKey(*answer, "pagination"), "total");
        completion(total ? std::optional<std::int64_t>(total->integerValue()) : std::nullopt, std::nullopt);
      },
      [self, completion](const Task& task, const DomainError& error) {
        self->logError(error, task);
        if (completion) completion(std::nullopt, error);
      });
}

void KVUSDealAPIClient::getUnpausableDealsWithOnCompletion(DealsCompletion completion) {
  auto maker = merchantPath();
  maker->appendPathComponent(std::string("deals"));
  maker->addQueryParam("can_be_unpaused", "true");
  maker->addQueryParam("page", Json(1));
  maker->addQueryParam("per_page", Json(1));
  maker->addQueryParam("subversion", Json(1));
  kv_addDealsShowParamToPath(*maker, std::string(kContextUnpausableDeals));
  auto self = std::static_pointer_cast<KVUSDealAPIClient>(shared_from_this());
  GET(
      maker,
      [self, completion](const Task&, const std::optional<Json>& response) {
        if (!completion) return;
        const auto answer = KVClientSupport::objectAnswer(response);
        if (!answer) {
          completion(std::nullopt, KVClientSupport::emptyAnswerError());
          return;
        }
        auto deals = self->persistDealsFromPage(*answer, "-[KVUSDealAPIClient getUnpausableDealsWithOnCompletion:]");
        KVManagedObject::persistContext();
        completion(std::move(deals), std::nullopt);
      },
      [self, completion](const Task& task, const DomainError& error) {
        self->logError(error, task);
        if (completion) completion(std::nullopt, error);
      });
}

void KVUSDealAPIClient::unpauseDeal(const std::string& dealIdentifier, SuccessCompletion completion) {
  auto maker = merchantPath();
  maker->appendPathComponent(std::string("deals"));
  maker->appendRequiredPathComponent(dealIdentifier, "deal identifier");
  maker->appendPathComponent(std::string("unpause"));
  maker->addQueryParam("subversion", Json(1));
  auto self = std::static_pointer_cast<KVUSDealAPIClient>(shared_from_this());
  POST(
      maker, JSONparameters{},
      [completion](const Task&, const std::optional<Json>&) {
        if (completion) completion(true, std::nullopt);
      },
      [self, completion](const Task& task, const DomainError& error) {
        self->logError(error, task);
        if (completion) completion(false, error);
      });
}
