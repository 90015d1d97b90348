// Merchant accounts of the token's user, merchant features and password-reset e-mails.
#include <string>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/Text.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

// {"user": {"id", "merchants": [{"id", "uuid", "name", "permalink", "roles"}]}}: the merchants of
// the user's memberships on this back end (on EMEA, in the path's country).
void accounts(Call& call, Reply& reply) {
  const Market market = marketOfPath(call);
  // This has to come before grant() is read below: it answers 401 when the request has no grant.
  if (!userOfMarket(call, reply, market)) return;
  const Json& user = call.grant().user;
  Json merchants = Json::array();
  // A user without a list of memberships still gets a 200, with no merchants in it.
  if (auto memberships = user.find("merchants"); memberships != user.end() && memberships->is_array()) {
    for (const auto& membership : *memberships) {
      if (!membership.is_object() || !membership.contains("id")) continue;
      const auto merchant = call.data().merchantWithId(idText(membership["id"]));
      // A membership whose merchant is gone or belongs to another market is left out quietly, so
      // the same user can get different lists from different country paths.
      if (!merchant || !inMarket(*merchant, market)) continue;
      Json entry = {{"id", (*merchant)["id"]},
                    {"uuid", textAt(*merchant, "uuid")},
                    {"name", textAt(*merchant, "name")},
                    {"permalink", textAt(*merchant, "permalink")}};
      // Roles belong to the membership, not to the merchant record; the key is absent when the
      // membership has none.
      if (membership.contains("roles")) entry["roles"] = membership["roles"];
      merchants.push_back(std::move(entry));
    }
  }
  reply.json(200, {{"user", {{"id", user.value("id", Json())}, {"merchants", merchants}}}});
}

// {"features": {"isUsBookingEnabled", "isRedeemByName"}} from "merchantFeatures" by merchant id.
void features(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  // Both flags are in the answer whatever the data hold. Only a real boolean replaces the default:
  // the text "true" leaves the flag false.
  Json flags = {{"isUsBookingEnabled", false}, {"isRedeemByName", false}};
  call.data().read([&](const Json& data) {
    auto all = data.find("merchantFeatures");
    // This leaves only the lambda; the answer below still goes out with the defaults.
    if (all == data.end() || !all->is_object()) return;
    auto own = all->find(idText((*merchant)["id"]));
    if (own == all->end() || !own->is_object()) return;
    for (const char* key : {"isUsBookingEnabled", "isRedeemByName"}) {
      if (own->contains(key) && (*own)[key].is_boolean()) flags[key] = (*own)[key];
    }
  });
  reply.json(200, {{"features", flags}});
}

// Keeps the request for the e-mail; the answer says nothing about whether the address is known.
void passwordReset(Call& call, Reply& reply, const std::string& email, const std::string& region) {
  // The only test is for an "@" somewhere in the text. A missing address arrives here as an empty
  // text and gets the same 400.
  if (email.empty() || email.find('@') == std::string::npos) {
    reply.error(400, "invalid_email", "a valid e-mail address is required");
    return;
  }
  call.data().updateKeepingVouchers([&](Json& data) {
    // Anything but an array under this key is replaced by an empty one, since push_back needs an
    // array.
    if (!data.contains("passwordResetRequests") || !data["passwordResetRequests"].is_array()) {
      data["passwordResetRequests"] = Json::array();
    }
    data["passwordResetRequests"].push_back({{"email", email}, {"region", region}});
  });
  reply.empty(204);
}

}  // namespace

void registerMerchantRoutes(Server& server) {
  // Each handler serves two paths. The one without {cc} means the US market, which marketOfPath
  // tells by the empty argument.
  server.route("GET", "v2/merchant_accounts/me", Server::Access::Authorised, accounts);
  server.route("GET", "v2/{cc}/merchant_accounts/me", Server::Access::Authorised, accounts);
  server.route("GET", "v2/merchants/{u}/features", Server::Access::Authorised, features);
  server.route("GET", "v2/{cc}/merchants/{u}/features", Server::Access::Authorised, features);
  server.route("POST", "v2/merchant_accounts/password_reset", Server::Access::Public,
               [](Call& call, Reply& reply) {
                 const auto body = objectBody(call, reply);
                 // objectBody has already written the 400.
                 if (!body) return;
                 passwordReset(call, reply, textAt(*body, "email"), "US");
               });
  server.route("POST", "v2/{cc}/merchants/passwordrequest", Server::Access::Public,
               [](Call& call, Reply& reply) {
                 // Here the address comes in the query, and a request with any body is refused
                 // even when the query is right. The country in the path is not looked at: the
                 // region kept is "EMEA" for each of them.
                 if (!call.request().body.empty()) {
                   reply.error(400, "invalid_request", "the address goes in the query");
                   return;
                 }
                 passwordReset(call, reply, call.query("email").value_or(""), "EMEA");
               });
}

}  // namespace sandbox
