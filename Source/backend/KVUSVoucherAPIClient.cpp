/*
 * Looks up, lists, searches, redeems and edits vouchers at the US back end, and keeps the stored
 * objects in step with its answers. List answers are mapped element by element to attribute
 * values, stored, and saved once before the completion runs. Look-ups by code also store the
 * option and the deal; the filtered page stores vouchers only. An edit of bill and tip goes
 * through KVUnsettledActions with a send and a check, which reads the record back through the
 * look-up by code. Searches share one counter, so that an overtaken answer is dropped.
 */
#include "Source/backend/KVUSVoucherAPIClient.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/KVOutcomeCheck.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/KVRequestOutcome.h"
#include "Source/backend/KVRemoteErrorLogger.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/KVVoucherSearch.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/NSStringAddon.h"
#include "platform/foundation/Calendar.h"
#include "platform/net/Errors.h"

using foundation::DomainError;
using foundation::Json;

namespace {

// Sections asked for by voucherListPath. The mappings below read the customer, deal and redemption
// parts, and getVouchersPage reads the pagination, so a new field in a mapping may need its
// section named here.
constexpr const char* kShowSections = "pagination,customer,deal,product,inventoryProduct,redemption";

// Bits of the voucher list's filter mask.
enum : std::int32_t {
  // Status, time and campaign bits are read as three separate groups. Where several bits of one
  // group are set, the first one tested decides the query keys, so the order of the tests below is
  // part of the meaning.
  kStatusSold = 0x1,
  kStatusRedeemed = 0x2,
  kStatusUnredeemed = 0x4,
  kStatusRefunded = 0x8,
  kTimeToday = 0x20,
  kTimeYesterday = 0x40,
  kTimeLastWeek = 0x80,
  kTimeLastMonth = 0x100,
  kCampaignLive = 0x400,
  kCampaignClosed = 0x800,
  kCampaignOne = 0x1000,
};

// The newest name search of the process; the answer of an older one must not replace its hits.
std::uint64_t& latestSearch() {
  // One counter for the whole process, not one per client, because the stored hits it protects are
  // shared as well. getVouchersWithQuery raises it for a new search and compares its own number
  // when the answer comes.
  static std::uint64_t generation = 0;
  return generation;
}

// The object under the key, by reference (an empty one when missing): the mapping never copies
// a part of the answer.
const Json& sub(const Json& object, const char* key) { return KVJSON::dictionaryOrEmptyForKey(object, key); }

std::optional<foundation::Date> zDate(const Json& object, const char* key) {
  return KVJSON::utcDateForKey(object, key, KVJSON::kDateFormatZ);
}

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// The status keys and the date property of the first status bit set.
std::optional<std::string> addStatusKeys(NLPathMaker& maker, std::int32_t mask) {
  // Returns at the first match, so a mask with both sold and redeemed set gets the keys for sold.
  // The returned text is the date to which a time range applies.
  if (mask & kStatusSold) {
    // A reversed voucher was sold too, so both fulfillment states are asked for.
    maker.addQueryParam("fulfillment_status", Json::array({"fulfilled", "reversed"}));
    return "purchased";
  }
  if (mask & kStatusRedeemed) {
    maker.addQueryParam("redemption_status", Json("redeemed"));
    maker.addQueryParam("fulfillment_status", Json("fulfilled"));
    return "redeemed";
  }
  if (mask & kStatusUnredeemed) {
    maker.addQueryParam("redemption_status", Json("redeemable"));
    maker.addQueryParam("fulfillment_status", Json("fulfilled"));
    return "purchased";
  }
  if (mask & kStatusRefunded) {
    maker.addQueryParam("fulfillment_status", Json("reversed"));
    return "refunded";
  }
  // Without a status bit there is no date property, and addFilterKeys then leaves out the time
  // range even if a time bit is set.
  return std::nullopt;
}

// The range of the first time bit set; nothing for any time.
std::optional<std::pair<foundation::Date, foundation::Date>> timeRange(std::int32_t mask) {
  // Read once, so that both ends of a range are measured from the same moment.
  const foundation::Date now = foundation::Date::now();
  const foundation::Calendar calendar = foundation::Calendar::current();
  if (mask & kTimeToday) return std::make_pair(calendar.startOfDay(now), now);
  if (mask & kTimeYesterday) {
    const foundation::Date today = calendar.startOfDay(now);
    // A full day, midnight to midnight. At 15:00 on 10 March this is 9 March 00:00 to 10 March
    // 00:00, while today's range runs from 10 March 00:00 to 15:00.
    return std::make_pair(calendar.startOfDay(NSDateAddon::dateBySubstractingCalendarDays(now, 1)), today);
  }
  // The week and the 30 days count back from the present moment, not from a midnight.
  if (mask & kTimeLastWeek) return std::make_pair(NSDateAddon::dateBySubstractingCalendarDays(now, 7), now);
  if (mask & kTimeLastMonth) return std::make_pair(NSDateAddon::dateBySubstractingCalendarDays(now, 30), now);
  return std::nullopt;
}

void addFilterKeys(NLPathMaker& maker, std::int32_t mask, const std::optional<std::string>& dealId) {
  const auto dateProperty = addStatusKeys(maker, mask);
  const auto range = timeRange(mask);
  // The three date keys only go together.
  if (dateProperty && range) {
    // Traced for mask 0x22, redeemed and today: addStatusKeys sends redemption_status "redeemed"
    // and fulfillment_status "fulfilled" and returns "redeemed"; timeRange gives midnight to now.
    // The date keys then ask for vouchers redeemed today, deal_status becomes "all" and the order
    // is by redemption_redeemedAt.
    maker.addQueryParam("date_property", Json(*dateProperty));
    maker.addQueryParam("date_min", Json(NSDateAddon::strFromZ(range->first)));
    maker.addQueryParam("date_max", Json(NSDateAddon::strFromZ(range->second)));
  }
  // The single campaign goes before live and closed. With this bit set no deal_status is sent, and
  // the deal id is added only when it has text.
  if (mask & kCampaignOne) {
    if (hasText(dealId)) maker.addQueryParam("deal_ids", Json(*dealId));
  } else if (mask & kCampaignLive) {
    maker.addQueryParam("deal_status", Json("active"));
  } else if (mask & kCampaignClosed) {
    maker.addQueryParam("deal_status", Json("closed"));
  } else {
    maker.addQueryParam("deal_status", Json("all"));
  }
  const char* order = (mask & kStatusRedeemed)   ? "redemption_redeemedAt"
                      : (mask & kStatusRefunded) ? "fulfillment_reversedAt"
                                                 : "fulfillment_reservedAt";
  maker.addQueryParam("order_by", Json(order));
}

// Not around the answer's error: a gateway's status inside would read as not known again.
KVError billNotSavedError() {
  return KVError(KVVoucherAPIClient::kBillNotSavedErrorCode, KVLocalizedString("redemption_bill_not_saved_title"),
                 KVLocalizedString("redemption_bill_not_saved_message"));
}

// Both totals are filled in, so a comparison against this result looks at the bill and at the tip.
KVUSVoucherAPIClient::Totals heldTotals(const KVVoucher& voucher) {
  return {voucher.amountSpentValue(), voucher.tipAmountValue()};
}

// Whether the record's totals are the given ones (nothing: that one was left as it was).
bool heldBy(const KVUSVoucherAPIClient::Totals& record, const KVUSVoucherAPIClient::Totals& totals) {
  // A total missing from the record counts as 0. A record with bill 4500 and tip 300 matches a
  // bill of 4500 with no tip given, but not a bill of 4500 with a tip of 0.
  return (!totals.bill || record.bill.value_or(0) == *totals.bill) &&
         (!totals.tip || record.tip.value_or(0) == *totals.tip);
}

// Somebody else's totals in the record: what it holds, as the screens show money.
KVError billChangedMeanwhileError(const KVVoucher& record) {
  const std::string currency = record.currency().value_or("");
  const auto money = [&currency](std::int64_t amount) {
    return KVCurrencyAmount::formattedCurrency(currency, static_cast<double>(amount), false);
  };
  return KVError(KVVoucherAPIClient::kBillChangedMeanwhileErrorCode,
                 KVLocalizedString("redemption_bill_changed_meanwhile_title"),
                 KVLocalizedFormat("redemption_bill_changed_meanwhile_message",
                                   {money(record.amountSpentValue()), money(record.tipAmountValue())}));
}

}  // namespace

