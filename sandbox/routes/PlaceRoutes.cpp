// The places (locations) of a merchant.
#include <string>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

// A JSON array of {"id", "name", "location": {...}}: the "places" of the data whose "merchantId"
// is the merchant's, in the data's order.
void places(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  const std::string merchantId = idText((*merchant)["id"]);
  Json answer = Json::array();
  call.data().read([&](const Json& data) {
    auto list = data.find("places");
    if (list == data.end() || !list->is_array()) return;
    for (const auto& place : *list) {
      if (!place.is_object() || idText(place.value("merchantId", Json())) != merchantId) continue;
      Json entry = place;
      entry.erase("merchantId");
      answer.push_back(std::move(entry));
    }
  });
  reply.json(200, answer);
}

}  // namespace

void registerPlaceRoutes(Server& server) {
  server.route("GET", "v2/merchants/{u}/places", Server::Access::Authorised, places);
  server.route("GET", "v2/{cc}/merchants/{u}/places", Server::Access::Authorised, places);
}

}  // namespace sandbox
