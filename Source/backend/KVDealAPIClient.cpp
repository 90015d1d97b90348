/*
 * Builds requests about a merchant's deals and turns the JSON answers into stored deals and
 * options. An operation makes a path and hands it to a step that sends it; the steps that read
 * deals check the answer, map its objects to attribute dictionaries, merge these into the store,
 * save and then complete. There are several mappings because a single deal, a deal detail and a
 * deals page name and nest their figures differently. The base versions of the virtual operations
 * report that the back end does not offer them. The steps use shared_from_this(), so a client must
 * be owned by a shared pointer.
 */
#include "Source/backend/KVDealAPIClient.h"

#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVEMEADealAPIClient.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/KVUSDealAPIClient.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/shell/KVError.h"

using foundation::DomainError;
using foundation::Json;

namespace {

constexpr const char* kDealClientFile = "KVDealAPIClient.cpp";

using DealAttributes = KVDealAttributes;
using OptionAttributes = KVOptionAttributes;

// Ties a deals context to its "show" value. Several figures are joined by commas and travel as one
// query parameter.
struct ContextShow {
  const char* context;
  const char* show;
};

// Compared by exact string equality, in this order.
constexpr ContextShow kShowByContext[] = {
    {KVDealAPIClient::kContextDashboard, "counts"},
    {KVDealAPIClient::kContextCampaigns, "divisions,counts,stats,earnings"},
    {KVDealAPIClient::kContextFilter, "deal"},
    {KVDealAPIClient::kContextLiveDeals, "deal"},
    {KVDealAPIClient::kContextDetails, "divisions,cap,counts,expiration,fineprint,stats,earnings"},
    {KVDealAPIClient::kContextCapIncrease, "counts,cap"},
    {KVDealAPIClient::kContextValidateVoucher, "products"},
    {KVDealAPIClient::kContextUnpausableDeals, "divisions,earnings,counts"},
};

// A missing flag becomes false rather than null. Unlike an absent text or number, it is therefore
// not dropped as a null entry, and a merge resets the stored flag.
store::Value boolValue(const Json& dictionary, const char* key) {
  return store::Value(KVJSON::boolForKey(dictionary, key, false));
}

// For the fields "startAt", "endAt" and "expiresAt". The other format belongs to "startDate", so
// the two helpers cannot be exchanged.
std::optional<foundation::Date> zDate(const Json& dictionary, const char* key) {
  return KVJSON::utcDateForKey(dictionary, key, KVJSON::kDateFormatZ);
}

// For "startDate", the field that deal details and deals pages use in place of "startAt".
std::optional<foundation::Date> millisecondDate(const Json& dictionary, const char* key) {
  return KVJSON::utcDateForKey(dictionary, key, KVJSON::kDateFormatMilliseconds);
}

}  // namespace

std::shared_ptr<KVDealAPIClient> KVAPI::dealClient() { return clientForClass<KVDealAPIClient>(); }

std::shared_ptr<KVDealAPIClient> KVDealAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSDealAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEADealAPIClient>();
  return nullptr;
}

// MARK: Operations the back end in use does not offer

void KVDealAPIClient::getSummaryForDashboard(const std::shared_ptr<KVDashboardInfo>&, DashboardCompletion completion) {
  // Reached when the client's class does not override the operation. The completion runs inside
  // this call, so whatever state it uses must be set up before calling.
  if (completion) completion(nullptr, KVClientSupport::notOfferedError());
}

void KVDealAPIClient::getDeal(const std::shared_ptr<KVOption>&, const std::optional<std::string>&,
                              DealCompletion completion) {
  if (completion) completion(nullptr, KVClientSupport::notOfferedError());
}

void KVDealAPIClient::getDealsPage(int, int, const std::optional<std::string>&, DealsCompletion completion) {
  // Nothing, not an empty list: an empty list with no error is what a page without deals gives.
  if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
}

void KVDealAPIClient::getDealDetails(const std::string&, DealCompletion completion) {
  if (completion) completion(nullptr, KVClientSupport::notOfferedError());
}

void KVDealAPIClient::getLiveDealsCountWithOnCompletion(CountCompletion completion) {
  if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
}

