// US vouchers: look-up by code and prefix, the filtered voucher list, the search by customer
// name, redemption and the edit of a redemption's bill and tip.
//
// Demo data: "vouchers", one entry per voucher with its code, customer, fulfilment and redemption,
// and the "dealId" and "optionId" (the option's "id") of one of the merchants' "deals".
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/Text.h"
#include "sandbox/VoucherIndex.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

// Values of a key that may be repeated or hold a comma-separated list.
std::vector<std::string> listValues(const Call& call, const char* key) {
  std::vector<std::string> values;
  for (const auto& value : call.queryValues(key)) {
    // Both forms may be mixed: deal_ids=a,b&deal_ids=c gives a, b and c.
    for (auto& part : splitList(value)) values.push_back(std::move(part));
  }
  return values;
}

// Returns a pointer into the list, valid as long as the list is neither changed nor destroyed. The
// first item with the id wins; null means no match or no array.
const Json* findById(const Json& list, const std::string& id) {
  if (!list.is_array()) return nullptr;
  for (const auto& item : list) {
    if (item.is_object() && idText(item.value("id", Json())) == id) return &item;
  }
  return nullptr;
}

// Everything the answers need about one voucher, worked out from the data.
struct VoucherFacts {
  // These three point into the JSON given to factsOf and own nothing. The deal and the option are
  // null when the voucher's ids match none, so they are tested before use.
  const Json* voucher = nullptr;
  const Json* deal = nullptr;
  const Json* option = nullptr;
  std::string merchantId;
  std::string fulfillmentStatus;  // "fulfilled", "reversed", "pending", "cancelled"
  std::string redemptionStatus;   // "redeemable", "redeemed", "expired", "refunded", "suspended"
  // Empty when the data has no readable time for it.
  std::optional<std::int64_t> reservedAt, reversedAt, redeemedAt, expiresAt;
  // Lets an expired voucher still be redeemed.
  bool retainsValue = false;

  bool redeemed() const { return redemptionStatus == "redeemed"; }
  // The comparison is strict, so a voucher is still good in the very second it expires, and one
  // without an expiry date does not expire.
  bool expired() const { return expiresAt && *expiresAt < nowSeconds(); }
  // Expiry is judged from the date, not from the stored status. A fulfilled voucher that expired
  // yesterday is refused, unless it retains its value.
  bool redeemable() const {
    return !redeemed() && fulfillmentStatus == "fulfilled" && redemptionStatus != "suspended" &&
           (!expired() || retainsValue);
  }
  // The currency comes from the deal's option; without one it is empty, and the amounts are then
  // answered with an empty currency code.
  std::string currency() const {
    return option ? textAt(*option, "currencyCode") : std::string();
  }
  // "active" for a deal on sale (or about to be), "closed" for one that ended or is paused.
  std::string dealStatus() const {
    if (!deal) return {};
    return textAt(*deal, "status") == "closed" ? "closed" : "active";
  }
};

// The result points into both arguments, so they must outlive it and the deals must not change
// meanwhile. withVoucher therefore passes a copy of the voucher that it is about to change.
VoucherFacts factsOf(const Json& data, const Json& voucher) {
  VoucherFacts facts;
  facts.voucher = &voucher;
  facts.merchantId = idText(voucher.value("merchantId", Json()));
  if (auto deals = data.find("deals"); deals != data.end()) {
    facts.deal = findById(*deals, textAt(voucher, "dealId"));
    // The option is looked up among the options of the voucher's own deal, so an option id of
    // another deal gives no option.
    if (facts.deal && facts.deal->contains("options")) {
      facts.option = findById((*facts.deal)["options"], textAt(voucher, "optionId"));
    }
  }
  // A missing section is read as an empty object, so the statuses and times below come out empty
  // instead of failing.
  const Json fulfillment = voucher.value("fulfillment", Json::object());
  const Json redemption = voucher.value("redemption", Json::object());
  facts.fulfillmentStatus = textAt(fulfillment, "status");
  facts.redemptionStatus = textAt(redemption, "status");
  facts.reservedAt = demoTime(fulfillment.value("reservedAt", Json()));
  facts.reversedAt = demoTime(fulfillment.value("reversedAt", Json()));
  facts.redeemedAt = demoTime(redemption.value("redeemedAt", Json()));
  facts.expiresAt = demoTime(voucher.value("expiresAt", Json()));
  facts.retainsValue = voucher.value("hasRetainedValue", false);
  return facts;
}