// MARK: Paths

std::shared_ptr<KVPathMaker> KVUSVoucherAPIClient::voucherListPath(std::int32_t page, std::int32_t pageSize) const {
  auto maker = createKVAPIPath()("v2/merchant_vouchers");
  maker->addQueryParam("per_page", Json(pageSize));
  maker->addQueryParam("page", Json(page));
  // The value argument is built even when the condition is false, so a missing UUID has to be
  // turned into an empty text first; the condition then keeps that text out of the query.
  maker->addQueryParamConditional("merchant_ids", Json(merchantUUID().value_or("")), hasText(merchantUUID()));
  maker->addQueryParamConditional("impersonate_as_merchant_id", Json(merchantUUID().value_or("")),
                                  kv_shouldImpersonateMerchant() && hasText(merchantUUID()));
  maker->addQueryParam("show", Json(kShowSections));
  return maker;
}

std::shared_ptr<KVPathMaker> KVUSVoucherAPIClient::redemptionPath(const KVVoucher* voucher) const {
  // Redeeming and editing use this same path and differ in the HTTP method, POST for the one and
  // PUT for the other. A null voucher gives no identifier, and the path maker is told that a
  // required part is absent.
  auto maker = createKVAPIPath()("v2/merchant_vouchers/vouchers/");
  maker->appendRequiredPathComponent(voucher ? voucher->identifier() : std::nullopt, "voucher identifier")
      .appendPathComponent("redemption");
  maker->addQueryParamConditional("impersonate_as_merchant_id", Json(merchantUUID().value_or("")),
                                  kv_shouldImpersonateMerchant() && hasText(merchantUUID()));
  return maker;
}

// MARK: Mapping

