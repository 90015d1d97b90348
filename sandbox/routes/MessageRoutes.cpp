// The marketplace's messages to a merchant, and their acknowledgement.
#include <set>
#include <string>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

std::set<std::string> commaSeparated(const std::string& text) {
  std::set<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.insert(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A positive whole number of a query value; nothing when it is missing or malformed.
std::optional<long> positiveNumber(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 9) return std::nullopt;
  long value = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value > 0 ? std::optional<long>(value) : std::nullopt;
}

bool hasAnyTag(const Json& message, const std::set<std::string>& tags) {
  auto list = message.find("tags");
  if (list == message.end() || !list->is_array()) return false;
  for (const auto& tag : *list) {
    if (tag.is_string() && tags.count(tag.get<std::string>()) != 0) return true;
  }
  return false;
}

// {"messages": {"messages": [...], "pagination": {...}}}: the merchant's messages filtered by
// "acknowledged", "content_type" and "filter_tags", one page of them, in the data's order.
void messagesPage(Call& call, Reply& reply, const Market& market) {
  const auto merchant = merchantByUuid(call, reply, call.arg("uuid"), market);
  if (!merchant) return;
  const auto page = positiveNumber(call.query("page"));
  const auto perPage = positiveNumber(call.query("per_page"));
  if (!page || !perPage) {
    reply.error(400, "invalid_request", "\"page\" and \"per_page\" must be positive numbers");
    return;
  }
  const auto acknowledged = call.query("acknowledged");
  if (acknowledged && *acknowledged != "true" && *acknowledged != "false") {
    reply.error(400, "invalid_request", "\"acknowledged\" is true or false");
    return;
  }
  const auto contentType = call.query("content_type");
  const auto tags = commaSeparated(call.query("filter_tags").value_or(""));
  const std::string merchantId = idText((*merchant)["id"]);

  Json matching = Json::array();
  call.data().read([&](const Json& data) {
    auto list = data.find("messages");
    if (list == data.end() || !list->is_array()) return;
    for (const auto& message : *list) {
      if (!message.is_object() || idText(message.value("merchantId", Json())) != merchantId) continue;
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
  Json pageOfMessages = Json::array();
  const std::size_t first = static_cast<std::size_t>((*page - 1) * *perPage);
  for (std::size_t i = first; i < matching.size() && i < first + static_cast<std::size_t>(*perPage); ++i) {
    pageOfMessages.push_back(matching[i]);
  }
  reply.json(200, {{"messages",
                    {{"messages", pageOfMessages},
                     {"pagination", {{"page", *page}, {"per_page", *perPage}, {"total", matching.size()}}}}}});
}

// Marks the merchant's message acknowledged; it is no longer listed as unacknowledged.
void acknowledge(Call& call, Reply& reply, const Market& market) {
  const auto merchant = merchantByUuid(call, reply, call.arg("uuid"), market);
  if (!merchant) return;
  const auto method = call.query("acknowledgement_method");
  if (!method || method->empty()) {
    reply.error(400, "invalid_request", "\"acknowledgement_method\" is required");
    return;
  }
  const std::string merchantId = idText((*merchant)["id"]);
  bool found = false;
  call.data().update([&](Json& data) {
    auto list = data.find("messages");
    if (list == data.end() || !list->is_array()) return;
    for (auto& message : *list) {
      if (!message.is_object() || idText(message.value("merchantId", Json())) != merchantId ||
          idText(message.value("id", Json())) != call.arg("message")) {
        continue;
      }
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
  server.route("GET", "v2/merchants/{uuid}/messages", Server::Access::Authorised,
               [](Call& call, Reply& reply) { messagesPage(call, reply, Market::us()); });
  server.route("GET", "v2/{cc}/merchants/{uuid}/messages", Server::Access::Authorised,
               [](Call& call, Reply& reply) {
                 messagesPage(call, reply, Market::emeaCountry(call.arg("cc")));
               });
  server.route("PUT", "v2/merchants/{uuid}/messages/{message}", Server::Access::Authorised,
               [](Call& call, Reply& reply) { acknowledge(call, reply, Market::us()); });
  server.route("PUT", "v2/{cc}/merchants/{uuid}/messages/{message}", Server::Access::Authorised,
               [](Call& call, Reply& reply) {
                 acknowledge(call, reply, Market::emeaCountry(call.arg("cc")));
               });
}

}  // namespace sandbox