// The data keeps amounts as bare numbers and the answer pairs them with a currency: 1250 becomes
// {"amount": 1250, "currencyCode": "USD"}.
Json money(const Json& amount, const std::string& currency) {
  return {{"amount", amount}, {"currencyCode", currency}};
}

// The answer's element for a voucher, with the sections that "show" asks for.
Json voucherElement(const VoucherFacts& facts, const std::set<std::string>& show) {
  const Json& voucher = *facts.voucher;
  const Json redemption = voucher.value("redemption", Json::object());
  Json details = {{"publicRedemptionCode", {{"code", textAt(voucher, "code")}}},
                  {"hasRetainedValue", facts.retainsValue}};
  // Times the voucher lacks are left out of the answer instead of being sent as null; the same
  // holds for those below.
  if (facts.expiresAt) details["expiresAt"] = formatZ(*facts.expiresAt);
  Json fulfillment = {{"status", facts.fulfillmentStatus}};
  if (facts.reservedAt) fulfillment["reservedAt"] = formatZ(*facts.reservedAt);
  if (facts.reversedAt) fulfillment["reversedAt"] = formatZ(*facts.reversedAt);
  details["fulfillment"] = fulfillment;
  // These flags are in the answer whatever "show" asks for. They are worked out by the same
  // redeemable() that redeem() uses, so the list and the redemption apply one rule.
  details["merchantRedeemable"] = {{"isRedeemable", facts.redeemable()},
                                   {"redeemed", facts.redeemed()},
                                   {"refunded", facts.fulfillmentStatus == "reversed"},
                                   {"unfulfilled", facts.fulfillmentStatus == "pending"},
                                   {"paymentCancelled", facts.fulfillmentStatus == "cancelled"}};
  if (show.count("redemption")) {
    Json out = {{"status", facts.redemptionStatus}, {"currencyCode", facts.currency()}};
    if (facts.redeemedAt) out["redeemedAt"] = formatZ(*facts.redeemedAt);
    for (const char* key : {"sourceType", "location"}) {
      if (redemption.contains(key)) out[key] = redemption[key];
    }
    if (redemption.contains("totalBill")) out["totalBill"] = money(redemption["totalBill"], facts.currency());
    if (redemption.contains("totalTip")) out["totalTip"] = money(redemption["totalTip"], facts.currency());
    details["redemption"] = out;
  }
  Json element = {{"uuid", textAt(voucher, "uuid")}, {"details", details}};
  if (show.count("customer")) {
    const Json customer = voucher.value("customer", Json::object());
    element["customer"] = {{"firstName", textAt(customer, "firstName")},
                           {"lastName", textAt(customer, "lastName")}};
  }
  // The product sections sit inside the deal, so asking for "product" or "inventoryProduct"
  // without "deal" adds nothing. A voucher whose deal is unknown has no deal section.
  if (show.count("deal") && facts.deal) {
    const Json& deal = *facts.deal;
    Json out = {{"id", textAt(deal, "id")}, {"slug", textAt(deal, "slug")}, {"title", textAt(deal, "title")}};
    if (show.count("product") && facts.option) {
      out["merchandisingProduct"] = {{"id", textAt(*facts.option, "id")},
                                     {"title", textAt(*facts.option, "title")}};
    }
    if (show.count("inventoryProduct") && facts.option) {
      // The option's own fine print takes precedence over the deal's, even when it is empty; the
      // deal's is used when the option lacks the key.
      const std::string finePrint = facts.option->contains("finePrint")
                                        ? textAt(*facts.option, "finePrint")
                                        : textAt(deal, "finePrint");
      out["inventoryProduct"] = {
          {"finePrint", finePrint},
          {"priceSummary",
           {{"value", money(facts.option->value("value", Json(0)), facts.currency())},
            {"price", money(facts.option->value("price", Json(0)), facts.currency())}}}};
    }
    element["deal"] = out;
  }
  return element;
}

