// The remote status service: updates and experiments for the installed version.
#include "sandbox/DemoData.h"
#include "sandbox/Fault.h"
#include "sandbox/Server.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

constexpr const char* kStatusPath = "mx/v1/mobile/groundcontrol";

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

// POST sandbox/groundcontrol, for trying the application by hand against a running stand-in:
// {"update": {...}} replaces what the service says of updates ({} for none), and
// {"hold_seconds": S, "times": N} holds its next N answers (1 when not given) S seconds, as a
// status service that does not answer in time; {"status": S, "body": "TEXT", "times": N} has
// its next N answers be S (200 when not given) with the body TEXT as it is ("" when not given),
// as a status service that answers without saying anything.
void changeGroundControl(Call& call, Reply& reply) {
  const auto body = call.jsonBody();
  if (!body || !body->is_object()) {
    reply.error(400, "invalid_request", "a JSON object is required");
    return;
  }
  const auto update = body->find("update");
  if (update != body->end() && !update->is_object()) {
    reply.error(400, "invalid_request", "\"update\" is an object");
    return;
  }
  const auto hold = body->find("hold_seconds");
  const auto times = body->find("times");
  if (hold != body->end() && (!hold->is_number() || hold->get<double>() <= 0 || hold->get<double>() > 600)) {
    reply.error(400, "invalid_request", "\"hold_seconds\" is a number of seconds up to 600");
    return;
  }
  if (times != body->end() && (!times->is_number_unsigned() || times->get<unsigned>() == 0 || times->get<unsigned>() > 100)) {
    reply.error(400, "invalid_request", "\"times\" is a count from 1 to 100");
    return;
  }
  const auto status = body->find("status");
  const auto text = body->find("body");
  if (status != body->end() && (!status->is_number_unsigned() || status->get<unsigned>() < 200 || status->get<unsigned>() > 599)) {
    reply.error(400, "invalid_request", "\"status\" is an HTTP status from 200 to 599");
    return;
  }
  if (text != body->end() && !text->is_string()) {
    reply.error(400, "invalid_request", "\"body\" is a text");
    return;
  }
  const bool scripted = status != body->end() || text != body->end();
  if (scripted && hold != body->end()) {
    reply.error(400, "invalid_request", "\"hold_seconds\" goes with no \"status\" or \"body\"");
    return;
  }
  if (update != body->end()) {
    call.data().update([&](Json& data) { data["groundControl"]["update"] = *update; });
  }
  const int count = times != body->end() ? times->get<int>() : 1;
  if (hold != body->end()) call.server().script("GET", kStatusPath, Fault::delay(hold->get<double>()), count);
  if (scripted) {
    call.server().script("GET", kStatusPath,
                         Fault::withStatus(status != body->end() ? status->get<int>() : 200,
                                           text != body->end() ? text->get<std::string>() : std::string()),
                         count);
  }
  Json answer = Json::object();
  call.data().read([&](const Json& data) {
    if (auto found = data.find("groundControl"); found != data.end()) answer = *found;
  });
  reply.json(200, answer);
}

}  // namespace

void registerGroundControlRoutes(Server& server) {
  server.route("GET", kStatusPath, Server::Access::Public, groundControl);
  server.route("POST", "sandbox/groundcontrol", Server::RouteOptions{Server::Access::Public, false}, changeGroundControl);
}

}  // namespace sandbox