void KVUSVoucherAPIClient::kv_voucherValuesFromRedemptionListResponse(const Json& element, KVAttributeValues& values) {
  // These are references into the element, or to an empty object where a part is missing, so the
  // reads below need no checks of their own. The element must outlive them.
  const Json& details = sub(element, "details");
  const Json& redemption = sub(details, "redemption");
  const Json& fulfillment = sub(details, "fulfillment");
  const Json& redeemable = sub(details, "merchantRedeemable");
  const Json& deal = sub(element, "deal");
  const Json& customer = sub(element, "customer");
  const Json& totalBill = sub(redemption, "totalBill");
  // The currency of the bill goes first; the one of the redemption itself stands in when the bill
  // is missing or names none.
  auto currency = KVJSON::stringForKey(totalBill, "currencyCode");
  if (!currency) currency = KVJSON::stringForKey(redemption, "currencyCode");
  const auto redeemedAt = zDate(redemption, "redeemedAt");
  const auto reversedAt = zDate(fulfillment, "reversedAt");

  // Callers reuse one container for many elements, so it is emptied first; otherwise values of the
  // previous voucher could stay behind. Missing texts, numbers and dates go in as null, while the
  // flags have defaults: redeemable is true when the answer does not say, the other flags are
  // false.
  values.clear();
  auto put = [&values](const char* name, store::Value value) { KVPutValue(values, name, std::move(value)); };
  put(KVVoucherAttributes::identifier(), NullIfNil(KVJSON::stringForKey(element, "uuid")));
  put(KVVoucherAttributes::voucherType(), store::Value(0));
  put(KVVoucherAttributes::mainCode(), NullIfNil(KVJSON::stringForKey(sub(details, "publicRedemptionCode"), "code")));
  put(KVVoucherAttributes::usageDate(), NullIfNil(redeemedAt));
  // The answer has one redemption time, which serves as both the usage date and the update date.
  // In the same way the reversal time below fills the refund date and the cancel date.
  put(KVVoucherAttributes::updateDate(), NullIfNil(redeemedAt));
  put(KVVoucherAttributes::redeemable(), store::Value(KVJSON::boolForKey(redeemable, "isRedeemable", true)));
  put(KVVoucherAttributes::status(), NullIfNil(KVJSON::stringForKey(redemption, "status")));
  put(KVVoucherAttributes::retainsValue(), store::Value(KVJSON::boolForKey(details, "hasRetainedValue", false)));
  put(KVVoucherAttributes::expirationDate(), NullIfNil(zDate(details, "expiresAt")));
  put(KVVoucherAttributes::amountSpent(), NullIfNil(KVJSON::numberForKey(totalBill, "amount")));
  put(KVVoucherAttributes::currency(), NullIfNil(std::move(currency)));
  put(KVVoucherAttributes::tipAmount(), NullIfNil(KVJSON::numberForKey(sub(redemption, "totalTip"), "amount")));
  put(KVVoucherAttributes::redemptionLocation(), NullIfNil(KVJSON::stringForKey(redemption, "location")));
  put(KVVoucherAttributes::sourceType(), NullIfNil(KVJSON::stringForKey(redemption, "sourceType")));
  put(KVVoucherAttributes::unfulfilled(), store::Value(KVJSON::boolForKey(redeemable, "unfulfilled", false)));
  put(KVVoucherAttributes::refunded(), store::Value(KVJSON::boolForKey(redeemable, "refunded", false)));
  put(KVVoucherAttributes::paymentCancelled(), store::Value(KVJSON::boolForKey(redeemable, "paymentCancelled", false)));
  put(KVVoucherAttributes::redeemedVoucher(), store::Value(KVJSON::boolForKey(redeemable, "redeemed", false)));
  put(KVVoucherAttributes::soldDate(), NullIfNil(zDate(fulfillment, "reservedAt")));
  put(KVVoucherAttributes::refundDate(), NullIfNil(reversedAt));
  put(KVVoucherAttributes::cancelDate(), NullIfNil(reversedAt));
  put(KVVoucherAttributes::customerFirstName(), NullIfNil(KVJSON::stringForKey(customer, "firstName")));
  put(KVVoucherAttributes::customerLastName(), NullIfNil(KVJSON::stringForKey(customer, "lastName")));
  put(KVVoucherAttributes::dealTitle(), NullIfNil(KVJSON::stringForKey(deal, "title")));
  put(KVVoucherAttributes::optionTitle(), NullIfNil(KVJSON::stringForKey(sub(deal, "merchandisingProduct"), "title")));
  put(KVVoucherAttributes::finePrint(), NullIfNil(KVJSON::stringForKey(sub(deal, "inventoryProduct"), "finePrint")));
}

