// Deals of the US and EMEA back ends: the dashboard counters, one deal, the deals pages (EMEA in
// "cda" groups), the deal detail, the live count, and the growth operations (deals whose cap can
// be raised, raising a cap, paused deals that can be un-paused, un-pausing).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

// ---- views of a deal record

std::string currencyOf(const Json& option) {
  // An option without a currency code is reported in USD, so the amounts built from it still carry
  // a code.
  const std::string code = textAt(option, "currencyCode");
  return code.empty() ? "USD" : code;
}

// Whole-deal amounts take the currency of the first option. Nothing is converted, so the options
// of one deal have to share a currency for the totals to make sense.
std::string dealCurrency(const Json& deal) {
  const auto& options = deal["options"];
  return options.is_array() && !options.empty() ? currencyOf(options.front()) : "USD";
}

// Adds one numeric field over the deal's options: "redeemed" values of 3 and 4 give 7. A deal
// without an options array counts as 0.
long long optionSum(const Json& deal, const char* key) {
  long long sum = 0;
  if (deal.contains("options") && deal["options"].is_array()) {
    for (const auto& option : deal["options"]) sum += integer(option, key);
  }
  return sum;
}

// Mean over the options that have a positive average bill; the others are left out instead of
// pulling the mean down. The division drops the remainder: bills of 1000, 0 and 2501 give 3501 / 2
// = 1750.
long long dealAverageBill(const Json& deal) {
  long long sum = 0;
  long long count = 0;
  if (deal.contains("options") && deal["options"].is_array()) {
    for (const auto& option : deal["options"]) {
      if (integer(option, "averageBill") > 0) {
        sum += integer(option, "averageBill");
        ++count;
      }
    }
  }
  return count == 0 ? 0 : sum / count;
}

// A time of the record in the Z form, or null.
Json zTime(const Json& record, const char* key) {
  // The key is checked before it is read, so a missing field ends here as null, the same answer as
  // a value that demoTime cannot turn into a time.
  if (!record.is_object() || !record.contains(key)) return nullptr;
  const auto time = demoTime(record[key]);
  return time ? Json(formatZ(*time)) : Json(nullptr);
}

// Follows the null rules of zTime but writes the millisecond form. merchantDealObject uses this
// form for its start and end, singleDealObject the Z form, so the two helpers are not
// interchangeable.
Json millisecondTime(const Json& record, const char* key) {
  if (!record.is_object() || !record.contains(key)) return nullptr;
  const auto time = demoTime(record[key]);
  return time ? Json(formatMilliseconds(*time)) : Json(nullptr);
}

// The mere presence of "cdaGroup" marks an EMEA deal, whatever its value. It decides both which
// option key is given out and the shape of the single-deal status.
bool isEmea(const Json& deal) { return deal.contains("cdaGroup"); }

// US options are known by their merchandising product id, EMEA options by their UUID.
std::string optionKey(const Json& deal, const Json& option) {
  // raiseCap compares its path argument with this same key, so a product "id" taken from a deals
  // answer can be sent back to name the option.
  return isEmea(deal) ? textAt(option, "uuid") : textAt(option, "id");
}

Json expirationPolicy(const Json& option) {
  const Json source = option.value("expiration", Json::object());
  Json policy = {{"staggered", flag(source, "staggered")},
                 {"strategy", textAt(source, "strategy").empty() ? "relative" : textAt(source, "strategy")}};
  // The two expiry fields are copied when the record has them and stay absent otherwise. An
  // "expiresAt" that is present but unreadable appears as null.
  if (source.contains("expiresAt")) policy["expiresAt"] = zTime(source, "expiresAt");
  if (source.contains("expiresInDaysFromPurchase")) {
    policy["expiresInDaysFromPurchase"] = integer(source, "expiresInDaysFromPurchase");
  }
  return policy;
}

