// Push registrations: which channels a device wants for a merchant, kept per device.
#include <string>
#include <vector>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/MerchantScope.h"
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

// The body must hold the six keys, each as text. Channels "" unregister the device; otherwise the
// device's registration (under "pushRegistrations", keyed by device) is replaced.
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
  const std::string device = call.arg("device");
  Json stored;
  call.data().update([&](Json& data) {
    if (!data.contains("pushRegistrations") || !data["pushRegistrations"].is_object()) {
      data["pushRegistrations"] = Json::object();
    }
    Json& registrations = data["pushRegistrations"];
    if (channels.empty()) {
      registrations.erase(device);
      return;
    }
    stored = {{"merchantUuid", textAt(*merchant, "uuid")},
              {"deviceToken", textAt(*body, "device_token")},
              {"appVersion", textAt(*body, "app_version")},
              {"locale", textAt(*body, "locale")},
              {"channels", channels}};
    registrations[device] = stored;
  });
  if (channels.empty()) {
    reply.empty(204);
  } else {
    reply.json(200, {{"registration", stored}});
  }
}

}  // namespace

void registerPushRoutes(Server& server) {
  const auto authorised = Server::Access::Authorised;
  server.route("POST", "v2/merchants/{u}/mobile/devices/{device}/registration", authorised, registration);
  server.route("POST", "v2/{cc}/merchants/{u}/mobile/devices/{device}/registration", authorised, registration);
}

}  // namespace sandbox