// The US merchants the request is about: "merchant_ids" and "impersonate_as_merchant_id" when
// given (each must be one the user may act for), else all of the user's US merchants.
std::optional<std::set<std::string>> merchantScope(Call& call, Reply& reply) {
  if (!userOfMarket(call, reply, Market::us())) return std::nullopt;
  std::vector<std::string> named = listValues(call, "merchant_ids");
  // The impersonated merchant is added to the named ones, so the scope is the union of both.
  if (auto impersonated = call.query("impersonate_as_merchant_id")) named.push_back(*impersonated);
  std::set<std::string> scope;
  for (const auto& uuid : named) {
    const auto merchant = merchantByUuid(call, reply, uuid, Market::us());
    // One merchant that is refused ends the whole request; merchantByUuid got the reply to answer
    // it.
    if (!merchant) return std::nullopt;
    scope.insert(idText((*merchant)["id"]));
  }
  // Tests what was named, not what was found, so that a request naming merchants is never widened
  // to all of the user's.
  if (!named.empty()) return scope;
  const Json& user = call.grant().user;
  for (const auto& membership : user.value("merchants", Json::array())) {
    if (!membership.is_object()) continue;
    const auto merchant = call.data().merchantWithId(idText(membership.value("id", Json())));
    // A membership of an unknown merchant or of another market is passed over without an error.
    // The scope may end up empty, which gives an empty list.
    if (merchant && inMarket(*merchant, Market::us())) scope.insert(idText((*merchant)["id"]));
  }
  return scope;
}

// The list's query, already checked by readFilter. A default-constructed filter restricts nothing:
// empty options and sets, and "all", mean no condition.
struct ListFilter {
  std::optional<std::string> code;  // exact, or a prefix when it ended in "*"
  bool prefix = false;
  std::set<std::string> fulfillmentStatuses;
  std::optional<std::string> redemptionStatus;
  std::optional<std::string> dateProperty;
  // Used when dateProperty is set; both ends belong to the period.
  std::int64_t dateMin = 0, dateMax = 0;
  std::set<std::string> dealIds;
  std::string dealStatus = "all";
  std::string orderBy = "fulfillment_reservedAt";
};

