// The marketplace's messages to a merchant, and their acknowledgement.
#include <set>
#include <string>
#include <vector>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

// Serves a merchant's stored messages page by page and records their acknowledgement, with the
// same handlers for the US and EMEA paths. Both handlers first resolve the merchant with
// merchantOfPath, which has already written the reply when it returns nothing, and then match
// entries of the data's "messages" array by merchantId. Acknowledging sets the "acknowledged"
// field that the listing's filter reads, so a later listing reflects it.
bool hasAnyTag(const Json& message, const std::set<std::string>& tags) {
  auto list = message.find("tags");
  if (list == message.end() || !list->is_array()) return false;
  for (const auto& tag : *list) {
    // One shared tag is enough: with the filter a,b a message tagged b,c is kept. Entries that
    // aren't text are skipped before get, which would throw on them.
    if (tag.is_string() && tags.count(tag.get<std::string>()) != 0) return true;
  }
  return false;
}

// {"messages": {"messages": [...], "pagination": {...}}}: the merchant's messages filtered by
// "acknowledged", "content_type" and "filter_tags", one page of them, in the data's order.
void messagesPage(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  const auto page = positiveNumber(call.query("page"));
  const auto perPage = positiveNumber(call.query("per_page"));
  if (!page || !perPage) {
    reply.error(400, "invalid_request", "\"page\" and \"per_page\" must be positive numbers");
    return;
  }
  const auto acknowledged = call.query("acknowledged");
  // Only these two exact texts pass, so the filter below can take whatever isn't "true" as false.
  if (acknowledged && *acknowledged != "true" && *acknowledged != "false") {
    reply.error(400, "invalid_request", "\"acknowledged\" is true or false");
    return;
  }
  const auto contentType = call.query("content_type");
  const auto tagList = splitList(call.query("filter_tags").value_or(""));
  const std::set<std::string> tags(tagList.begin(), tagList.end());
  const std::string merchantId = idText((*merchant)["id"]);

  std::vector<Json> matching;
  call.data().read([&](const Json& data) {
    auto list = data.find("messages");
    if (list == data.end() || !list->is_array()) return;
    for (const auto& message : *list) {
      if (!message.is_object() || idText(message.value("merchantId", Json())) != merchantId) continue;
      // A message without the field counts as unacknowledged, so it is listed for "false" and left
      // out for "true".
      if (acknowledged && message.value("acknowledged", false) != (*acknowledged == "true")) continue;
      if (contentType && textAt(message, "contentType") != *contentType) continue;
      if (!tags.empty() && !hasAnyTag(message, tags)) continue;
      Json entry = Json::object();
      for (const char* key : {"id", "subject", "content", "tags", "templateId"}) {
        if (message.contains(key)) entry[key] = message[key];
      }
      matching.push_back(std::move(entry));
    }
  });
  // The pagination gets the count of all matches, not of the slice: with 25 matches, page 3 of 10
  // holds the last five and the total is still 25.
  reply.json(200, {{"messages",
                    {{"messages", pageOf(matching, *page, *perPage)},
                     {"pagination", pagination(matching.size(), *page, *perPage)}}}});
}

// Marks the merchant's message acknowledged; it is no longer listed as unacknowledged.
void acknowledge(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  const auto method = call.query("acknowledgement_method");
  if (!method || method->empty()) {
    reply.error(400, "invalid_request", "\"acknowledgement_method\" is required");
    return;
  }
  const std::string merchantId = idText((*merchant)["id"]);
  bool found = false;
  call.data().updateKeepingVouchers([&](Json& data) {
    auto list = data.find("messages");
    if (list == data.end() || !list->is_array()) return;
    for (auto& message : *list) {
      // Both ids must match, so the id of another merchant's message changes nothing and ends in
      // the 404 below.
      if (!message.is_object() || idText(message.value("merchantId", Json())) != merchantId ||
          idText(message.value("id", Json())) != call.arg("message")) {
        continue;
      }
      // Acknowledging again succeeds too, and the later method replaces the earlier one.
      message["acknowledged"] = true;
      message["acknowledgementMethod"] = *method;
      found = true;
    }
  });
  if (!found) {
    reply.error(404, "message_not_found");
    return;
  }
  reply.empty(204);
}

}  // namespace

void registerMessageRoutes(Server& server) {
  const auto authorised = Server::Access::Authorised;
  server.route("GET", "v2/merchants/{u}/messages", authorised, messagesPage);
  server.route("GET", "v2/{cc}/merchants/{u}/messages", authorised, messagesPage);
  server.route("PUT", "v2/merchants/{u}/messages/{message}", authorised, acknowledge);
  server.route("PUT", "v2/{cc}/merchants/{u}/messages/{message}", authorised, acknowledge);
}

}  // namespace sandbox
