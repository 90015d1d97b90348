// EMEA vouchers: verification and redemption of lists of codes.
//
// Demo data: "emeaVouchers", one entry per voucher with its merchant, security code, customer
// code (where the voucher has one), status, dates and deal.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/Text.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

// The status a voucher reports now: a redeemable voucher past its expiry is "EXPIRED".
std::string currentStatus(const Json& voucher) {
  const std::string status = textAt(voucher, "status");
  const auto expires = demoTime(voucher.value("expiresAt", Json()));
  if (status == "REDEEMABLE" && expires && *expires < nowSeconds()) return "EXPIRED";
  return status;
}

// The entry's voucher of the merchant: the security code (letter case ignored) and, when the
// entry names them, the customer code and the deal. More than one voucher is a duplicate code.
struct Match {
  std::vector<std::size_t> indexes;
};

Match findVouchers(const Json& vouchers, const std::string& merchantId, const Json& entry) {
  Match match;
  const std::string code = textAt(entry, "securityCode");
  const std::string customerCode = textAt(entry, "customerCode");
  const std::string dealId = entry.contains("dealId") ? idText(entry["dealId"]) : std::string();
  for (std::size_t i = 0; i < vouchers.size(); ++i) {
    const Json& voucher = vouchers[i];
    if (!voucher.is_object() || idText(voucher.value("merchantId", Json())) != merchantId) continue;
    if (!equalsIgnoringCase(textAt(voucher, "securityCode"), code)) continue;
    if (!customerCode.empty() && !equalsIgnoringCase(textAt(voucher, "customerCode"), customerCode)) continue;
    if (!dealId.empty() && dealId != idText(voucher.value("dealId", Json())) &&
        dealId != textAt(voucher, "dealUuid")) {
      continue;
    }
    match.indexes.push_back(i);
  }
  return match;
}

// A non-empty JSON array of objects, each with a "securityCode" text.
std::optional<Json> entries(Call& call, Reply& reply) {
  const auto body = call.jsonBody();
  if (!body || !body->is_array() || body->empty()) {
    reply.error(400, "invalid_request", "a non-empty JSON array is expected");
    return std::nullopt;
  }
  for (const auto& entry : *body) {
    if (!entry.is_object() || textAt(entry, "securityCode").empty()) {
      reply.error(400, "invalid_request", "every entry needs a \"securityCode\"");
      return std::nullopt;
    }
    for (const char* key : {"totalBill", "tip"}) {
      if (entry.contains(key) && !(entry[key].is_number() && entry[key].get<double>() >= 0)) {
        reply.error(400, "invalid_request", std::string("\"") + key + "\" must be a non-negative number");
        return std::nullopt;
      }
    }
  }
  return body;
}

Json codesOf(const Json& entry, const Json* voucher) {
  Json element = {{"securityCode", voucher ? textAt(*voucher, "securityCode") : textAt(entry, "securityCode")}};
  const std::string customerCode = voucher ? textAt(*voucher, "customerCode") : textAt(entry, "customerCode");
  if (!customerCode.empty()) element["customerCode"] = customerCode;
  return element;
}

// The element of an entry that names no voucher of the merchant, or more than one.
Json unmatchedElement(const Json& entry, const Match& match) {
  Json element = codesOf(entry, nullptr);
  element["merchantVoucherStatus"] = match.indexes.empty() ? "CODE_DOES_NOT_EXIST" : "DUPLICATE_CODE";
  return element;
}

void putUsageDate(Json& element, const Json& voucher) {
  if (auto used = demoTime(voucher.value("usageDate", Json()))) element["usageDate"] = formatZ(*used);
}

// POST v2/<cc>/merchants/<MID>/verifications_multi: one status per entry, in the entries' order.
void verify(Call& call, Reply& reply) {
  const auto merchant = merchantById(call, reply, call.arg("mid"), marketOfPath(call));
  if (!merchant) return;
  const auto list = entries(call, reply);
  if (!list) return;
  const std::string merchantId = idText((*merchant)["id"]);
  const Json data = call.data().snapshot();
  const Json vouchers = data.value("emeaVouchers", Json::array());
  Json statuses = Json::array();
  for (const auto& entry : *list) {
    const Match match = findVouchers(vouchers, merchantId, entry);
    if (match.indexes.size() != 1) {
      statuses.push_back(unmatchedElement(entry, match));
      continue;
    }
    const Json& voucher = vouchers[match.indexes.front()];
    Json element = codesOf(entry, &voucher);
    element["merchantVoucherStatus"] = currentStatus(voucher);
    putUsageDate(element, voucher);
    if (auto expires = demoTime(voucher.value("expiresAt", Json()))) element["expiresAt"] = formatZ(*expires);
    for (const char* key : {"dealOptionUuid", "dealId", "dealUuid", "divisionId"}) {
      if (voucher.contains(key)) element[key] = voucher[key];
    }
    statuses.push_back(element);
  }
  reply.json(200, {{"verificationStatusList", statuses}});
}

// POST v2/<cc>/merchants/<MID>/redemptions_multi: redeems every entry that can be redeemed
// ("SUCCESSFULLY_REDEEMED"); the others report why not. A redeemed voucher stays redeemed.
void redeem(Call& call, Reply& reply) {
  const auto merchant = merchantById(call, reply, call.arg("mid"), marketOfPath(call));
  if (!merchant) return;
  const auto list = entries(call, reply);
  if (!list) return;
  const std::string merchantId = idText((*merchant)["id"]);
  Json statuses = Json::array();
  call.data().updateKeepingVouchers([&](Json& data) {
    if (!data.contains("emeaVouchers") || !data["emeaVouchers"].is_array()) data["emeaVouchers"] = Json::array();
    Json& vouchers = data["emeaVouchers"];
    for (const auto& entry : *list) {
      const Match match = findVouchers(vouchers, merchantId, entry);
      if (match.indexes.size() != 1) {
        statuses.push_back(unmatchedElement(entry, match));
        continue;
      }
      Json& voucher = vouchers[match.indexes.front()];
      Json element = codesOf(entry, &voucher);
      const std::string status = currentStatus(voucher);
      if (status == "REDEEMABLE") {
        voucher["status"] = "ALREADY_REDEEMED";
        voucher["usageDate"] = formatZ(nowSeconds());
        for (const char* key : {"location", "notes", "totalBill", "tip"}) {
          if (entry.contains(key)) voucher["redemption"][key] = entry[key];
        }
        element["merchantVoucherStatus"] = "SUCCESSFULLY_REDEEMED";
      } else {
        element["merchantVoucherStatus"] = status;
      }
      putUsageDate(element, voucher);
      statuses.push_back(element);
    }
  });
  reply.json(200, {{"redemptionStatusList", statuses}});
}

}  // namespace

void registerEMEAVoucherRoutes(Server& server) {
  server.route("POST", "v2/{cc}/merchants/{mid}/verifications_multi", Server::Access::Authorised, verify);
  server.route("POST", "v2/{cc}/merchants/{mid}/redemptions_multi", Server::Access::Authorised, redeem);
}

}  // namespace sandbox