// Turns the query into a filter, or answers 400 at the first bad value and returns nothing. The
// caller must then write no other answer.
std::optional<ListFilter> readFilter(const Call& call, Reply& reply) {
  ListFilter filter;
  if (auto code = call.query("redemption_code")) {
    std::string text = *code;
    // "AB12*" becomes the prefix "ab12", while "AB12" must match in full. A lone "*" leaves an
    // empty prefix, which any code passes in FilterCheck.
    if (!text.empty() && text.back() == '*') {
      filter.prefix = true;
      text.pop_back();
    }
    // Lowered because FilterCheck compares it directly with the index's codes; letter case in the
    // request thus does not matter.
    filter.code = lowered(text);
  }
  for (const auto& status : call.queryValues("fulfillment_status")) {
    // Each value is compared whole: the key may be repeated, but unlike "deal_ids" its values are
    // not split at commas here.
    if (status != "fulfilled" && status != "reversed" && status != "pending" && status != "cancelled") {
      reply.error(400, "invalid_request", "unknown fulfillment_status");
      return std::nullopt;
    }
    filter.fulfillmentStatuses.insert(status);
  }
  if (auto status = call.query("redemption_status")) {
    if (*status != "redeemed" && *status != "redeemable") {
      reply.error(400, "invalid_request", "unknown redemption_status");
      return std::nullopt;
    }
    filter.redemptionStatus = *status;
  }
  const auto property = call.query("date_property");
  const auto min = call.query("date_min");
  const auto max = call.query("date_max");
  if (property || min || max) {
    const auto from = min ? parseZ(*min) : std::nullopt;
    const auto to = max ? parseZ(*max) : std::nullopt;
    // All three or none: a property without a period, a period without a property or an unreadable
    // time is refused instead of being ignored.
    if (!property || !from || !to ||
        (*property != "purchased" && *property != "redeemed" && *property != "refunded")) {
      reply.error(400, "invalid_request", "date_property, date_min and date_max go together");
      return std::nullopt;
    }
    filter.dateProperty = *property;
    filter.dateMin = *from;
    filter.dateMax = *to;
  }
  for (const auto& id : listValues(call, "deal_ids")) filter.dealIds.insert(id);
  if (auto status = call.query("deal_status")) {
    if (*status != "active" && *status != "closed" && *status != "all") {
      reply.error(400, "invalid_request", "unknown deal_status");
      return std::nullopt;
    }
    filter.dealStatus = *status;
  }
  if (auto order = call.query("order_by")) {
    if (*order != "fulfillment_reservedAt" && *order != "redemption_redeemedAt" &&
        *order != "fulfillment_reversedAt") {
      reply.error(400, "invalid_request", "unknown order_by");
      return std::nullopt;
    }
    filter.orderBy = *order;
  }
  return filter;
}

// The last case also covers the default order. readFilter has refused unknown names, so nothing
// else falls into it by mistake.
VoucherIndex::Order orderOf(const ListFilter& filter) {
  return filter.orderBy == "redemption_redeemedAt"   ? VoucherIndex::Order::Redeemed
         : filter.orderBy == "fulfillment_reversedAt" ? VoucherIndex::Order::Refunded
                                                       : VoucherIndex::Order::Purchased;
}

// Whether a voucher of the index passes the filter. The deals' statuses are read from the data
// on first use.
class FilterCheck {
 public:
  // Keeps references to the data and the filter, so the object must not outlive the read of the
  // vouchers. The two times are fixed once, so that all vouchers are judged at the same instant.
  FilterCheck(const Json& data, const ListFilter& filter, std::int64_t now, std::int64_t anchor)
      : data_(data), filter_(filter), now_(now), anchor_(anchor) {}

  // All conditions must hold. The deal's status is tested last, since it is the one that may have
  // to read the deals.
  bool passes(const VoucherIndex::Entry& entry) {
    // rfind with position 0 tries the start of the code alone, which makes it a prefix test.
    if (filter_.code && (filter_.prefix ? entry.code.rfind(*filter_.code, 0) != 0 : entry.code != *filter_.code)) {
      return false;
    }
    if (!filter_.fulfillmentStatuses.empty() && !filter_.fulfillmentStatuses.count(entry.fulfillmentStatus)) {
      return false;
    }
    if (filter_.redemptionStatus && entry.redemptionStatus != *filter_.redemptionStatus) return false;
    if (filter_.dateProperty) {
      const auto& rule = *filter_.dateProperty == "purchased" ? entry.reservedAt
                         : *filter_.dateProperty == "redeemed" ? entry.redeemedAt
                                                               : entry.reversedAt;
      // A voucher without the date asked for cannot lie in the period: filtering by "redeemed"
      // drops those not yet redeemed.
      if (!rule) return false;
      // The index holds a rule instead of a fixed time, so the moment is worked out from the
      // request's now and anchor.
      const std::int64_t when = rule->at(now_, anchor_);
      if (when < filter_.dateMin || when > filter_.dateMax) return false;
    }
    if (!filter_.dealIds.empty() && !filter_.dealIds.count(entry.dealId)) return false;
    if (filter_.dealStatus != "all" && dealStatusOf(entry.dealId) != filter_.dealStatus) return false;
    return true;
  }