void KVUSVoucherAPIClient::kv_optionValuesFromRedemptionListResponse(const Json& element, KVAttributeValues& values) {
  const Json& deal = sub(element, "deal");
  const Json& product = sub(deal, "merchandisingProduct");
  const Json& inventory = sub(deal, "inventoryProduct");
  const Json& prices = sub(inventory, "priceSummary");
  const Json& value = sub(prices, "value");
  const Json& price = sub(prices, "price");
  // The currency of the value is preferred to that of the price; one code is kept for both
  // amounts.
  auto currency = KVJSON::stringForKey(value, "currencyCode");
  if (!currency) currency = KVJSON::stringForKey(price, "currencyCode");
  values.clear();
  KVPutValue(values, KVOptionAttributes::identifier(), NullIfNil(KVJSON::stringForKey(product, "id")));
  KVPutValue(values, KVOptionAttributes::title(), NullIfNil(KVJSON::stringForKey(product, "title")));
  KVPutValue(values, KVOptionAttributes::valueAmount(), NullIfNil(KVJSON::numberForKey(value, "amount")));
  KVPutValue(values, KVOptionAttributes::priceAmount(), NullIfNil(KVJSON::numberForKey(price, "amount")));
  KVPutValue(values, KVOptionAttributes::currencyCode(), NullIfNil(std::move(currency)));
  KVPutValue(values, KVOptionAttributes::finePrint(), NullIfNil(KVJSON::stringForKey(inventory, "finePrint")));
}

void KVUSVoucherAPIClient::kv_dealValuesFromRedemptionListResponse(const Json& element, KVAttributeValues& values) {
  const Json& deal = sub(element, "deal");
  values.clear();
  KVPutValue(values, KVDealAttributes::identifier(), NullIfNil(KVJSON::stringForKey(deal, "id")));
  // The link attribute receives the slug as it stands in the answer.
  KVPutValue(values, KVDealAttributes::permanentLink(), NullIfNil(KVJSON::stringForKey(deal, "slug")));
  KVPutValue(values, KVDealAttributes::title(), NullIfNil(KVJSON::stringForKey(deal, "title")));
}

store::Dictionary KVUSVoucherAPIClient::kv_voucherSearchDictFromVoucherSearchResponse(const Json& element) {
  const Json& consumer = sub(element, "consumer");
  store::Dictionary values{
      {KVVoucherSearchAttributes::code(), NullIfNil(KVJSON::stringForKey(element, "redemptionCode"))},
      {KVVoucherSearchAttributes::email(), NullIfNil(KVJSON::stringForKey(consumer, "maskedEmail"))},
      {KVVoucherSearchAttributes::firstName(), NullIfNil(KVJSON::stringForKey(consumer, "firstName"))},
      {KVVoucherSearchAttributes::lastName(), NullIfNil(KVJSON::stringForKey(consumer, "lastName"))},
      {KVVoucherSearchAttributes::hashName(), NullIfNil(KVJSON::stringForKey(consumer, "sameNameKey"))},
  };
  // Unlike the mappings above, this one drops its empty entries, so a hit without a masked email
  // has no email entry at all.
  return KVJSON::dictionaryRemovingEmptyEntries(std::move(values));
}

bool KVUSVoucherAPIClient::kv_isVoucherMissingOptionIdsFromRedemptionListResponse(const Json& response) {
  // One voucher without an option id is enough to turn down the whole answer. An answer with no
  // vouchers passes and leads to an empty list.
  for (const auto& element : KVJSON::arrayOrEmptyForKey(response, "vouchers")) {
    const Json& product = sub(sub(element, "deal"), "merchandisingProduct");
    auto id = product.find("id");
    // The id must be a non-empty text: a missing id, null, "" and a number such as 42 are all
    // treated as missing.
    if (id == product.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) return true;
  }
  return false;
}

std::shared_ptr<KVVoucher> KVUSVoucherAPIClient::kv_storeVoucherWithOptionAndDeal(const Json& element,
                                                                                  ElementValues& values) {
  // The voucher, the option and the deal are stored one after the other and then linked from the
  // inside out: the deal to the option, the option to the voucher. The caller saves the context,
  // so nothing here should be relied on as saved.
  kv_voucherValuesFromRedemptionListResponse(element, values.voucher);
  auto voucher = KVManagedObject::persistValues<KVVoucher>(values.voucher, 0);
  kv_optionValuesFromRedemptionListResponse(element, values.option);
  auto option = KVManagedObject::persistValues<KVOption>(values.option, 1);
  kv_dealValuesFromRedemptionListResponse(element, values.deal);
  // A deal without identifier would make a new, unreachable deal on every answer.
  const bool dealIdentified = std::any_of(values.deal.begin(), values.deal.end(), [](const auto& entry) {
    return entry.first == KVDealAttributes::identifier() && (entry.second.isString() || entry.second.isNumber());
  });
  // Without an identified deal the option is still stored and linked to the voucher, and its deal
  // is left as it was.
  if (option && dealIdentified) {
    if (auto deal = KVManagedObject::persistValues<KVDeal>(values.deal, 1)) option->setDeal(deal);
  }
  if (voucher) voucher->setOption(option);
  return voucher;
}

KVVoucherAPIClient::Vouchers KVUSVoucherAPIClient::storeVouchersWithOptionsAndDeals(const Json& response) {
  const Json& elements = KVJSON::arrayOrEmptyForKey(response, "vouchers");
  Vouchers vouchers;
  vouchers.reserve(elements.size());
  // Reused for all elements of the answer; the mappings empty the containers before filling them.
  ElementValues values;
  for (const auto& element : elements) {
    if (auto voucher = kv_storeVoucherWithOptionAndDeal(element, values)) vouchers.push_back(std::move(voucher));
  }
  // Saved once after the loop rather than per voucher, and before the list is handed out.
  KVManagedObject::persistContext();
  return vouchers;
}

// MARK: Look-ups

