// Push registrations: which channels a device wants for a merchant, kept per device; the
// devices' push streams; and the demo events that make the marketplace send pushes.
#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/PushRoutes.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

std::vector<std::string> splitChannels(const std::string& text) {
  std::vector<std::string> channels;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    channels.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return channels;
}

// The body must hold the six keys, each as text. Channels "" unregister the device for the
// merchant of the path; otherwise the device's registration for that merchant is replaced. They
// are kept by their path, under "pushRegistrations" as "<merchant UUID>/<device>": a registration
// for one merchant never touches the device's registration for another.
void registration(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  const auto body = objectBody(call, reply);
  if (!body) return;
  for (const char* key : {"device_type", "device_token", "app_protocol", "app_version", "channels", "locale"}) {
    if (!body->contains(key) || !(*body)[key].is_string()) {
      reply.error(400, "invalid_request", std::string("\"") + key + "\" must be a text");
      return;
    }
  }
  if (textAt(*body, "device_type") != "ios" || textAt(*body, "app_protocol") != "1") {
    reply.error(400, "invalid_request", "unsupported device type or protocol");
    return;
  }
  if (textAt(*body, "device_token").empty()) {
    reply.error(400, "invalid_request", "a push token is required");
    return;
  }
  const std::vector<std::string> channels = splitChannels(textAt(*body, "channels"));
  for (const auto& channel : channels) {
    if (channel.empty() || channel.find(' ') != std::string::npos) {
      reply.error(400, "invalid_request", "channels are names joined by \",\"");
      return;
    }
  }
  const std::string key = textAt(*merchant, "uuid") + "/" + call.arg("device");
  Json stored;
  call.data().updateKeepingVouchers([&](Json& data) {
    if (!data.contains("pushRegistrations") || !data["pushRegistrations"].is_object()) {
      data["pushRegistrations"] = Json::object();
    }
    Json& registrations = data["pushRegistrations"];
    if (channels.empty()) {
      registrations.erase(key);
      return;
    }
    stored = {{"merchantUuid", textAt(*merchant, "uuid")},
              {"deviceToken", textAt(*body, "device_token")},
              {"appVersion", textAt(*body, "app_version")},
              {"locale", textAt(*body, "locale")},
              {"channels", channels}};
    registrations[key] = stored;
  });
  if (channels.empty()) {
    reply.empty(204);
  } else {
    reply.json(200, {{"registration", stored}});
  }
}

// The longest a poll of a push stream waits for an event.
constexpr std::chrono::milliseconds kLongPollWait{20000};
const std::set<std::string> kChannels = {"BOOKING", "PAYMENT", "DEAL_CAP", "REVIEW_HAPPY", "REVIEW_NEUTRAL",
                                         "REVIEW_SAD"};