// One option as the merchant's deal answers list it ("products").
Json productObject(const Json& deal, const Json& option) {
  // Also builds the answer of raiseCap, where "globalMax" shows the option's cap after the change.
  const std::string currency = currencyOf(option);
  return Json{
      {"id", optionKey(deal, option)},
      {"uuid", textAt(option, "uuid")},
      {"title", textAt(option, "title")},
      {"earnings", {{"amount", integer(option, "earnings")}, {"currencyCode", currency}}},
      {"inventoryProduct",
       {{"finePrint", textAt(option, "finePrint")},
        {"redemptionStats",
         {{"averageBill", Json::array({{{"amount", integer(option, "averageBill")}, {"currencyCode", currency}}})}}},
        {"unitCounts", {{"redeemed", integer(option, "redeemed")}, {"unredeemed", integer(option, "unredeemed")}}},
        {"expirationPolicy", expirationPolicy(option)},
        {"purchaseControlsSummary", {{"globalMax", integer(option, "cap")}}}}}};
}

// A deal of the merchant's deals list, its detail and the growth lists.
Json merchantDealObject(const Json& deal) {
  const std::string currency = dealCurrency(deal);
  // Starts as an array so that a deal without options answers with an empty list, not null.
  Json products = Json::array();
  for (const auto& option : deal.value("options", Json::array())) products.push_back(productObject(deal, option));
  // The empty object as default lets a deal without a division still produce one entry in
  // "divisions".
  const Json division = deal.value("division", Json::object());
  return Json{
      {"id", textAt(deal, "id")},
      {"slug", textAt(deal, "slug")},
      {"title", textAt(deal, "title")},
      {"startDate", millisecondTime(deal, "startAt")},
      {"endDate", millisecondTime(deal, "endAt")},
      {"divisions", Json::array({{{"id", textAt(division, "id")}, {"name", textAt(division, "name")}}})},
      {"status", textAt(deal, "status")},
      {"merchantDealStatus", textAt(deal, "merchantDealStatus")},
      {"canRaiseCap", flag(deal, "canRaiseCap")},
      {"canBeUnpaused", flag(deal, "canBeUnpaused")},
      {"products", products},
      {"redemptionStats", {{"averageBill", Json::array({{{"amount", dealAverageBill(deal)}, {"currencyCode", currency}}})}}},
      {"earnings", Json::array({{{"amount", optionSum(deal, "earnings")}, {"currencyCode", currency}}})}};
}

// One option inside a single deal ("options").
Json optionObject(const Json& option) {
  const std::string currency = currencyOf(option);
  Json object = {{"id", textAt(option, "id")},
                 {"uuid", textAt(option, "uuid")},
                 {"title", textAt(option, "title")},
                 {"value", {{"amount", integer(option, "value")}, {"currencyCode", currency}}},
                 {"price", {{"amount", integer(option, "price")}, {"currencyCode", currency}}}};
  const Json expiration = option.value("expiration", Json::object());
  // An option without an expiry date leaves the key out, unlike the deal's own "startAt" and
  // "endAt", which are written as null.
  if (expiration.contains("expiresAt")) object["expiresAt"] = zTime(expiration, "expiresAt");
  return object;
}

// The US single-deal status is an object; its "id" is 1 while the deal sells.
int statusId(const Json& deal) {
  // Any status not named here, an empty one included, gives 3. usUnpause sets "launched", so an
  // un-paused deal reports 1.
  const std::string status = textAt(deal, "status");
  if (status == "launched" || status == "open") return 1;
  if (status == "scheduled") return 2;
  return 3;
}

// The demo data names its pictures on an image host of its own; the sandbox serves them itself,
// so the answers point at its "images/" paths.
std::string imageURL(Call& call, const std::string& stored) {
  const std::string host = "https://img.example.com/";
  // Text that does not begin with the host, an empty string included, is returned unchanged.
  // Otherwise the host is cut off and the rest kept: a stored path "a/b.jpg" becomes
  // "images/a/b.jpg" behind the base URL, which must end in a slash because none is added.
  if (stored.compare(0, host.size(), host) != 0) return stored;
  return call.server().baseURL() + "images/" + stored.substr(host.size());
}