void KVDealAPIClient::getUnpausableDealsWithOnCompletion(DealsCompletion completion) {
  if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
}

void KVDealAPIClient::unpauseDeal(const std::string&, SuccessCompletion completion) {
  if (completion) completion(false, KVClientSupport::notOfferedError());
}

// MARK: Growth operations of both back ends

void KVDealAPIClient::getIncreasableDealsWithOnCompletion(DealsCompletion completion) {
  // Asks for page 1 with one deal per page, so the result can tell that there is a deal whose cap
  // may be raised, but not how many there are.
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent(std::string("deals"));
  maker->addQueryParam("can_raise_cap", "true");
  maker->addQueryParam("page", Json(1));
  maker->addQueryParam("per_page", Json(1));
  maker->addQueryParam("subversion", Json(1));
  // Adds show=counts,cap, the entry for this context in kShowByContext.
  kv_addDealsShowParamToPath(*maker, std::string(kContextCapIncrease));
  getIncreasableDealsFromURLPath(maker, std::move(completion));
}

void KVDealAPIClient::increaseCapForOption(const std::string& optionIdentifier, const std::string& dealIdentifier,
                                           std::uint64_t newCap, SuccessCompletion completion) {
  // On the US back end the path for deal D and option O ends in "deals/D/option/O/cap". The
  // parameters come the other way round, option first, and both are strings, so the compiler does
  // not notice when a caller swaps them.
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent(std::string("deals"));
  maker->appendRequiredPathComponent(dealIdentifier, "deal identifier");
  maker->appendPathComponent(std::string("option"));
  maker->appendRequiredPathComponent(optionIdentifier, "option identifier");
  maker->appendPathComponent(std::string("cap"));
  maker->addQueryParam("subversion", Json(1));
  increaseCapFromURLPath(maker, newCap, std::move(completion));
}

void KVDealAPIClient::getIncreasableDealsFromURLPath(const KVRequestPath& path, DealsCompletion completion) {
  // The handlers capture this pointer, which keeps the client alive until the answer arrives; the
  // mapping below is a member function and needs it.
  auto self = std::static_pointer_cast<KVDealAPIClient>(shared_from_this());
  // The completion is copied into both handlers. Moving it into one of them could leave the other
  // empty, since the order in which arguments are evaluated is not fixed.
  GET(path,
      KVClientSupport::onObjectAnswer(completion, [self](const Json& answer, const DealsCompletion& completion) {
        // Unusable elements are left out without failing the request: three elements, one of them
        // without a slug, complete with two deals and no error. A missing "deals" array completes
        // with an empty list.
        Deals deals;
        for (const auto& element : KVClientSupport::arrayForKey(answer, "deals")) {
          if (!KVClientSupport::nonEmptyString(element, "id")) {
            KVClientSupport::logKVErrorWithCode(16000, kDealClientFile, "-[KVDealAPIClient getIncreasableDealsFromURLPath:onCompletion:]");
            continue;
          }
          // The slug is needed on both back ends.
          if (!KVClientSupport::nonEmptyString(element, "slug")) {
            KVClientSupport::logKVErrorWithCode(16001, kDealClientFile, "-[KVDealAPIClient getIncreasableDealsFromURLPath:onCompletion:]");
            continue;
          }
          deals.push_back(self->persistDealWithOptionsFromDetail(element));
        }
        // One save covers the whole answer, since persistDealWithOptionsFromDetail only merges. It
        // comes before the completion, so that the caller does not receive deals still waiting to
        // be saved.
        KVManagedObject::persistContext();
        completion(deals, std::nullopt);
      }),
      KVClientSupport::onFailure(self, completion));
}

void KVDealAPIClient::increaseCapFromURLPath(const KVRequestPath& path, std::uint64_t amount,
                                             SuccessCompletion completion) {
  // The amount is the new total and not the increase: to go from 100 to 150, 150 is sent as
  // "option_cap".
  PUT(
      path, urlEncodedParameters{Json{{"option_cap", amount}}},
      [completion](const Task&, const std::optional<Json>&) {
        // The answer's body is not looked at, so a success without a body counts as well.
        if (completion) completion(true, std::nullopt);
      },
      KVClientSupport::onFailure(shared_from_this(), completion));
}

// MARK: Shared request steps

