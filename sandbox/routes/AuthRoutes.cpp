// Token requests of the US and EMEA back ends.
#include <optional>
#include <string>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/Text.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

// A missing key and a value that is not a string both read as empty, which the callers treat as
// not given.
std::string textOf(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The user of these credentials on this back end, or nothing.
std::optional<Json> checkCredentials(DemoData& data, const std::string& username,
                                     const std::string& password, const std::string& region) {
  // An unknown name, another region and a wrong password all give nothing, so the caller's 401
  // does not tell them apart.
  auto user = data.userNamed(username);
  if (!user || textOf(*user, "region") != region) return std::nullopt;
  // The empty check matters because a user record without a password reads as "" and would
  // otherwise match an empty one.
  if (password.empty() || textOf(*user, "password") != password) return std::nullopt;
  return user;
}

// The merchants of the user's memberships, in the order of the data.
std::vector<Json> merchantsOf(DemoData& data, const Json& user) {
  // Memberships without an id or with an id the data do not know are left out, so the result may
  // be shorter than the user's list, or empty.
  std::vector<Json> merchants;
  auto list = user.find("merchants");
  if (list == user.end() || !list->is_array()) return merchants;
  for (const auto& membership : *list) {
    if (!membership.is_object() || !membership.contains("id")) continue;
    if (auto merchant = data.merchantWithId(idText(membership["id"]))) merchants.push_back(*merchant);
  }
  return merchants;
}

// {"accessToken": token, "merchant": {"id", "name"}}: the merchant is the user's first one.
void answerToken(Call& call, Reply& reply, const Json& user) {
  // The user's record chooses the token's form; a record without the flag gets the normal one.
  const bool legacy = user.value("legacyToken", false);
  Json answer = {{"accessToken", call.server().issueToken(user, legacy)}};
  const auto merchants = merchantsOf(call.data(), user);
  // A user without known merchants still gets a token, and the answer then has no "merchant" key.
  if (!merchants.empty()) {
    answer["merchant"] = {{"id", idText(merchants.front()["id"])},
                          {"name", textOf(merchants.front(), "name")}};
  }
  reply.json(200, answer);
}

void usToken(Call& call, Reply& reply) {
  const auto body = call.jsonBody();
  if (!body || !body->is_object()) {
    reply.error(400, "invalid_request", "a JSON object is expected");
    return;
  }
  const std::string username = textOf(*body, "username");
  const std::string password = textOf(*body, "password");
  // client_id must be a non-empty text, but its value is not compared with anything.
  if (username.empty() || password.empty() || textOf(*body, "client_id").empty()) {
    reply.error(400, "invalid_request", "username, password and client_id are required");
    return;
  }
  const auto user = checkCredentials(call.data(), username, password, "US");
  if (!user) {
    reply.error(401, "invalid_grant");
    return;
  }
  answerToken(call, reply, *user);
}

void emeaToken(Call& call, Reply& reply) {
  const auto form = call.formBody();
  if (!form) {
    reply.error(400, "invalid_request", "a form body is expected");
    return;
  }
  // A field that is absent reads as empty, so both cases end in the same 400 below.
  auto field = [&](const char* key) {
    auto it = form->find(key);
    return it == form->end() ? std::string() : it->second;
  };
  // In this form merchant_id carries the user name: it is looked up just as the US "username" is.
  const std::string username = field("merchant_id");
  const std::string password = field("password");
  if (username.empty() || password.empty()) {
    reply.error(400, "invalid_request", "merchant_id and password are required");
    return;
  }
  const auto user = checkCredentials(call.data(), username, password, "EMEA");
  if (!user) {
    reply.error(401, "invalid_grant");
    return;
  }
  // The country of the path must be one in which the user's merchants trade.
  bool countryMatches = false;
  // One matching merchant is enough, and case does not count: "de" in the path fits "DE" in the
  // data. A user without known merchants matches no country and gets 401.
  for (const auto& merchant : merchantsOf(call.data(), *user)) {
    if (equalsIgnoringCase(textOf(merchant, "apiCountryCode"), call.arg("cc"))) countryMatches = true;
  }
  if (!countryMatches) {
    reply.error(401, "invalid_grant", "unknown merchant in this country");
    return;
  }
  answerToken(call, reply, *user);
}

}  // namespace

// Both routes are public because the client has no token yet. This overload of route() leaves
// requiresClientId on, so a "client_id" query value is needed too, besides the one in the US body.
void registerAuthRoutes(Server& server) {
  server.route("POST", "v2/oauth/access_token", Server::Access::Public, usToken);
  server.route("POST", "mobile/{cc}/oauth/access_token", Server::Access::Public, emeaToken);
}

}  // namespace sandbox