void KVUSVoucherAPIClient::getVoucherWithCode(const std::optional<std::string>& code,
                                              const std::optional<std::string>&, const std::optional<std::string>&,
                                              VoucherCompletion completion) {
  // Asks for the first page with one voucher and takes the front one. The second and third
  // arguments have no influence on the request.
  getVouchersWithCodePrefix(code, 1, 1,
                            [completion](const std::optional<Vouchers>& vouchers, const std::optional<DomainError>& error) {
                              if (!completion) return;
                              // Three outcomes: a voucher, the error of the request, or an answer
                              // without vouchers. The last is no failure of the request, so it
                              // gets the error 8000 here, and the caller never receives a null
                              // voucher without a reason.
                              if (vouchers && !vouchers->empty()) {
                                completion(vouchers->front(), error);
                              } else if (error) {
                                completion(nullptr, error);
                              } else {
                                completion(nullptr, KVError::errorWithCode(8000, KVVoucher::doesNotExistsError()));
                              }
                            });
}

void KVUSVoucherAPIClient::getVouchersWithCodePrefix(const std::optional<std::string>& code, std::int32_t page,
                                                     std::int32_t pageSize, VouchersCompletion completion) {
  // A missing code, or one without readable text, ends here with error 9000 and no request.
  // kv_editCheck relies on this when a voucher has no main code.
  if (!code || !NSStringAddon::containsRedableText(*code)) {
    if (completion) completion(std::nullopt, KVError::errorWithCode(9000));
    return;
  }
  // A demo code is answered here and never sent.
  const auto& demo = KVVoucher::demoCodes();
  // The whole code must match; a text that merely begins like a demo code is sent as usual.
  if (std::find(demo.begin(), demo.end(), *code) != demo.end()) {
    if (!completion) return;
    if (auto voucher = KVVoucher::voucherWithDemoCode(code, 0)) {
      completion(Vouchers{voucher}, std::nullopt);
    } else {
      completion(std::nullopt, KVClientSupport::emptyAnswerError());
    }
    return;
  }

  auto maker = voucherListPath(page, pageSize);
  maker->addQueryParam("redemption_code", Json(*code));
  // Kept for the failure handler. The answer handler calls static methods and needs no client.
  auto self = std::static_pointer_cast<KVUSVoucherAPIClient>(shared_from_this());
  GET(
      maker,
      [completion](const Task& task, const std::optional<Json>& response) {
        if (!completion) return;
        if (!response) {
          completion(std::nullopt, KVClientSupport::emptyAnswerError());
          return;
        }
        // Tested before storing: an option without an id could not be found again, so such an
        // answer leaves the store untouched and is reported as error 15000.
        if (kv_isVoucherMissingOptionIdsFromRedemptionListResponse(*response)) {
          const KVError error = KVError::errorWithCode(15000);
          KVRemoteErrorLogger::shared()->logError(
              error, std::nullopt, "318", "-[KVUSVoucherAPIClient getVouchersWithCodePrefix:page:pageSize:onCompletion:]");
          completion(std::nullopt, error);
          return;
        }
        auto vouchers = storeVouchersWithOptionsAndDeals(*response);
        // The task belongs to the answer as a whole, so its time is noted on all vouchers that
        // came with it.
        for (const auto& voucher : vouchers) kv_noteAnswerTime(*voucher, task);
        completion(vouchers, std::nullopt);
      },
      KVClientSupport::onFailure(self, completion));
}

void KVUSVoucherAPIClient::getVouchersPage(std::int32_t page, std::int32_t pageSize,
                                           const std::optional<std::string>& dealId, std::int32_t filterMasks,
                                           const std::optional<std::string>& filterByVoucherCodePrefix,
                                           VoucherPageCompletion completion) {
  if (filterByVoucherCodePrefix) {
    // The voucher list searches with the code followed by "*"; a demo code is still a demo code.
    std::string code = *filterByVoucherCodePrefix;
    // One trailing "*" is removed for the comparison alone. The prefix sent to the back end
    // further down still has it.
    if (!code.empty() && code.back() == '*') code.pop_back();
    const auto& demo = KVVoucher::demoCodes();
    if (std::find(demo.begin(), demo.end(), code) != demo.end()) {
      if (!completion) return;
      Vouchers vouchers;
      auto voucher = KVVoucher::voucherWithDemoCode(code, 0);
      // The demo voucher is listed on page 1 and only once it is redeemed. Later pages are empty,
      // so paging does not repeat it. The filter mask is not applied to it.
      if (page == 1 && voucher && voucher->isRedeemed()) vouchers.push_back(voucher);
      completion(vouchers, std::nullopt, std::nullopt);
      return;
    }
  }

  auto maker = voucherListPath(page, pageSize);
  // An empty prefix is treated as no prefix, so the list is then limited by the filter mask alone.
  if (hasText(filterByVoucherCodePrefix)) maker->addQueryParam("redemption_code", Json(*filterByVoucherCodePrefix));
  addFilterKeys(*maker, filterMasks, dealId);
  auto self = std::static_pointer_cast<KVUSVoucherAPIClient>(shared_from_this());
  GET(
      maker,
      [completion](const Task& task, const std::optional<Json>& response) {
        if (!completion) return;
        if (!response) {
          completion(std::nullopt, std::int64_t{0}, KVClientSupport::emptyAnswerError());
          return;
        }
        std::optional<std::int64_t> total;
        const Json& pagination = sub(*response, "pagination");
        // longLongForKey would turn a missing total into 0. Testing for the number first keeps an
        // unknown total apart from a list that is really empty.
        if (KVJSON::numberForKey(pagination, "total")) total = KVJSON::longLongForKey(pagination, "total", 0);
        const Json& elements = KVJSON::arrayOrEmptyForKey(*response, "vouchers");
        Vouchers vouchers;
        vouchers.reserve(elements.size());
        KVAttributeValues values;
        for (const auto& element : elements) {
          // The page needs no options or deals, so it maps and stores the voucher part alone. That
          // is why vouchers without an option id are accepted here but not in the look-up by code.
          kv_voucherValuesFromRedemptionListResponse(element, values);
          if (auto voucher = KVManagedObject::persistValues<KVVoucher>(values, 0)) {
            kv_noteAnswerTime(*voucher, task);
            vouchers.push_back(std::move(voucher));
          }
        }
        KVManagedObject::persistContext();
        completion(vouchers, total, std::nullopt);
      },
      [self, completion](const Task& task, const DomainError& error) {
        self->logError(error, task);
        if (completion) completion(std::nullopt, std::nullopt, error);
      });
}