// A deal as the single-deal answers give it. The EMEA back end writes its status as text.
Json singleDealObject(Call& call, const Json& deal) {
  // Units sold are not stored; they are redeemed plus unredeemed units. With 30 redeemed and 12
  // unredeemed, "soldQuantity" is 42.
  const long long redeemed = optionSum(deal, "redeemed");
  const long long unredeemed = optionSum(deal, "unredeemed");
  Json options = Json::array();
  for (const auto& option : deal.value("options", Json::array())) options.push_back(optionObject(option));
  const Json division = deal.value("division", Json::object());
  Json object = {{"id", textAt(deal, "id")},
                 {"slug", textAt(deal, "slug")},
                 {"title", textAt(deal, "title")},
                 {"finePrint", textAt(deal, "finePrint")},
                 {"largeImageUrl", imageURL(call, textAt(deal, "largeImageUrl"))},
                 {"startAt", zTime(deal, "startAt")},
                 {"endAt", zTime(deal, "endAt")},
                 {"division", {{"id", textAt(division, "id")}, {"name", textAt(division, "name")}}},
                 {"inEarlyAccess", flag(deal, "inEarlyAccess")},
                 {"inExtendedAccess", flag(deal, "inExtendedAccess")},
                 {"merchantDealStatus", textAt(deal, "merchantDealStatus")},
                 {"soldQuantity", redeemed + unredeemed},
                 {"redeemedQuantity", redeemed},
                 {"options", options}};
  // The key "status" has a different type per back end: plain text here, an object with id and
  // name for US deals. "unredeemedQuantity" is given for EMEA deals alone.
  if (isEmea(deal)) {
    object["status"] = textAt(deal, "status");
    object["unredeemedQuantity"] = unredeemed;
  } else {
    object["status"] = {{"id", statusId(deal)}, {"name", textAt(deal, "status")}};
  }
  return object;
}

// ---- data access

std::vector<Json> dealsOfMerchant(DemoData& data, const Json& merchant) {
  // The returned records are separate from the stored data, so editing them changes no deal;
  // changes have to go through updateDeal.
  return recordsOfMerchant(data, merchant, "deals");
}

// Searches the deals of all merchants. The caller has to establish whose deal it is before
// answering with it, as answerSingleDeal does.
std::optional<Json> dealWithId(DemoData& data, const std::string& id) {
  std::optional<Json> found;
  data.read([&](const Json& all) {
    for (const auto& deal : all.value("deals", Json::array())) {
      // The record is copied out because the reference is meant for use inside the read callback.
      // The loop runs to the end, so the last record with this id is kept.
      if (deal.is_object() && textAt(deal, "id") == id) found = deal;
    }
  });
  return found;
}

// Changes the merchant's deal under the data lock; false when the merchant has no such deal.
bool updateDeal(DemoData& data, const Json& merchant, const std::string& dealId,
                const std::function<void(Json&)>& change) {
  bool found = false;
  const std::string merchantId = idText(merchant["id"]);
  data.update([&](Json& all) {
    if (!all.contains("deals") || !all["deals"].is_array()) return;
    for (auto& deal : all["deals"]) {
      // Both ids must match, so a deal of another merchant is treated like one that does not
      // exist.
      if (deal.is_object() && textAt(deal, "id") == dealId && textAt(deal, "merchantId") == merchantId) {
        // The callback gets the stored record itself, so its edits remain in the data. It runs at
        // most once, and the result true means that the deal was found, not that it was changed;
        // callers track the outcome in their own variables.
        change(deal);
        found = true;
        return;
      }
    }
  });
  return found;
}

