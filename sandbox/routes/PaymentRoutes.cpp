// Payments of the marketplace to the merchant (US and EMEA): pages of payments, newest check date
// first, and the statement summary of one payment by deal, option and item.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/MerchantData.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;
using merchantdata::anchorSeconds;
using merchantdata::demoTime;
using merchantdata::flag;
using merchantdata::formatDay;
using merchantdata::formatMilliseconds;
using merchantdata::formatZ;
using merchantdata::integer;
using merchantdata::integerQuery;
using merchantdata::nowSeconds;
using merchantdata::pageOf;
using merchantdata::pagination;
using merchantdata::parseDay;
using merchantdata::parseZ;
using merchantdata::readPaging;
using merchantdata::requireQuery;
using merchantdata::startOfDay;
using merchantdata::withDemoClock;
using merchantdata::text;

std::optional<Json> merchantOfPath(Call& call, Reply& reply) {
  if (call.arg("cc").empty()) {
    return merchantByUuid(call, reply, call.arg("u"), Market::us());
  }
  return merchantByUuid(call, reply, call.arg("u"), Market::emeaCountry(call.arg("cc")));
}

Json paymentObject(const Json& payment) {
  Json object = payment;
  object.erase("merchantId");
  const auto date = demoTime(payment.value("checkDate", Json()));
  object["checkDate"] = date ? Json(formatZ(*date)) : Json(nullptr);
  return object;
}

void paymentsPage(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  long long page = 0;
  long long perPage = 0;
  if (!readPaging(call, reply, page, perPage)) return;
  const std::string merchantId = idText((*merchant)["id"]);
  std::vector<Json> payments;
  call.data().read([&](const Json& all) {
    for (const auto& payment : all.value("payments", Json::array())) {
      if (payment.is_object() && text(payment, "merchantId") == merchantId) payments.push_back(payment);
    }
  });
  // Newest check date first; a payment without a readable date comes last.
  std::stable_sort(payments.begin(), payments.end(), [](const Json& a, const Json& b) {
    const auto left = demoTime(a.value("checkDate", Json()));
    const auto right = demoTime(b.value("checkDate", Json()));
    if (left && right) return *left > *right;
    return left.has_value() && !right.has_value();
  });
  std::vector<Json> objects;
  for (const auto& payment : payments) objects.push_back(paymentObject(payment));
  reply.json(200, {{"payments", pageOf(objects, page, perPage)},
                   {"pagination", pagination(objects.size(), page, perPage)}});
}

Json summaryEntry(const Json& entry) {
  Json object = entry;
  if (entry.contains("launchDate")) {
    const auto date = demoTime(entry["launchDate"]);
    object["launchDate"] = date ? Json(formatMilliseconds(*date)) : Json(nullptr);
  }
  return object;
}

void statementSummary(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  const std::string merchantId = idText((*merchant)["id"]);
  std::optional<Json> statement;
  call.data().read([&](const Json& all) {
    for (const auto& candidate : all.value("statements", Json::array())) {
      if (candidate.is_object() && text(candidate, "uuid") == call.arg("statement") &&
          text(candidate, "merchantId") == merchantId) {
        statement = candidate;
      }
    }
  });
  if (!statement) {
    reply.error(404, "not_found", "unknown statement");
    return;
  }
  Json entries = Json::array();
  for (const auto& entry : statement->value("summary", Json::array())) entries.push_back(summaryEntry(entry));
  reply.json(200, {{"statementUuid", text(*statement, "uuid")}, {"summary", entries}});
}

}  // namespace

void registerPaymentRoutes(Server& server) {
  const auto authorised = Server::Access::Authorised;
  server.route("GET", "v2/merchants/{u}/payments", authorised, withDemoClock(paymentsPage));
  server.route("GET", "v2/{cc}/merchants/{u}/payments", authorised, withDemoClock(paymentsPage));
  server.route("GET", "v2/merchants/{u}/accounts_payable/statements/{statement}/summary", authorised,
               withDemoClock(statementSummary));
  server.route("GET", "v2/{cc}/merchants/{u}/accounts_payable/statements/{statement}/summary", authorised,
               withDemoClock(statementSummary));
}

}  // namespace sandbox