KVAPIClient::Task KVUSVoucherAPIClient::getVouchersWithQuery(const std::string& query,
                                                             VoucherSearchCompletion completion) {
  auto maker = createKVAPIPath()("v2/merchants");
  maker->appendRequiredPathComponent(merchantId(), "merchant identifier")
      .appendPathComponent("vouchers")
      .appendPathComponent("search");
  maker->addQueryParam("query", Json(query));
  // Taken before the request goes out, so any search still on its way is outdated from this point
  // on.
  const std::uint64_t search = ++latestSearch();
  auto self = std::static_pointer_cast<KVUSVoucherAPIClient>(shared_from_this());
  return GET(
      maker,
      [completion, search](const Task&, const std::optional<Json>& response) {
        if (!completion) return;
        // Compared before anything is deleted. If search 4 is answered after search 5 was started,
        // 4 differs from 5 and its caller gets the cancelled error, while the hits of search 5
        // remain.
        if (search != latestSearch()) {
          // A newer search owns the stored hits now.
          completion(std::nullopt, net::makeError(net::kErrorCancelled, "superseded by a newer search"));
          return;
        }
        if (!response) {
          completion(std::nullopt, KVClientSupport::emptyAnswerError());
          return;
        }
        // The store holds the hits of one search. The old ones go first, even if the new answer
        // has none; otherwise findAll below would return both.
        KVVoucherSearch::deleteAll();
        for (const auto& element : KVJSON::arrayOrEmptyForKey(*response, "vouchers")) {
          const auto code = KVJSON::stringForKey(element, "redemptionCode");
          // A hit without a readable code is skipped, as getVouchersWithCodePrefix would refuse to
          // look it up later.
          if (!code || !NSStringAddon::containsRedableText(*code)) continue;
          KVVoucherSearch::persistManagedObjectWithDictionary(
              store::Value(kv_voucherSearchDictFromVoucherSearchResponse(element)), false, 0);
        }
        KVManagedObject::persistContext();
        completion(KVVoucherSearch::findAll(), std::nullopt);
      },
      KVClientSupport::onFailure(self, completion));
}

// MARK: Redemption and edit

bool KVUSVoucherAPIClient::kv_task_isCode(const Task& task, long code) { return statusCodeOfTask(task) == code; }

// A failed request can still carry a JSON body, which redeemVoucher reads for a 409. An empty body
// or one that is not JSON gives nothing rather than a second error.
std::optional<Json> KVUSVoucherAPIClient::kv_JSONFromError(const DomainError& error) {
  const std::string body = net::responseBody(error);
  if (body.empty()) return std::nullopt;
  auto parsed = foundation::parseJson(body);
  if (!parsed.ok()) return std::nullopt;
  return *parsed;
}

Json KVUSVoucherAPIClient::redemptionBody(const KVVoucher& voucher) const {
  Json body = {{"sourceType", "merchant-mobile"},
               {"deviceId", deviceId() ? Json(*deviceId()) : Json()},
               {"notes", deviceLocation()}};
  // Bill, currency and tip go together: a voucher without amounts sends none of them, so redeeming
  // it makes no statement about a bill.
  if (kv_hasAmounts(voucher)) {
    body["totalBill"] = voucher.amountSpent() ? Json(*voucher.amountSpent()) : Json();
    body["currencyCode"] = voucher.currency() ? Json(*voucher.currency()) : Json();
    body["totalTip"] = voucher.tipAmountValue();
  }
  // Entries set to null above, such as a missing device id, are taken out here instead of being
  // sent as null.
  return KVJSON::dictionaryRemovingEmptyEntries(body);
}