// Just the exact text "true" counts; an absent parameter, "1" or "TRUE" is false.
bool queryIsTrue(const Call& call, const char* key) {
  const auto value = call.query(key);
  return value && *value == "true";
}

// ---- answers

void answerSummary(Call& call, Reply& reply, const Json& merchant) {
  long long redeemed = 0;
  long long unredeemed = 0;
  // Deals of every status are counted, ended and paused ones too.
  for (const auto& deal : dealsOfMerchant(call.data(), merchant)) {
    redeemed += optionSum(deal, "redeemed");
    unredeemed += optionSum(deal, "unredeemed");
  }
  reply.json(200, {{"unitsRedeemed", redeemed}, {"unitsUnredeemed", unredeemed}});
}

// A page of deals filtered by one of the flags "canRaiseCap" / "canBeUnpaused", in the merchant
// deals form.
void answerFlaggedDeals(Call& call, Reply& reply, const Json& merchant, const char* flagKey) {
  long long page = 0;
  long long perPage = 0;
  // A false result ends the handler without a reply of its own; readPaging is handed the reply for
  // that case.
  if (!readPaging(call, reply, page, perPage)) return;
  std::vector<Json> matching;
  for (const auto& deal : dealsOfMerchant(call.data(), merchant)) {
    if (flag(deal, flagKey)) matching.push_back(merchantDealObject(deal));
  }
  // The filter runs before paging, so the pagination is worked out from the number of matching
  // deals, not from all deals of the merchant.
  reply.json(200, {{"deals", pageOf(matching, page, perPage)},
                   {"pagination", pagination(matching.size(), page, perPage)}});
}

void usDeals(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  // The flag filters come first and replace the status filter: "deal_status" is ignored when
  // either is set, and "can_raise_cap" wins when both are.
  if (queryIsTrue(call, "can_raise_cap")) return answerFlaggedDeals(call, reply, *merchant, "canRaiseCap");
  if (queryIsTrue(call, "can_be_unpaused")) return answerFlaggedDeals(call, reply, *merchant, "canBeUnpaused");

  long long page = 0;
  long long perPage = 0;
  if (!readPaging(call, reply, page, perPage)) return;
  const auto statuses = call.queryValues("deal_status");
  std::vector<Json> matching;
  for (const auto& deal : dealsOfMerchant(call.data(), *merchant)) {
    // Without "deal_status" each deal is wanted. Several values are alternatives: "open" and
    // "scheduled" together list the deals that have either status.
    bool wanted = statuses.empty();
    for (const auto& status : statuses) wanted = wanted || status == textAt(deal, "status");
    if (wanted) matching.push_back(merchantDealObject(deal));
  }
  reply.json(200, {{"deals", pageOf(matching, page, perPage)},
                   {"pagination", pagination(matching.size(), page, perPage)}});
}

void usDealDetail(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  // Looks through this merchant's deals alone, so the id of another merchant's deal ends in the
  // 404 below.
  for (const auto& deal : dealsOfMerchant(call.data(), *merchant)) {
    if (textAt(deal, "id") == call.arg("deal")) {
      reply.json(200, merchantDealObject(deal));
      return;
    }
  }
  reply.error(404, "not_found", "unknown deal");
}

// The deal of a voucher's option, for a merchant the caller may act for.
void answerSingleDeal(Call& call, Reply& reply, const std::string& dealId, const Market& market) {
  const auto deal = dealWithId(call.data(), dealId);
  std::optional<Json> merchant;
  // The path names no merchant, so the merchant comes from the deal record and is then used for
  // the market and permission checks.
  if (deal) merchant = call.data().merchantWithId(textAt(*deal, "merchantId"));
  // An unknown deal, a deal whose merchant is missing and a deal of another market get the same
  // 404. This test must precede mayActFor, which needs both values to be present.
  if (!deal || !merchant || !inMarket(*merchant, market)) {
    reply.error(404, "not_found", "unknown deal");
    return;
  }
  if (!mayActFor(call, reply, *merchant, market)) return;
  reply.json(200, {{"deal", singleDealObject(call, *deal)}});
}

