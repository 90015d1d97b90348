// The tracking upload, the log service's records in it, and the analytics collector.
#include "sandbox/routes/TrackingRoutes.h"

#include <map>
#include <set>
#include <mutex>

#include "sandbox/Server.h"

namespace sandbox {

namespace {

using foundation::Json;

// What one server has received since it was registered or last cleared. Access is guarded by
// gMutex.
struct Inbox {
  std::vector<Json> uploads;
  std::vector<Json> batches;
  std::set<std::string> uploadIDs;
  std::size_t repeats = 0;
};

std::mutex gMutex;
// The map is created on first use and keyed by the server's address, which keeps several servers
// in one process apart. Callers hold gMutex while they use it.
std::map<const Server*, Inbox>& inboxes() {
  static std::map<const Server*, Inbox> all;
  return all;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  // The length is tested first, because the unsigned subtraction would wrap around for a text
  // shorter than the suffix.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

void registerTrackingRoutes(Server& server) {
  {
    std::lock_guard lock(gMutex);
    // Starts with an empty inbox even if an earlier server lived at the same address.
    inboxes()[&server] = Inbox{};
  }
  const Server::RouteOptions open{Server::Access::Public, false};

  server.route("POST", "tracky", open, [](Call& call, Reply& reply) {
    // The library sends no content type of its own: the body is read as it is.
    const Json body = Json::parse(call.request().body, nullptr, false);
    // Parsing with exceptions switched off reports malformed JSON as a discarded value, tested
    // here.
    if (body.is_discarded() || !body.is_array()) {
      reply.error(400, "invalid_body", "expected a JSON array of records");
      return;
    }
    // All records are checked before anything is stored, so one bad record refuses the whole
    // upload and its identifier is not taken.
    for (const auto& record : body) {
      if (!record.is_object()) {
        reply.error(400, "invalid_record", "every record must be a JSON object");
        return;
      }
    }
    {
      std::lock_guard lock(gMutex);
      auto& inbox = inboxes()[&call.server()];
      // A file sent again under the identifier it was taken with is answered, not kept twice.
      const auto uploadID = call.header("Idempotency-Key");
      // insert() reports whether the identifier is new. Two uploads under "a" leave one upload and
      // one repeat; uploads without an identifier, or with an empty one, are kept each time.
      if (uploadID && !uploadID->empty() && !inbox.uploadIDs.insert(*uploadID).second) {
        ++inbox.repeats;
      } else {
        inbox.uploads.push_back(body);
      }
    }
    reply.json(200, Json::object());
  });

  server.route("POST", "collect", open, [](Call& call, Reply& reply) {
    const Json body = Json::parse(call.request().body, nullptr, false);
    // analyticsHits relies on this check when it reads "hits" from the stored batches.
    if (body.is_discarded() || !body.is_object() || !body.contains("tid") || !body["tid"].is_string() ||
        !body.contains("hits") || !body["hits"].is_array()) {
      reply.error(400, "invalid_batch", "expected {\"tid\": text, \"hits\": [...]}");
      return;
    }
    {
      std::lock_guard lock(gMutex);
      inboxes()[&call.server()].batches.push_back(body);
    }
    reply.json(200, Json::object());
  });
}

// Returns a copy made under the lock, so callers can walk through it while new uploads arrive. An
// unregistered server gives an empty list and no new entry in the map.
std::vector<Json> TrackingInbox::uploads(const Server& server) {
  std::lock_guard lock(gMutex);
  auto it = inboxes().find(&server);
  return it == inboxes().end() ? std::vector<Json>{} : it->second.uploads;
}

// Takes no lock itself: uploads() does, and locking the non-recursive mutex around that call would
// deadlock.
std::vector<Json> TrackingInbox::records(const Server& server) {
  std::vector<Json> all;
  for (const auto& upload : uploads(server)) {
    for (const auto& record : upload) all.push_back(record);
  }
  return all;
}

std::vector<Json> TrackingInbox::logRecords(const Server& server) {
  std::vector<Json> lines;
  for (const auto& record : records(server)) {
    // A record without a name reads as empty and is not a log record; "app-log-mobile" is one,
    // "applog-mobile" is not.
    const std::string name = record.value("event_name", "");
    if (name == "log-mobile" || endsWith(name, "-log-mobile")) lines.push_back(record);
  }
  return lines;
}

std::vector<Json> TrackingInbox::analyticsBatches(const Server& server) {
  std::lock_guard lock(gMutex);
  auto it = inboxes().find(&server);
  return it == inboxes().end() ? std::vector<Json>{} : it->second.batches;
}

std::vector<Json> TrackingInbox::analyticsHits(const Server& server) {
  std::vector<Json> hits;
  for (const auto& batch : analyticsBatches(server)) {
    for (const auto& hit : batch["hits"]) hits.push_back(hit);
  }
  return hits;
}

std::size_t TrackingInbox::repeatedUploads(const Server& server) {
  std::lock_guard lock(gMutex);
  auto it = inboxes().find(&server);
  return it == inboxes().end() ? 0 : it->second.repeats;
}

// Also forgets the upload identifiers, so an upload sent earlier is kept again if it is repeated
// after this.
void TrackingInbox::clear(const Server& server) {
  std::lock_guard lock(gMutex);
  inboxes()[&server] = Inbox{};
}

}  // namespace sandbox
