// Payments of the marketplace to the merchant (US and EMEA): pages of payments, newest check date
// first, and the statement summary of one payment by deal, option and item.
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

// Answers pages of a merchant's payments and the summary of a single statement, turning the demo
// data's times into wire dates on the way. Both handlers resolve the merchant first, pick its
// records and copy them through a small converter, so the stored data keep their relative times.
// Registration wraps each handler in withDemoClock, which holds one anchor for the whole request.
Json paymentObject(const Json& payment) {
  Json object = payment;
  object.erase("merchantId");
  const auto date = demoTime(payment.value("checkDate", Json()));
  // The key is sent in either case: a missing or unreadable date becomes null.
  object["checkDate"] = date ? Json(formatZ(*date)) : Json(nullptr);
  return object;
}

void paymentsPage(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  long long page = 0;
  long long perPage = 0;
  if (!readPaging(call, reply, page, perPage)) return;
  std::vector<Json> payments = recordsOfMerchant(call.data(), *merchant, "payments");
  // Newest check date first; a payment without a readable date comes last.
  sortNewestFirst(payments, "checkDate");
  std::vector<Json> objects;
  for (const auto& payment : payments) objects.push_back(paymentObject(payment));
  // Paging comes after the sort over all payments, so page 1 holds the newest of them all, not of
  // a slice.
  reply.json(200, {{"payments", pageOf(objects, page, perPage)},
                   {"pagination", pagination(objects.size(), page, perPage)}});
}

Json summaryEntry(const Json& entry) {
  Json object = entry;
  // Unlike a payment's checkDate, launchDate stays absent when the entry lacks it; null marks one
  // that can't be read.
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
      if (candidate.is_object() && textAt(candidate, "uuid") == call.arg("statement") &&
          textAt(candidate, "merchantId") == merchantId) {
        // Copied, as it is used after the read has ended; of several matches the last one wins.
        statement = candidate;
      }
    }
  });
  if (!statement) {
    reply.error(404, "not_found", "unknown statement");
    return;
  }
  Json entries = Json::array();
  // A statement without a "summary" answers 200 with an empty list.
  for (const auto& entry : statement->value("summary", Json::array())) entries.push_back(summaryEntry(entry));
  reply.json(200, {{"statementUuid", textAt(*statement, "uuid")}, {"summary", entries}});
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