void usSingleDeal(Call& call, Reply& reply) {
  const std::string file = call.arg("file");
  const std::string suffix = ".json";
  // The length test comes first so that the subtraction cannot wrap below zero. "123.json" has 8
  // characters, of which 3 remain as the id "123"; ".json" alone has no id and gets 404.
  if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
    reply.error(404, "not_found");
    return;
  }
  answerSingleDeal(call, reply, file.substr(0, file.size() - suffix.size()), Market::us());
}

void emeaSingleDeal(Call& call, Reply& reply) {
  answerSingleDeal(call, reply, call.arg("deal"), Market::emeaCountry(call.arg("cc")));
}

// EMEA: the merchant's deals in "cda" groups (by merchant id), or the deals whose cap can be
// raised (by merchant UUID).
void emeaDeals(Call& call, Reply& reply) {
  // Must be decided before the merchant lookup, because the path argument "m" is a UUID in this
  // branch and a merchant id in the other.
  if (queryIsTrue(call, "can_raise_cap")) {
    const auto merchant =
        merchantByUuid(call, reply, call.arg("m"), Market::emeaCountry(call.arg("cc")));
    if (merchant) answerFlaggedDeals(call, reply, *merchant, "canRaiseCap");
    return;
  }
  const auto merchant = merchantById(call, reply, call.arg("m"), Market::emeaCountry(call.arg("cc")));
  if (!merchant) return;
  if (call.query("group_by").value_or("") != "cda") {
    reply.error(400, "invalid_request", "group_by=cda is required");
    return;
  }
  long long page = 0;
  long long perPage = 0;
  if (!readPaging(call, reply, page, perPage)) return;
  // Remembers the groups in order of first appearance, since the map would sort them by name.
  // Deals in groups B, A, B, C give the groups B, A, C, with two deals in B.
  std::vector<std::string> order;
  std::map<std::string, Json> groups;
  for (const auto& deal : dealsOfMerchant(call.data(), *merchant)) {
    const std::string group = textAt(deal, "cdaGroup");
    if (!groups.count(group)) {
      order.push_back(group);
      groups[group] = Json{{"id", group}, {"deals", Json::array()}};
    }
    groups[group]["deals"].push_back(singleDealObject(call, deal));
  }
  std::vector<Json> all;
  for (const auto& group : order) all.push_back(groups[group]);
  // Pages count groups, not deals, so a group is never split across pages.
  reply.json(200, {{"cdaPage",
                    {{"cdaGroups", pageOf(all, page, perPage)},
                     {"pagination", pagination(all.size(), page, perPage)}}}});
}

// The new total cap of one option: never below the units sold nor below the cap it has.
void raiseCap(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  const auto form = call.formBody();
  // Stands for a missing or unreadable number. A negative number sent by the client falls into the
  // same 400 below, while 0 goes on to the cap check.
  long long newCap = -1;
  if (form && form->count("option_cap")) {
    // The form text is wrapped in an object so that integer() can read it, with -1 as its
    // fallback.
    const Json field = {{"cap", form->at("option_cap")}};
    newCap = integer(field, "cap", -1);
  }
  if (newCap < 0) {
    reply.error(400, "invalid_request", "option_cap must be a whole number");
    return;
  }
  // Stays 404 when the callback finds no matching option, so a known deal with an unknown option
  // is reported like an unknown deal.
  int outcome = 404;
  Json product;
  const std::string optionId = call.arg("option");
  const bool dealFound = updateDeal(call.data(), *merchant, call.arg("deal"), [&](Json& deal) {
    // Tested before the options are searched, so a deal that is not raisable answers 409 even for
    // an unknown option.
    if (!flag(deal, "canRaiseCap")) {
      outcome = 409;
      return;
    }
    for (auto& option : deal["options"]) {
      // Accepts the listed key or the UUID, so a US option can be named by either.
      if (optionKey(deal, option) != optionId && textAt(option, "uuid") != optionId) continue;
      const long long sold = integer(option, "redeemed") + integer(option, "unredeemed");
      // Equal values pass. With a cap of 100 and 60 redeemed plus 50 unredeemed units, 110 are
      // sold: 105 is refused with 422, and 110 is accepted.
      if (newCap < integer(option, "cap") || newCap < sold) {
        outcome = 422;
        return;
      }
      option["cap"] = newCap;
      // Built after the assignment and inside the callback, so the answer shows the new cap while
      // the stored deal is still at hand.
      product = productObject(deal, option);
      outcome = 200;
      return;
    }
  });
  if (!dealFound || outcome == 404) {
    reply.error(404, "not_found", "unknown deal or option");
  } else if (outcome == 409) {
    reply.error(409, "cap_not_raisable", "the cap of this deal cannot be raised");
  } else if (outcome == 422) {
    reply.error(422, "invalid_cap", "the cap may not fall below the current cap or the units sold");
  } else {
    reply.json(200, {{"product", product}});
  }
}