bool isDeviceToken(const std::string& token) {
  if (token.size() != 64) return false;
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Seconds since 2001-01-01 UTC, with the fraction: the channel times of the payloads.
double referenceNow() {
  const auto since1970 = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  return since1970 + static_cast<double>(clockOffsetSeconds()) - 978307200.0;
}

// GET push/devices/{token}/stream?after=N: {"events": [{"seq": n, "payload": {...}}]} with the
// events after N, waiting for one up to 20 s (then none).
void stream(Call& call, Reply& reply) {
  const std::string& token = call.arg("token");
  if (!isDeviceToken(token)) {
    reply.error(400, "invalid_token", "a device token is 64 hexadecimal digits");
    return;
  }
  std::uint64_t after = 0;
  if (const auto text = call.query("after")) {
    try {
      std::size_t used = 0;
      after = std::stoull(*text, &used);
      if (used != text->size()) throw std::invalid_argument("after");
    } catch (const std::exception&) {
      reply.error(400, "invalid_request", "\"after\" is a sequence number");
      return;
    }
  }
  Json events = Json::array();
  for (const auto& event : call.server().pushStreams().waitFor(token, after, kLongPollWait)) {
    events.push_back({{"seq", event.sequence}, {"payload", event.payload}});
  }
  reply.json(200, {{"events", events}});
}

// POST push/devices/{token}/payloads with a payload object: delivered to that device as it is.
void postPayload(Call& call, Reply& reply) {
  const std::string& token = call.arg("token");
  if (!isDeviceToken(token)) {
    reply.error(400, "invalid_token", "a device token is 64 hexadecimal digits");
    return;
  }
  const auto body = objectBody(call, reply);
  if (!body) return;
  const auto sequence = call.server().pushStreams().post(token, *body);
  reply.json(202, {{"seq", sequence}});
}

// POST sandbox/push/restart, optionally {"first": N}: the push service restarts as a real one
// may, forgetting its streams and numbering its events from N (1 when not given).
void restartPush(Call& call, Reply& reply) {
  std::uint64_t first = 1;
  if (!call.request().body.empty()) {
    const auto body = objectBody(call, reply);
    if (!body) return;
    if (const auto given = body->find("first"); given != body->end()) {
      if (!given->is_number_unsigned() || given->get<std::uint64_t>() == 0 ||
          given->get<std::uint64_t>() > PushStreams::kLargestSequence) {
        reply.error(400, "invalid_request", "\"first\" is a sequence number from 1 to 2^53");
        return;
      }
      first = given->get<std::uint64_t>();
    }
  }
  call.server().pushStreams().restartNumbering(first);
  reply.json(200, {{"first", first}});
}

// Sends the channel's push, with the time of now, to every device registered for the merchant
// and the channel; answers how many devices it went to.
int emitToMerchant(Server& server, const std::string& merchantUuid, const std::string& channel) {
  std::vector<std::string> tokens;
  server.data().read([&](const Json& data) {
    auto registrations = data.find("pushRegistrations");
    if (registrations == data.end() || !registrations->is_object()) return;
    for (const auto& [device, registration] : registrations->items()) {
      if (!registration.is_object() || textAt(registration, "merchantUuid") != merchantUuid) continue;
      auto channels = registration.find("channels");
      if (channels == registration.end() || !channels->is_array()) continue;
      for (const auto& name : *channels) {
        if (name.is_string() && name.get<std::string>() == channel) {
          tokens.push_back(textAt(registration, "deviceToken"));
          break;
        }
      }
    }
  });
  const Json payload = {{"aps", {{"content-available", 1}}}, {"g", {{"channels", {{channel, referenceNow()}}}}}};
  for (const auto& token : tokens) server.pushStreams().post(token, payload);
  return static_cast<int>(tokens.size());
}

// A new booking request of a customer for the merchant, a day ahead, for two people.
// The customer of the requests the demo adds.
constexpr const char* kDemoBookingCustomer = "c-7099";

void addBookingRequest(Server& server, const Json& merchant) {
  const std::string merchantId = idText(merchant.value("id", Json()));
  server.data().updateKeepingVouchers([&](Json& data) {
    if (!data.contains("bookings") || !data["bookings"].is_array()) data["bookings"] = Json::array();
    Json& bookings = data["bookings"];
    // Like the merchant's other requests, for the deal and option of the first of them.
    Json model;
    for (const auto& booking : bookings) {
      if (booking.is_object() && idText(booking.value("merchantId", Json())) == merchantId) {
        model = booking;
        break;
      }
    }
    const std::int64_t start = (nowSeconds() / 3600 + 26) * 3600;
    Json request = {{"id", "rr-" + merchantId + "-demo-" + std::to_string(bookings.size() + 1)},
                    {"merchantId", merchantId},
                    {"userId", kDemoBookingCustomer},
                    {"status", "requested"},
                    {"merchantSeen", false},
                    {"partySize", 2},
                    {"phoneNumber", "+1 312 555 0188"},
                    {"serviceDuration", 3600},
                    {"multiWindow", false},
                    {"tentativeWindow", false},
                    {"expiresAt", formatZ(start - 2 * 3600)},
                    {"expiresSoon", false},
                    {"possibleSegments", Json::array({{{"start", formatZ(start)}, {"duration", 3600}}})}};
    if (model.is_object()) {
      for (const char* key : {"dealId", "optionId"}) {
        if (model.contains(key)) request[key] = model[key];
      }
    }
    bookings.push_back(std::move(request));
    // The customer has a name, as every other request's has: the card shows who asked.
    if (!data.contains("bookingConsumers") || !data["bookingConsumers"].is_array()) {
      data["bookingConsumers"] = Json::array();
    }
    Json& consumers = data["bookingConsumers"];
    const bool known = std::any_of(consumers.begin(), consumers.end(), [](const Json& user) {
      return user.is_object() && idText(user.value("consumer_id", Json())) == kDemoBookingCustomer;
    });
    if (!known) {
      consumers.push_back({{"consumer_id", kDemoBookingCustomer}, {"first_name", "Priya"}, {"last_name", "Natarajan"}});
    }
  });
}

// POST sandbox/merchants/{u}/demo-events {"channel": "BOOKING"}: something happens for the
// merchant (for "BOOKING" a new booking request is added to the data) and the marketplace
// sends the channel's push to the merchant's registered devices.
void demoEvent(Call& call, Reply& reply) {
  const auto body = objectBody(call, reply);
  if (!body) return;
  const auto devices = emitDemoEvent(call.server(), call.arg("u"), textAt(*body, "channel"));
  if (!devices) {
    reply.error(400, "invalid_request", "an unknown merchant or channel");
    return;
  }
  reply.json(200, {{"channel", textAt(*body, "channel")}, {"devices", *devices}});
}

}  // namespace

std::optional<int> emitDemoEvent(Server& server, const std::string& merchantUuid, const std::string& channel) {
  const auto merchant = server.data().merchantWithUuid(merchantUuid);
  if (!merchant || kChannels.count(channel) == 0) return std::nullopt;
  if (channel == "BOOKING") addBookingRequest(server, *merchant);
  return emitToMerchant(server, merchantUuid, channel);
}

void registerPushRoutes(Server& server) {
  const auto authorised = Server::Access::Authorised;
  server.route("POST", "v2/merchants/{u}/mobile/devices/{device}/registration", authorised, registration);
  server.route("POST", "v2/{cc}/merchants/{u}/mobile/devices/{device}/registration", authorised, registration);
  // The push service: a device reads its own stream by its token, as the phone's push service
  // delivers to a token, without the marketplace's login.
  const Server::RouteOptions device{Server::Access::Public, false};
  server.route("GET", "push/devices/{token}/stream", device, stream);
  server.route("POST", "push/devices/{token}/payloads", device, postPayload);
  server.route("POST", "sandbox/merchants/{u}/demo-events", device, demoEvent);
  server.route("POST", "sandbox/push/restart", device, restartPush);
}

}  // namespace sandbox
