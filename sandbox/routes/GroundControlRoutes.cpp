// The remote status service: updates and experiments for the installed version.
#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

// The answer is the data's "groundControl" object as it is (tests change it per case). The
// service needs the country, the device and the environment of the application.
void groundControl(Call& call, Reply& reply) {
  for (const char* key : {"country", "device_id", "environment"}) {
    const auto value = call.query(key);
    if (!value || value->empty()) {
      reply.error(400, "invalid_request", std::string("\"") + key + "\" is required");
      return;
    }
  }
  if (call.query("environment") != "ios-merchant") {
    reply.error(400, "invalid_request", "unknown environment");
    return;
  }
  Json answer = Json::object();
  call.data().read([&](const Json& data) {
    if (auto found = data.find("groundControl"); found != data.end()) answer = *found;
  });
  reply.json(200, answer);
}

}  // namespace

void registerGroundControlRoutes(Server& server) {
  server.route("GET", "mx/v1/mobile/groundcontrol", Server::Access::Public, groundControl);
}

}  // namespace sandbox
