/*
 * Builds the dashboard, deal and deals page requests and turns the page answer into stored
 * objects. For a page, each usable element of a group is persisted as a deal with its options,
 * then kv_composedDealFromDeals folds the group into one deal. The store is saved once after all
 * groups, and the completion receives one deal per group that had a usable member.
 */
#include "Source/backend/KVEMEADealAPIClient.h"

#include <utility>

#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/shell/KVLocalizationManager.h"

using foundation::Json;

namespace {

constexpr const char* kEMEADealClientFile = "KVEMEADealAPIClient.cpp";

}  // namespace

void KVEMEADealAPIClient::getSummaryForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                                 DashboardCompletion completion) {
  getSummaryFromURLPath(summaryPath(), dashboardInfo, std::move(completion));
}

// A null option is tolerated while the path is built: the deal identifier is then passed on as
// missing and the division parameter is left out. The option itself goes on to getDealFromURLPath
// with the completion.
void KVEMEADealAPIClient::getDeal(const std::shared_ptr<KVOption>& option, const std::optional<std::string>&,
                                  DealCompletion completion) {
  // The context is not used on this back end.
  auto maker = createKVAPIPath()("mobile");
  appendCountryCodePathPart(*maker);
  maker->appendPathComponent(std::string("deals"));
  maker->appendRequiredPathComponent(option ? option->apiDealId() : std::nullopt, "deal identifier");
  const std::optional<std::string> division = option ? option->divisionId() : std::nullopt;
  if (division) maker->addQueryParam("division_id", Json(*division));
  getDealFromURLPath(maker, option, std::move(completion));
}

void KVEMEADealAPIClient::getDealsPage(int page, int pageSize, const std::optional<std::string>&,
                                       DealsCompletion completion) {
  // By the merchant's identifier, not its UUID; no status filter, no "subversion", no "show".
  auto maker = createKVAPIPath()("v2");
  appendCountryCodePathPart(*maker);
  maker->appendPathComponent(std::string("merchants"));
  maker->appendRequiredPathComponent(merchantId(), "merchant identifier");
  maker->appendPathComponent(std::string("deals"));
  maker->addQueryParam("group_by", "cda");
  maker->addQueryParam("page", Json(page));
  maker->addQueryParam("per_page", Json(pageSize));
  // The answer handler calls member functions, so it holds the client alive until the request
  // ends. This needs a client that is already owned by a shared_ptr.
  auto self = std::static_pointer_cast<KVEMEADealAPIClient>(shared_from_this());
  GET(maker,
      KVClientSupport::onObjectAnswer(completion, [self](const Json& answer, const DealsCompletion& completion) {
        Deals composed;
        const Json& groups = KVClientSupport::arrayForKey(KVClientSupport::objectForKey(answer, "cdaPage"), "cdaGroups");
        for (const auto& group : groups) {
          Deals members;
          for (const auto& element : KVClientSupport::arrayForKey(group, "deals")) {
            // An element without an "id" is logged and skipped; the other deals of its group are
            // still used.
            if (!KVClientSupport::nonEmptyString(element, "id")) {
              KVClientSupport::logKVErrorWithCode(16000, kEMEADealClientFile,
                                                  "-[KVEMEADealAPIClient getDealsPage:pageSize:dealsContext:onCompletion:]");
              continue;
            }
            // The deal is stored before its options because each option is linked to it below.
            auto deal = KVDeal::persistManagedObjectWithDictionary(self->kv_dealDictFromDealResponse(element), false, 1);
            for (const auto& optionObject : KVClientSupport::arrayForKey(element, "options")) {
              const auto values = self->kv_optionDictFromOptionResponse(optionObject);
              // An option without "uuid" or "id" cannot be kept apart from the others.
              if (!values.count(KVOptionAttributes::identifier())) continue;
              auto option = KVOption::persistManagedObjectWithDictionary(values, false, 1);
              option->setDeal(deal);
            }
            members.push_back(std::move(deal));
          }
          // A group without a usable deal has nothing to stand for it.
          if (auto deal = kv_composedDealFromDeals(members)) composed.push_back(std::move(deal));
        }
        // Saving after the last group puts the summed units and the removal of the folded members
        // into the same save, before the caller sees the deals.
        KVManagedObject::persistContext();
        completion(std::move(composed), std::nullopt);
      }),
      KVClientSupport::onFailure(self, completion));
}

// Folds into the first member, so the order of the group decides which deal survives. An empty
// group gives null. Members redeemed 3 and 5 times with 10 and 2 units open leave one deal with 8
// redeemed and 12 open.
std::shared_ptr<KVDeal> KVEMEADealAPIClient::kv_composedDealFromDeals(const Deals& deals) {
  if (deals.empty()) return nullptr;
  const auto& composed = deals.front();
  std::optional<std::string> division = composed->division();
  // A first deal without a division counts as differing from the start, so its group gets the
  // localised text even with a single member.
  bool divisionsDiffer = !division.has_value();
  std::int64_t redeemed = 0;
  std::int64_t unredeemed = 0;
  // The first deal takes part in the loop, which brings its own units into the sums. They stay in
  // locals until the end, so its values are read before they are overwritten.
  for (const auto& deal : deals) {
    redeemed += deal->unitsRedeemedValue();
    unredeemed += deal->unitsUnredeemedValue();
    if (composed->composedDealStatus() != DealStatus::Live && deal->composedDealStatus() == DealStatus::Live) {
      composed->setStatus(deal->status());
    }
    if (!divisionsDiffer && deal->division() != division) divisionsDiffer = true;
    // The same deal may stand in a group twice; it is never deleted as its own member.
    if (deal != composed) deal->deleteEntity();
  }
  composed->setUnitsRedeemed(redeemed);
  composed->setUnitsUnredeemed(unredeemed);
  // Two members in "berlin" keep "berlin"; one in "berlin" and one in "hamburg" give the localised
  // text.
  composed->setDivision(divisionsDiffer ? KVLocalizationManager::sharedInstance().localizedStringForKey("general_several")
                                        : division);
  return composed;
}