Json KVUSVoucherAPIClient::editBody(const KVVoucher& voucher, const std::optional<std::int64_t>& amountSpent,
                                    const std::optional<std::int64_t>& tipAmount) {
  // A total that was not given becomes null and is then removed, so the request does not mention
  // it. A changed tip alone sends the tip and the currency, without totalBill. "USD" stands in for
  // a voucher without a currency.
  Json body = {{"currencyCode", voucher.currency().value_or("USD")},
               {"totalBill", amountSpent ? Json(*amountSpent) : Json()},
               {"totalTip", tipAmount ? Json(*tipAmount) : Json()}};
  return KVJSON::dictionaryRemovingEmptyEntries(body);
}

void KVUSVoucherAPIClient::redeemVoucher(const std::shared_ptr<KVVoucher>& voucher, VoucherCompletion completion) {
  // The demo voucher is changed in place and handed back without a request.
  if (completion && voucher && voucher->demoVoucherValue()) {
    voucher->setStatus("redeemed");
    completion(voucher, std::nullopt);
    return;
  }
  // Built before the request is sent, so later changes to the voucher do not reach it. A null
  // voucher has no body and no identifier for the path.
  const std::optional<Json> body = voucher ? std::optional<Json>(redemptionBody(*voucher)) : std::nullopt;
  auto self = std::static_pointer_cast<KVUSVoucherAPIClient>(shared_from_this());
  POST(
      redemptionPath(voucher.get()), JSONparameters{body},
      [voucher, completion](const Task&, const std::optional<Json>&) {
        // The content of the answer is not read; the status is set on the caller's own object,
        // which then goes to the completion.
        if (voucher) voucher->setStatus("redeemed");
        if (completion) completion(voucher, std::nullopt);
      },
      [self, voucher, completion](const Task& task, const DomainError& error) {
        self->logError(error, task);
        // 409 is the HTTP conflict status. Other failures leave the voucher unchanged.
        if (voucher && kv_task_isCode(task, 409)) {
          // Redeemed before: the voucher takes the back end's record of that redemption.
          const Json answer = kv_JSONFromError(error).value_or(Json::object());
          const Json& earlier = sub(answer, "redemption");
          // Date and source are replaced by those of the earlier redemption. For a body that could
          // not be read the answer is an empty object, and the two are then set from missing
          // values.
          voucher->setUsageDate(zDate(earlier, "redeemedAt"));
          voucher->setSourceType(KVJSON::stringForKey(earlier, "sourceType"));
          voucher->setStatus("redeemed");
        }
        // The voucher is passed along with the error, so after a 409 the caller can show when it
        // was redeemed. A caller must look at the error and not take the voucher as a sign of
        // success.
        if (completion) completion(voucher, error);
      });
}

void KVUSVoucherAPIClient::editRedeemedVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                               const std::optional<std::int64_t>& amountSpent,
                                               const std::optional<std::int64_t>& tipAmount,
                                               VoucherCompletion completion) {
  if (completion && voucher && voucher->demoVoucherValue()) {
    // A demo voucher has no record to edit, so the totals are written to the object directly, with
    // 0 for one that is not given.
    voucher->setAmountSpentValue(amountSpent.value_or(0));
    voucher->setTipAmountValue(tipAmount.value_or(0));
    completion(voucher, std::nullopt);
    return;
  }
  const Totals sent{amountSpent, tipAmount};
  if (!voucher) {
    // Nothing to look up or to keep: the request fails as any request without its voucher.
    kv_sendEdit(nullptr, sent, [completion](const std::optional<DomainError>& error) {
      if (!completion) return;
      if (!error) return completion(nullptr, std::nullopt);
      // The outcome check may put a more fitting error in the result; if it has none, the error of
      // the request is passed on.
      const KVActionResult result = KVOutcomeCheck::read(error);
      completion(nullptr, result.error ? *result.error : *error);
    });
    return;
  }
  // The totals the record held before this edit: the voucher's, or the record's as the look-up
  // before it read them.
  auto held = std::make_shared<Totals>(heldTotals(*voucher));
  auto self = std::static_pointer_cast<KVUSVoucherAPIClient>(shared_from_this());
  KVUnsettledActions::Action action;
  // Edits of one voucher by one merchant share this key, which is how they are recognised as
  // concerning the same record. The main code stands in for a missing identifier.
  action.key = {merchantId().value_or(""), KVActionKind::kBillAndTip,
                voucher->identifier().value_or(voucher->mainCode().value_or(""))};
  // A copy of the held totals as they are now. The check may update the shared ones later, but
  // what is noted with the action keeps the starting point of this edit.
  action.sent = SentEdit{sent, *held};
  // `earlier` is what an action noted as sent, or null when there is none. The edit is copied out
  // of it because the check finishes after this call has returned.
  action.check = [self, voucher, sent, held](const std::any* earlier) {
    const auto* edit = earlier ? std::any_cast<SentEdit>(earlier) : nullptr;
    return self->kv_editCheck(voucher, sent, held, edit ? std::optional<SentEdit>(*edit) : std::nullopt);
  };
  action.send = [self, voucher, sent](KVUnsettledActions::SendCompletion done) {
    self->kv_sendEdit(voucher, sent, std::move(done));
  };
  // The same totals asked: the answer of one edit is the other's.
  action.asksAs = [sent](const std::any& other) {
    // Compares what is asked for, not the totals held before. A total not given equals only
    // another one not given: a bill of 5000 without a tip is a different edit from a bill of 5000
    // with a tip of 0.
    const auto* edit = std::any_cast<SentEdit>(&other);
    return edit && edit->sent.bill == sent.bill && edit->sent.tip == sent.tip;
  };
  KVUnsettledActions::shared().perform(std::move(action), [voucher, sent, completion](const KVActionResult& result) {
    if (result.done()) {
      // The voucher takes the new totals once the edit is known to be done, never on sending. A
      // total that was not part of the edit keeps its value.
      if (sent.bill) voucher->setAmountSpentValue(*sent.bill);
      if (sent.tip) voucher->setTipAmountValue(*sent.tip);
      if (completion) completion(voucher, std::nullopt);
      return;
    }
    if (!completion) return;
    // The record, read after an answer that could not tell, holds the totals from before the
    // edit: the new ones were not saved and stay the merchant's to send again.
    if (result.kind == KVActionResult::Kind::kNotDone && KVRequestOutcomes::of(result.error) == KVRequestOutcome::kUnknown) {
      // Both conditions matter: the request ended without a clear outcome, and the record was then
      // found without the new totals. The caller gets an error that says so instead of the unclear
      // one.
      completion(nullptr, billNotSavedError());
      return;
    }
    // A result without an error of its own still reports one, so a null voucher is not handed over
    // without a reason.
    completion(nullptr, result.error ? *result.error : KVClientSupport::emptyAnswerError());
  });
}