// A paused deal sells again.
void usUnpause(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  bool paused = false;
  Json answer;
  const bool found = updateDeal(call.data(), *merchant, call.arg("deal"), [&](Json& deal) {
    // Copied out before the flag is cleared, because the choice between 409 and 200 below depends
    // on the old value.
    paused = flag(deal, "canBeUnpaused");
    if (!paused) return;
    deal["status"] = "launched";
    deal["merchantDealStatus"] = "open";
    // Clearing the flag takes the deal off the "can_be_unpaused" list and makes a second un-pause
    // request answer 409.
    deal["canBeUnpaused"] = false;
    answer = merchantDealObject(deal);
  });
  // Has to be tested before the flag: for an unknown deal the callback does not run and paused is
  // still false, which would otherwise read as 409.
  if (!found) {
    reply.error(404, "not_found", "unknown deal");
  } else if (!paused) {
    reply.error(409, "not_unpausable", "the deal cannot be un-paused");
  } else {
    reply.json(200, {{"deal", answer}});
  }
}

void summary(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (merchant) answerSummary(call, reply, *merchant);
}

}  // namespace

// The names in braces are the keys the handlers pass to call.arg, so renaming one here means
// changing the handler too.
void registerDealRoutes(Server& server) {
  const auto authorised = Server::Access::Authorised;
  server.route("GET", "v2/merchants/{u}/summary", authorised, withDemoClock(summary));
  server.route("GET", "v2/{cc}/merchants/{u}/summary", authorised, withDemoClock(summary));
  server.route("GET", "v2/deals/{file}", authorised, withDemoClock(usSingleDeal));
  server.route("GET", "mobile/{cc}/deals/{deal}", authorised, withDemoClock(emeaSingleDeal));
  server.route("GET", "v2/merchants/{u}/deals", authorised, withDemoClock(usDeals));
  // This path uses {m} where its neighbours use {u}, because emeaDeals reads the argument itself
  // and accepts an id or a UUID in that place.
  server.route("GET", "v2/{cc}/merchants/{m}/deals", authorised, withDemoClock(emeaDeals));
  server.route("GET", "v2/merchants/{u}/deals/{deal}", authorised, withDemoClock(usDealDetail));
  server.route("PUT", "v2/merchants/{u}/deals/{deal}/option/{option}/cap", authorised, withDemoClock(raiseCap));
  // The US and EMEA paths share one handler; optionKey picks the right option id from the deal
  // record, not from the path.
  server.route("PUT", "v2/{cc}/merchants/{u}/deals/{deal}/option/{option}/cap", authorised, withDemoClock(raiseCap));
  server.route("POST", "v2/merchants/{u}/deals/{deal}/unpause", authorised, withDemoClock(usUnpause));
}

}  // namespace sandbox
