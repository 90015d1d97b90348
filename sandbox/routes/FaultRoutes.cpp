// Faults scripted while the server runs, for trying the application by hand against it.
#include "sandbox/Fault.h"
#include "sandbox/Server.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

// POST sandbox/undated {"path": "PATH", "status": S, "times": N}: the next N requests to PATH (as
// the request lines print it, without the query; any method; 1 when not given) are answered S
// with an empty object and no "Date" field, as a back end or a gateway that dates nothing.
void scriptUndated(Call& call, Reply& reply) {
  const auto body = call.jsonBody();
  if (!body || !body->is_object()) {
    reply.error(400, "invalid_request", "a JSON object is required");
    return;
  }
  const auto path = body->find("path");
  const auto status = body->find("status");
  const auto times = body->find("times");
  if (path == body->end() || !path->is_string() || path->get<std::string>().empty()) {
    reply.error(400, "invalid_request", "\"path\" is a non-empty text");
    return;
  }
  if (status == body->end() || !status->is_number_unsigned() || status->get<unsigned>() < 100 ||
      status->get<unsigned>() > 599) {
    reply.error(400, "invalid_request", "\"status\" is an HTTP status from 100 to 599");
    return;
  }
  if (times != body->end() && (!times->is_number_unsigned() || times->get<unsigned>() == 0 || times->get<unsigned>() > 100)) {
    reply.error(400, "invalid_request", "\"times\" is a count from 1 to 100");
    return;
  }
  call.server().script("", path->get<std::string>(), Fault::undated(status->get<int>()),
                       times != body->end() ? times->get<int>() : 1);
  reply.json(200, Json::object());
}

}  // namespace

void registerFaultRoutes(Server& server) {
  server.route("POST", "sandbox/undated", Server::RouteOptions{Server::Access::Public, false}, scriptUndated);
}

}  // namespace sandbox