 private:
  // "active" for a deal on sale (or about to be), "closed" for one that ended or is paused, ""
  // for an unknown deal; the first deal of the data with the id counts.
  const std::string& dealStatusOf(const std::string& dealId) {
    // Filled once per check and then reused, so a long list does not search the deals again for
    // each voucher.
    if (!dealStatuses_) {
      dealStatuses_.emplace();
      const auto deals = data_.find("deals");
      if (deals != data_.end() && deals->is_array()) {
        for (const auto& deal : *deals) {
          if (!deal.is_object()) continue;
          // emplace does not overwrite an existing key, which is what makes the first deal count,
          // as in findById.
          dealStatuses_->emplace(idText(deal.value("id", Json())),
                                 textAt(deal, "status") == "closed" ? "closed" : "active");
        }
      }
    }
    // Static, because the method returns a reference that must stay valid after it ends.
    static const std::string unknown;
    const auto it = dealStatuses_->find(dealId);
    return it != dealStatuses_->end() ? it->second : unknown;
  }

  const Json& data_;
  const ListFilter& filter_;
  std::int64_t now_, anchor_;
  std::optional<std::unordered_map<std::string, std::string>> dealStatuses_;
};

// GET v2/merchant_vouchers: the vouchers of the merchants in scope under the filter, newest first
// by the order's date (vouchers without it last), one page. Read through the vouchers' index: a
// code look-up reads the entries of that code, a page the entries of the merchants in scope.
void voucherList(Call& call, Reply& reply) {
  // The cheap checks come first. Each later step writes its own error answer when it fails, hence
  // the bare returns.
  const auto page = positiveNumber(call.query("page"));
  const auto perPage = positiveNumber(call.query("per_page"));
  if (!page || !perPage || *perPage > 100) {
    reply.error(400, "invalid_request", "\"page\" and \"per_page\" (at most 100) are required");
    return;
  }
  const auto scope = merchantScope(call, reply);
  if (!scope) return;
  const auto filter = readFilter(call, reply);
  if (!filter) return;
  std::set<std::string> show;
  for (const auto& part : listValues(call, "show")) show.insert(part);

  // Read once and used for filtering, ordering and merging alike; with differing times the sorted
  // parts and the merge could disagree.
  const std::int64_t now = nowSeconds();
  const std::int64_t anchor = anchorSeconds();
  const auto order = orderOf(*filter);
  Json answer;
  // The found entries are pointers into the index, used within this callback alone. What leaves it
  // is the finished answer, sent after the read.
  call.data().readVouchers([&](const Json& data, VoucherIndex& index) {
    FilterCheck check(data, *filter, now, anchor);
    std::vector<const VoucherIndex::Entry*> found;
    if (filter->code) {
      for (const auto* entry : index.withCode(*filter->code, filter->prefix)) {
        // The look-up by code covers the vouchers of all merchants, so the scope has to be tested
        // here. In the other branch it is given by the lists that are read.
        if (scope->count(entry->merchantId) && check.passes(*entry)) found.push_back(entry);
      }
      std::sort(found.begin(), found.end(), [&](const auto* a, const auto* b) {
        return VoucherIndex::before(*a, *b, order, now, anchor);
      });
    } else {
      for (const auto& merchantId : *scope) {
        const auto& ordered = index.ordered(merchantId, order, now, anchor);
        // Kept as an index, not an iterator, because push_back may move the vector's storage.
        const auto middle = found.size();
        for (const auto* entry : ordered) {
          if (check.passes(*entry)) found.push_back(entry);
        }
        // Both halves are already in order, so merging is enough. With 3 entries from the first
        // merchant and 2 from the second, [0, 3) is merged with [3, 5); filtering keeps the order
        // within each half.
        std::inplace_merge(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(middle), found.end(),
                           [&](const auto* a, const auto* b) {
                             return VoucherIndex::before(*a, *b, order, now, anchor);
                           });
      }
    }
    Json vouchers = Json::array();
    const Json& all = data["vouchers"];
    // Facts and elements are built for the vouchers of the page alone; the other matches are
    // merely counted.
    for (const auto* entry : pageOf(found, *page, *perPage)) {
      vouchers.push_back(voucherElement(factsOf(data, all[entry->position]), show));
    }
    answer = {{"vouchers", vouchers}};
    // Counts all matches, not those of the page.
    if (show.count("pagination")) answer["pagination"] = pagination(found.size(), *page, *perPage);
  });
  reply.json(200, answer);
}