void KVUSVoucherAPIClient::kv_sendEdit(const std::shared_ptr<KVVoucher>& voucher, const Totals& sent,
                                       KVUnsettledActions::SendCompletion completion) {
  // The body is built from the totals passed in and not from the voucher, which still holds the
  // old ones. The voucher adds its currency and, through the path, its identifier.
  const std::optional<Json> body =
      voucher ? std::optional<Json>(editBody(*voucher, sent.bill, sent.tip)) : std::nullopt;
  auto self = std::static_pointer_cast<KVUSVoucherAPIClient>(shared_from_this());
  PUT(
      redemptionPath(voucher.get()), JSONparameters{body},
      [completion](const Task&, const std::optional<Json>&) {
        if (completion) completion(std::nullopt);
      },
      [self, completion](const Task& task, const DomainError& error) {
        self->logError(error, task);
        // Passes the plain error on and leaves the voucher alone; what the failure means for the
        // edit is decided by the caller.
        if (completion) completion(error);
      });
}

KVOutcomeCheck::StateCheck KVUSVoucherAPIClient::kv_editCheck(const std::shared_ptr<KVVoucher>& voucher,
                                                              const Totals& sent, const std::shared_ptr<Totals>& held,
                                                              const std::optional<SentEdit>& earlier) {
  // Returns a function and reads nothing yet. `held` is shared between the checks made for one
  // edit, so what one of them reads is known to the next, while `sent` and `earlier` are fixed
  // copies.
  auto self = std::static_pointer_cast<KVUSVoucherAPIClient>(shared_from_this());
  return [self, voucher, sent, held, earlier](KVOutcomeCheck::StateCompletion done) {
    // The record is read by main code, so the look-up also stores the voucher, its option and its
    // deal afresh.
    self->getVoucherWithCode(
        voucher->mainCode(), std::nullopt, std::nullopt,
        [voucher, sent, held, earlier, done](const std::shared_ptr<KVVoucher>& now,
                                             const std::optional<DomainError>& lookUpError) {
          // A voucher that was not found counts as not known, the same as a failed look-up:
          // neither proves that the edit was not saved.
          if (lookUpError || !now) {
            done(KVActionState::kNotKnown, lookUpError);
            return;
          }
          // The stored voucher holds what the record holds, never amounts that were not saved.
          if (now != voucher) {
            // When the look-up returned this very object, storing the answer has already updated
            // it. A different object needs its totals copied over, including a total that is
            // missing.
            voucher->setAmountSpent(now->amountSpent());
            voucher->setTipAmount(now->tipAmount());
          }
          // Say the edit found bill 4000 and tip 500 and sends 4500 and 500. A record with 4500
          // and 500 is done; 4000 and 500 is not done; 4200 and 500 is somebody else's change,
          // unless an earlier edit started from or sent exactly those totals.
          const Totals record = heldTotals(*now);
          // An earlier edit saved or not, these totals are still to send: over what the record holds.
          const bool untouched = heldBy(record, *held) ||
                                 (earlier && (heldBy(record, earlier->held) || heldBy(record, earlier->sent)));
          // Tested before `untouched`, because both can be true: an edit that asks for what the
          // record already holds is done and does not need sending.
          if (heldBy(record, sent)) {
            done(KVActionState::kDone, std::nullopt);
          } else if (untouched) {
            *held = record;
            // The shared totals were just set to the record, which matters when it matched by way
            // of an earlier edit: the next check then compares with what was read last.
            done(KVActionState::kNotDone, std::nullopt);
          } else {
            // Neither the new totals nor known old ones, so sending now would overwrite a change
            // made elsewhere. The error carries the record's amounts for display.
            done(KVActionState::kOtherwise, billChangedMeanwhileError(*now));
          }
        });
  };
}