std::shared_ptr<KVPathMaker> KVDealAPIClient::summaryPath() const {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent(std::string("summary"));
  maker->addQueryParam("subversion", Json(1));
  return maker;
}

void KVDealAPIClient::getSummaryFromURLPath(const KVRequestPath& path,
                                            const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                            DashboardCompletion completion) {
  GET(path,
      // An empty answer clears the counters; it is not an error here.
      KVClientSupport::onAnswer(completion, [dashboardInfo](const Json& answer, const DashboardCompletion& completion) {
        // Without a dashboard info the figures are dropped, and the completion still runs with
        // null and no error.
        if (dashboardInfo) {
          // A number missing from the answer clears its counter instead of keeping the old one:
          // {"unitsRedeemed": 5} sets redeemed to 5 and unredeemed to nothing.
          const auto unredeemed = KVJSON::numberForKey(answer, "unitsUnredeemed");
          const auto redeemed = KVJSON::numberForKey(answer, "unitsRedeemed");
          dashboardInfo->setUnitsUnredeemed(unredeemed ? std::optional<std::int64_t>(unredeemed->integerValue())
                                                       : std::nullopt);
          dashboardInfo->setUnitsReedemed(redeemed ? std::optional<std::int64_t>(redeemed->integerValue())
                                                   : std::nullopt);
        }
        completion(dashboardInfo, std::nullopt);
      }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}

void KVDealAPIClient::getDealFromURLPath(const KVRequestPath& path, const std::shared_ptr<KVOption>& option,
                                         DealCompletion completion) {
  auto self = std::static_pointer_cast<KVDealAPIClient>(shared_from_this());
  // onAnswer reads a missing body as an empty object, which then has no deal "id". An empty answer
  // is thus reported and logged here as error 16000, not as emptyAnswerError().
  GET(path,
      KVClientSupport::onAnswer(completion, [self, option](const Json& answer, const DealCompletion& completion) {
        const Json& deal = KVClientSupport::objectForKey(answer, "deal");
        if (!KVClientSupport::nonEmptyString(deal, "id")) {
          const DomainError error = KVError::errorWithCode(16000);
          KVClientSupport::logError(error, kDealClientFile, "-[KVDealAPIClient getDealFromURLPath:forOption:onCompletion:]");
          completion(nullptr, error);
          return;
        }
        auto stored = KVDeal::persistManagedObjectWithDictionary(self->kv_dealDictFromDealResponse(deal), false, 1);

        // The expected option: by "id", else by "uuid", else the only option there is.
        const Json& options = KVClientSupport::arrayForKey(deal, "options");
        const std::optional<std::string> expected = option ? option->identifier() : std::nullopt;
        // Points into the answer, which is only lent to this handler, so it must not be kept
        // beyond it.
        const Json* match = nullptr;
        // The whole list is searched by "id" before "uuid" is tried, so an "id" match wins even
        // when it stands later. With "A" expected, [{"id": "B", "uuid": "A"}, {"id": "A", "uuid":
        // "C"}] gives the second option.
        for (const char* key : {"id", "uuid"}) {
          // The test for an expected identifier is needed: a missing text compares equal to a
          // missing identifier, so an option without "id" would otherwise match an expected option
          // that has no identifier.
          if (match || !expected) break;
          for (const auto& candidate : options) {
            if (KVJSON::stringForKey(candidate, key) == expected) {
              match = &candidate;
              break;
            }
          }
        }
        // A sole option is taken even if its identifiers differ from the expected one. With two or
        // more options and no match, the expected option is left unchanged while the deal is still
        // stored and answered.
        if (!match && options.size() == 1 && options.front().is_object()) match = &options.front();
        if (match && option) self->kv_fillexpectedOption(option, *match, stored);

        // Comes after the option is filled and linked, so that the deal and its option go into the
        // same save.
        KVManagedObject::persistContext();
        completion(stored, std::nullopt);
      }),
      KVClientSupport::onFailure(self, completion));
}

void KVDealAPIClient::kv_fillexpectedOption(const std::shared_ptr<KVOption>& expectedOption, const Json& foundOption,
                                            const std::shared_ptr<KVDeal>& deal) const {
  // The mapping prefers "uuid" as identifier, while the option may have been found by "id". An
  // expected option "77" that matches {"id": "77", "uuid": "u-1"} would be renamed "u-1" if the
  // mapped identifier were not replaced by its own.
  store::Dictionary values = kv_optionDictFromOptionResponse(foundOption);
  // The expected option keeps its own identity.
  values.erase(OptionAttributes::identifier());
  // Without an identifier of its own, the expected option gets none from the answer either.
  if (expectedOption->identifier()) values[OptionAttributes::identifier()] = *expectedOption->identifier();
  expectedOption->setValuesForAttributeWithDictionary(values, 1);
  expectedOption->setDeal(deal);
}

std::shared_ptr<KVDeal> KVDealAPIClient::persistDealWithOptionsFromDetail(const Json& deal) const {
  // The deal is stored first because the options are linked to it below. Nothing is saved here:
  // the caller has to call persistContext() once its deals are merged.
  auto stored = KVDeal::persistManagedObjectWithDictionary(kv_dealDictFromDealDetailResponse(deal), false, 1);
  for (const auto& values : kv_optionsDictsFromDealDetailResponse(deal)) {
    auto option = KVOption::persistManagedObjectWithDictionary(values, false, 1);
    option->setDeal(stored);
  }
  return stored;
}

void KVDealAPIClient::getDealsPageFromURLPath(const KVRequestPath& path, const std::string& method,
                                              DealsCompletion completion) {
  auto self = std::static_pointer_cast<KVDealAPIClient>(shared_from_this());
  // The method name is captured by value, as the handler outlives this call and the reference
  // passed in may not.
  GET(path,
      KVClientSupport::onObjectAnswer(completion, [self, method](const Json& answer, const DealsCompletion& completion) {
        Deals deals;
        for (const auto& element : KVClientSupport::arrayForKey(answer, "deals")) {
          // Only "id" is demanded here. A deal without a slug stays in the page, and its permanent
          // link is left out of the dictionary.
          if (!KVClientSupport::nonEmptyString(element, "id")) {
            KVClientSupport::logKVErrorWithCode(16000, kDealClientFile, method);
            continue;
          }
          deals.push_back(
              KVDeal::persistManagedObjectWithDictionary(self->kv_dealDictFromDealPageResponse(element), false, 1));
        }
        KVManagedObject::persistContext();
        completion(std::move(deals), std::nullopt);
      }),
      KVClientSupport::onFailure(self, completion));
}

// MARK: Deals context

std::optional<std::string> KVDealAPIClient::showValueForContext(const std::optional<std::string>& dealsContext) {
  // "Filter" gives "deal", whereas "filter" in lower case gives nothing, as does no context at
  // all.
  if (!dealsContext) return std::nullopt;
  for (const auto& entry : kShowByContext) {
    if (*dealsContext == entry.context) return std::string(entry.show);
  }
  return std::nullopt;
}

void KVDealAPIClient::kv_addDealsShowParamToPath(NLPathMaker& maker, const std::optional<std::string>& dealsContext) {
  // For an unlisted context the parameter is left out altogether; it is not sent empty.
  if (const auto show = showValueForContext(dealsContext)) maker.addQueryParam("show", Json(*show));
}

// MARK: Response mappings

std::optional<std::string> KVDealAPIClient::kv_dealStatus(const Json& deal) const {
  // Nothing is returned for a missing status, so the mapping drops the entry and a merge keeps the
  // stored status. A status that is neither text nor object, such as null or a number, ends the
  // same way.
  if (!deal.is_object() || !deal.contains("status")) return std::nullopt;
  const Json& status = deal["status"];
  if (status.is_string()) return status.get<std::string>();
  if (!status.is_object()) return std::nullopt;
  // Open while the deal sells: status 1 and now strictly inside its period; a missing end of
  // the period counts as closed, as a missing start does.
  const auto start = zDate(deal, "startAt");
  const auto end = zDate(deal, "endAt");
  const auto now = foundation::Date::now();
  // Both comparisons are strict, so a deal is closed at the very moment of its start or end.
  // Status id 1 with a start yesterday and an end tomorrow gives "open"; any other id gives
  // "closed" whatever the dates.
  const bool open = KVJSON::integerForKey(status, "id", 0) == 1 && start && end && now > *start && now < *end;
  return std::string(open ? "open" : "closed");
}

store::Dictionary KVDealAPIClient::kv_dealDictFromDealResponse(const Json& deal) const {
  store::Value unredeemed;
  // The key's presence decides, not its value: once "unredeemedQuantity" is there, the difference
  // is not computed, even if no number can be read from it. Without the key, 10 sold and 4
  // redeemed give 6 unredeemed.
  if (deal.is_object() && deal.contains("unredeemedQuantity")) {
    unredeemed = NullIfNil(KVJSON::numberForKey(deal, "unredeemedQuantity"));
  } else {
    unredeemed = store::Value(KVJSON::longLongForKey(deal, "soldQuantity", 0) -
                              KVJSON::longLongForKey(deal, "redeemedQuantity", 0));
  }
  // The "id" serves as the permanent link as well. The deals page mapping reads "slug" for it, and
  // the detail mapping does so except on platform 1.
  store::Dictionary values{
      {DealAttributes::identifier(), NullIfNil(KVJSON::stringForKey(deal, "id"))},
      {DealAttributes::permanentLink(), NullIfNil(KVJSON::stringForKey(deal, "id"))},
      {DealAttributes::finePrint(), NullIfNil(KVJSON::stringForKey(deal, "finePrint"))},
      {DealAttributes::largeImageUrl(), NullIfNil(KVJSON::stringForKey(deal, "largeImageUrl"))},
      {DealAttributes::title(), NullIfNil(KVJSON::stringForKey(deal, "title"))},
      {DealAttributes::startDate(), NullIfNil(zDate(deal, "startAt"))},
      {DealAttributes::division(), NullIfNil(KVJSON::stringForKey(KVClientSupport::objectForKey(deal, "division"), "name"))},
      {DealAttributes::status(), NullIfNil(kv_dealStatus(deal))},
      {DealAttributes::earlyAccess(), boolValue(deal, "inEarlyAccess")},
      {DealAttributes::extendedAccess(), boolValue(deal, "inExtendedAccess")},
      {DealAttributes::unitsUnredeemed(), unredeemed},
      {DealAttributes::unitsRedeemed(), NullIfNil(KVJSON::numberForKey(deal, "redeemedQuantity"))},
      {DealAttributes::merchantDealStatus(), NullIfNil(KVJSON::stringForKey(deal, "merchantDealStatus"))},
  };
  return KVJSON::dictionaryRemovingEmptyEntries(values);
}

store::Dictionary KVDealAPIClient::kv_optionDictFromOptionResponse(const Json& option) const {
  // "uuid" comes first and "id" is the fallback. kv_fillexpectedOption discards this identifier in
  // favour of the expected option's own.
  auto identifier = KVJSON::stringForKey(option, "uuid");
  if (!identifier) identifier = KVJSON::stringForKey(option, "id");
  const Json& value = KVClientSupport::objectForKey(option, "value");
  const Json& price = KVClientSupport::objectForKey(option, "price");
  // The currency is read from the price alone; a currency given with the value is not considered.
  store::Dictionary values{
      {OptionAttributes::identifier(), NullIfNil(identifier)},
      {OptionAttributes::title(), NullIfNil(KVJSON::stringForKey(option, "title"))},
      {OptionAttributes::valueAmount(), NullIfNil(KVJSON::numberForKey(value, "amount"))},
      {OptionAttributes::priceAmount(), NullIfNil(KVJSON::numberForKey(price, "amount"))},
      {OptionAttributes::currencyCode(), NullIfNil(KVJSON::stringForKey(price, "currencyCode"))},
      {OptionAttributes::expirationDate(), NullIfNil(zDate(option, "expiresAt"))},
  };
  return KVJSON::dictionaryRemovingEmptyEntries(values);
}

std::optional<std::string> KVDealAPIClient::kv_divisionFromDealResponse(const Json& deal) const {
  const Json& divisions = KVClientSupport::arrayForKey(deal, "divisions");
  // Must precede front(), which is not defined on an empty array. Of several divisions, the first
  // names the deal.
  if (divisions.empty()) return std::nullopt;
  return KVJSON::stringForKey(divisions.front(), "name");
}

store::Dictionary KVDealAPIClient::kv_dealDictFromDealDetailResponse(const Json& deal) const {
  // Platform 1 is EMEA, where the "id" is the permanent link, as it is in
  // kv_dealDictFromDealResponse.
  const char* linkKey = platform() == 1 ? "id" : "slug";
  // The status is read as plain text here; the open or closed rule of kv_dealStatus applies to
  // single-deal answers only. Units are not part of this dictionary, so a merge leaves the deal's
  // stored ones alone.
  store::Dictionary values{
      {DealAttributes::identifier(), NullIfNil(KVJSON::stringForKey(deal, "id"))},
      {DealAttributes::permanentLink(), NullIfNil(KVJSON::stringForKey(deal, linkKey))},
      {DealAttributes::title(), NullIfNil(KVJSON::stringForKey(deal, "title"))},
      {DealAttributes::startDate(), NullIfNil(millisecondDate(deal, "startDate"))},
      {DealAttributes::division(), NullIfNil(kv_divisionFromDealResponse(deal))},
      {DealAttributes::status(), NullIfNil(KVJSON::stringForKey(deal, "status"))},
      {DealAttributes::canIncreaseCap(), boolValue(deal, "canRaiseCap")},
      {DealAttributes::canBeUnpaused(), boolValue(deal, "canBeUnpaused")},
  };
  return KVJSON::dictionaryRemovingEmptyEntries(values);
}

std::vector<store::Dictionary> KVDealAPIClient::kv_optionsDictsFromDealDetailResponse(const Json& deal) const {
  std::vector<store::Dictionary> options;
  for (const auto& product : KVClientSupport::arrayForKey(deal, "products")) {
    // Without an identifier a product cannot be stored as an option.
    const auto identifier = KVJSON::stringForKey(product, "id");
    if (!identifier) continue;
    // These lookups yield an empty object for a missing part, so a product with nothing but an
    // "id" still becomes an option, filled with the defaults below.
    const Json& inventory = KVClientSupport::objectForKey(product, "inventoryProduct");
    const Json& earnings = KVClientSupport::objectForKey(product, "earnings");
    const Json averageBill =
        KVClientSupport::firstObjectForKey(KVClientSupport::objectForKey(inventory, "redemptionStats"), "averageBill");
    const Json& units = KVClientSupport::objectForKey(inventory, "unitCounts");
    const Json& expiration = KVClientSupport::objectForKey(inventory, "expirationPolicy");
    const Json& controls = KVClientSupport::objectForKey(inventory, "purchaseControlsSummary");

    // The currency of the earnings wins, then that of the average bill, and "USD" stands in when
    // neither is given.
    auto currency = KVJSON::stringForKey(earnings, "currencyCode");
    if (!currency) currency = KVJSON::stringForKey(averageBill, "currencyCode");
    const long long redeemed = KVJSON::longLongForKey(units, "redeemed", 0);
    const long long unredeemed = KVJSON::longLongForKey(units, "unredeemed", 0);
    // The "staggered" flag overrides the strategy: {"staggered": true, "strategy": "relative"}
    // gives "staggered". With neither present the type is "relative".
    const std::string expirationType = KVJSON::boolForKey(expiration, "staggered", false)
                                           ? std::string("staggered")
                                           : KVJSON::stringForKey(expiration, "strategy", std::string("relative")).value();
    // Apart from the expiration date, missing values get defaults instead of null, so a merge
    // overwrites what was stored: an absent "globalMax" sets the cap to 0. Title and fine print
    // default to a single space because an empty text would be removed as an empty entry. Sold
    // units are derived: 3 redeemed and 7 unredeemed make 10.
    store::Dictionary values{
        {OptionAttributes::identifier(), *identifier},
        {OptionAttributes::title(), KVJSON::stringForKey(product, "title", std::string(" ")).value()},
        {OptionAttributes::currencyCode(), currency.value_or("USD")},
        {OptionAttributes::earningsAmount(), KVJSON::numberForKey(earnings, "amount", store::Value(0)).value()},
        {OptionAttributes::averageBillAmount(), KVJSON::numberForKey(averageBill, "amount", store::Value(0)).value()},
        {OptionAttributes::unredeemedUnits(), store::Value(unredeemed)},
        {OptionAttributes::redeemedUnits(), store::Value(redeemed)},
        {OptionAttributes::soldUnits(), store::Value(redeemed + unredeemed)},
        {OptionAttributes::capUnits(), KVJSON::numberForKey(controls, "globalMax", store::Value(0)).value()},
        {OptionAttributes::expirationType(), expirationType},
        {OptionAttributes::expirationDate(), NullIfNil(zDate(expiration, "expiresAt"))},
        {OptionAttributes::expirationDays(),
         KVJSON::numberForKey(expiration, "expiresInDaysFromPurchase", store::Value(0)).value()},
        {OptionAttributes::finePrint(), KVJSON::stringForKey(inventory, "finePrint", std::string(" ")).value()},
    };
    options.push_back(KVJSON::dictionaryRemovingEmptyEntries(values));
  }
  return options;
}

void KVDealAPIClient::kv_calculateUnitsFromDealResponse(const Json& deal, std::int64_t& redeemed,
                                                        std::int64_t& unredeemed) const {
  // Both results are reset first, so whatever the caller passed in is overwritten and a deal
  // without products gives 0 and 0.
  redeemed = 0;
  unredeemed = 0;
  // Products without an "id" count too, although kv_optionsDictsFromDealDetailResponse skips them.
  // Redeemed units of 2 and 5 with unredeemed units of 1 and 0 add up to 7 redeemed and 1
  // unredeemed.
  for (const auto& product : KVClientSupport::arrayForKey(deal, "products")) {
    const Json units =
        KVClientSupport::objectForKey(KVClientSupport::objectForKey(product, "inventoryProduct"), "unitCounts");
    redeemed += KVJSON::longLongForKey(units, "redeemed", 0);
    unredeemed += KVJSON::longLongForKey(units, "unredeemed", 0);
  }
}

store::Dictionary KVDealAPIClient::kv_dealDictFromDealPageResponse(const Json& deal) const {
  std::int64_t redeemed = 0;
  std::int64_t unredeemed = 0;
  // A page gives units per product, so the deal's totals have to be summed before the dictionary
  // is built.
  kv_calculateUnitsFromDealResponse(deal, redeemed, unredeemed);
  const Json averageBill =
      KVClientSupport::firstObjectForKey(KVClientSupport::objectForKey(deal, "redemptionStats"), "averageBill");
  // Here "earnings" is an array whose first object is used, while in a product of the detail
  // answer it is a plain object; the two lookups cannot be shared.
  const Json& earnings = KVClientSupport::firstObjectForKey(deal, "earnings");
  // Units are set even when the answer has no products, whereas a missing average bill, earnings
  // amount or currency is removed, so that a merge keeps the stored one.
  store::Dictionary values{
      {DealAttributes::identifier(), NullIfNil(KVJSON::stringForKey(deal, "id"))},
      {DealAttributes::permanentLink(), NullIfNil(KVJSON::stringForKey(deal, "slug"))},
      {DealAttributes::title(), NullIfNil(KVJSON::stringForKey(deal, "title"))},
      {DealAttributes::startDate(), NullIfNil(millisecondDate(deal, "startDate"))},
      {DealAttributes::division(), NullIfNil(kv_divisionFromDealResponse(deal))},
      {DealAttributes::status(), NullIfNil(KVJSON::stringForKey(deal, "status"))},
      {DealAttributes::unitsUnredeemed(), store::Value(unredeemed)},
      {DealAttributes::unitsRedeemed(), store::Value(redeemed)},
      {DealAttributes::averageBill(), NullIfNil(KVJSON::numberForKey(averageBill, "amount"))},
      {DealAttributes::totalAmountBill(), NullIfNil(KVJSON::numberForKey(earnings, "amount"))},
      {DealAttributes::currencyBill(), NullIfNil(KVJSON::stringForKey(earnings, "currencyCode"))},
      {DealAttributes::canIncreaseCap(), boolValue(deal, "canRaiseCap")},
      {DealAttributes::canBeUnpaused(), boolValue(deal, "canBeUnpaused")},
  };
  return KVJSON::dictionaryRemovingEmptyEntries(values);
}