// A short, stable key shared by customers of the same name (FNV-1a of the lowered name).
std::string sameNameKey(const std::string& firstName, const std::string& lastName) {
  std::uint64_t hash = 1469598103934665603ull;
  // Unsigned, so that bytes above 127, as in UTF-8 names, are not sign-extended before the XOR.
  // Lowering first gives "Ann Lee" and "ANN LEE" the same key.
  for (const unsigned char c : lowered(firstName + " " + lastName)) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  static const char* digits = "0123456789abcdef";
  std::string key;
  // Sixteen steps of four bits, highest first, so the key has 16 digits and keeps its leading
  // zeros.
  for (int shift = 60; shift >= 0; shift -= 4) key.push_back(digits[(hash >> shift) & 15]);
  return key;
}

std::string maskedEmail(const std::string& email) {
  const auto at = email.find('@');
  if (at == std::string::npos || at == 0) return email.empty() ? email : "***";
  return email.substr(0, 1) + "***" + email.substr(at);
}

// GET v2/merchants/<MID>/vouchers/search?query=<word>: the merchant's vouchers whose customer's
// first or last name starts with the word (letter case ignored). Only for merchants that may
// redeem by name.
void searchByName(Call& call, Reply& reply) {
  const auto merchant = merchantById(call, reply, call.arg("mid"), Market::us());
  if (!merchant) return;
  std::string word = call.query("query").value_or("");
  // For a word of blanks alone this erases everything, and the next line, where npos + 1 wraps to
  // 0, then works on an empty string. The empty word is refused below.
  word.erase(0, word.find_first_not_of(" \t\n"));
  word.erase(word.find_last_not_of(" \t\n") + 1);
  if (word.empty()) {
    reply.error(400, "invalid_request", "\"query\" is required");
    return;
  }
  const std::string merchantId = idText((*merchant)["id"]);
  const std::string wanted = lowered(word);
  bool allowed = false;
  Json hits = Json::array();
  call.data().readVouchers([&](const Json& data, VoucherIndex& index) {
    const auto features = data.find("merchantFeatures");
    if (features != data.end() && features->is_object()) {
      const auto own = features->find(merchantId);
      allowed = own != features->end() && own->is_object() && own->value("isRedeemByName", false);
    }
    // The feature is read in the same call as the vouchers, so nothing is collected for a merchant
    // without it; the 403 is sent after the read.
    if (!allowed) return;
    for (const auto& entry : index.entries()) {
      if (!entry.isVoucher || entry.merchantId != merchantId) continue;
      // The word must start the whole first or last name: "an" finds Anna Smith and Tom Andrews,
      // but not Joanna Smith.
      if (entry.firstName.rfind(wanted, 0) != 0 && entry.lastName.rfind(wanted, 0) != 0) continue;
      // The index serves for matching; the names shown come from the data, with their original
      // letter case.
      const Json& voucher = data["vouchers"][entry.position];
      const Json customer = voucher.value("customer", Json::object());
      const std::string first = textAt(customer, "firstName");
      const std::string last = textAt(customer, "lastName");
      hits.push_back({{"redemptionCode", textAt(voucher, "code")},
                      {"consumer",
                       {{"firstName", first},
                        {"lastName", last},
                        {"maskedEmail", maskedEmail(textAt(customer, "email"))},
                        {"sameNameKey", sameNameKey(first, last)}}}});
    }
  });
  if (!allowed) {
    reply.error(403, "feature_disabled", "the merchant does not redeem by name");
    return;
  }
  reply.json(200, {{"vouchers", hits}});
}

// A non-negative whole amount in minor units, when the key is there.
bool readAmount(const Json& body, const char* key, std::optional<std::int64_t>& amount, Reply& reply) {
  // An absent amount is fine and leaves the option empty, which the callers take as "not given".
  // False means that the 400 has been written.
  if (!body.contains(key)) return true;
  const Json& value = body[key];
  // Numbers with a fraction part such as 12.0, texts and null are refused; 0 is allowed.
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0) {
    reply.error(400, "invalid_request", std::string("\"") + key + "\" must be a whole amount in minor units");
    return false;
  }
  amount = value.get<std::int64_t>();
  return true;
}

// A currency the body names must be the deal's; else 400.
bool currencyMatches(const Json& body, const VoucherFacts& facts, Reply& reply) {
  // Without a currency in the body there is nothing to compare, and the amounts are taken to be in
  // the deal's.
  const std::string currency = textAt(body, "currencyCode");
  if (!currency.empty() && currency != facts.currency()) {
    reply.error(400, "currency_mismatch", "the deal is sold in " + facts.currency());
    return false;
  }
  return true;
}

// The voucher of the path, when the token's user may act for its merchant. Runs `work` on the
// voucher's entry in the data under the data's lock.
void withVoucher(Call& call, Reply& reply, const std::function<void(Json& voucher, const VoucherFacts&)>& work) {
  if (!userOfMarket(call, reply, Market::us())) return;
  const std::string uuid = call.arg("uuid");
  std::optional<std::string> merchantId;
  call.data().readVouchers([&](const Json&, VoucherIndex& index) {
    // The id is copied out, because the entry is used within the read alone. The rights are then
    // checked before the update begins.
    if (const auto* entry = index.withUuid(uuid)) merchantId = entry->merchantId;
  });
  const auto merchant = merchantId ? call.data().merchantWithId(*merchantId) : std::nullopt;
  // An unknown voucher and one whose merchant is unknown get the same answer.
  if (!merchant) {
    reply.error(404, "voucher_not_found");
    return;
  }
  // Acting as another merchant (staging) only reaches that merchant's vouchers.
  if (auto impersonated = call.query("impersonate_as_merchant_id")) {
    const auto acting = merchantByUuid(call, reply, *impersonated, Market::us());
    if (!acting) return;
    if (idText((*acting)["id"]) != *merchantId) {
      // The same answer as for an unknown voucher, so it does not tell that the voucher belongs to
      // someone else.
      reply.error(404, "voucher_not_found");
      return;
    }
  }
  if (!mayActFor(call, reply, *merchant, Market::us())) return;
  // The work changes only the voucher: the facts read the deals of the data as it is.
  call.data().updateVoucher(uuid, [&](Json& data, Json& voucher) {
    // The facts refer to this copy, so they keep describing the voucher as it was while the work
    // changes the entry. They are worked out inside the update, so the work decides on the state
    // it is about to change.
    const Json original = voucher;
    work(voucher, factsOf(data, original));
  });
}

// POST .../vouchers/<uuid>/redemption. A voucher redeemed before answers 409 with the first
// redemption's time and source; one that cannot be redeemed answers 422.
void redeem(Call& call, Reply& reply) {
  const auto body = call.jsonBody();
  if (!body || !body->is_object() || textAt(*body, "sourceType").empty()) {
    reply.error(400, "invalid_request", "a JSON object with \"sourceType\" is expected");
    return;
  }
  std::optional<std::int64_t> bill, tip;
  // The second amount is not read once the first has failed, so a single error is answered. Both
  // are checked before the voucher is touched.
  if (!readAmount(*body, "totalBill", bill, reply) || !readAmount(*body, "totalTip", tip, reply)) return;
  withVoucher(call, reply, [&](Json& voucher, const VoucherFacts& facts) {
    const Json previous = voucher.value("redemption", Json::object());
    // Tested before redeemable(), which is false for a redeemed voucher too and would turn the 409
    // into a 422.
    if (facts.redeemed()) {
      Json earlier = {{"sourceType", previous.value("sourceType", Json())}};
      if (facts.redeemedAt) earlier["redeemedAt"] = formatZ(*facts.redeemedAt);
      reply.json(409, {{"error", "already_redeemed"},
                       {"message", "the voucher was redeemed before"},
                       {"redemption", earlier}});
      return;
    }
    if (!facts.redeemable()) {
      reply.error(422, "not_redeemable", "the voucher cannot be redeemed");
      return;
    }
    if (!currencyMatches(*body, facts, reply)) return;
    // Built anew and put in place of the old section, so nothing of an earlier state, such as its
    // amounts, remains.
    Json redemption = {{"status", "redeemed"},
                       {"redeemedAt", formatZ(nowSeconds())},
                       {"sourceType", textAt(*body, "sourceType")}};
    // The body's "notes" are stored as "location", the key under which voucherElement shows them.
    if (body->contains("notes")) redemption["location"] = textAt(*body, "notes");
    if (body->contains("deviceId")) redemption["deviceId"] = textAt(*body, "deviceId");
    if (bill) redemption["totalBill"] = *bill;
    if (tip) redemption["totalTip"] = *tip;
    voucher["redemption"] = redemption;
    // Answers the section as stored: the amounts are bare numbers here, without the currency that
    // the voucher list adds.
    reply.json(200, {{"redemption", redemption}});
  });
}

// PUT .../vouchers/<uuid>/redemption: new bill and tip of a redeemed voucher.
void editRedemption(Call& call, Reply& reply) {
  const auto body = objectBody(call, reply);
  if (!body) return;
  std::optional<std::int64_t> bill, tip;
  if (!readAmount(*body, "totalBill", bill, reply) || !readAmount(*body, "totalTip", tip, reply)) return;
  // Changes the section in place, so the time and source of the redemption stay. An amount the
  // body leaves out keeps its value, while "updatedAt" is set even if neither is given.
  withVoucher(call, reply, [&](Json& voucher, const VoucherFacts& facts) {
    if (!facts.redeemed()) {
      reply.error(422, "not_redeemed", "only a redeemed voucher's bill can be changed");
      return;
    }
    if (!currencyMatches(*body, facts, reply)) return;
    // The section is known to exist: facts.redeemed() has just found its status in it.
    Json& redemption = voucher["redemption"];
    if (bill) redemption["totalBill"] = *bill;
    if (tip) redemption["totalTip"] = *tip;
    redemption["updatedAt"] = formatZ(nowSeconds());
    reply.json(200, {{"redemption", redemption}});
  });
}

}  // namespace

// The redemption and its later edit share one path and differ by method: POST creates it, PUT
// changes the amounts.
void registerVoucherRoutes(Server& server) {
  server.route("GET", "v2/merchant_vouchers", Server::Access::Authorised, voucherList);
  server.route("GET", "v2/merchants/{mid}/vouchers/search", Server::Access::Authorised, searchByName);
  server.route("POST", "v2/merchant_vouchers/vouchers/{uuid}/redemption", Server::Access::Authorised, redeem);
  server.route("PUT", "v2/merchant_vouchers/vouchers/{uuid}/redemption", Server::Access::Authorised,
               editRedemption);
}

}  // namespace sandbox
