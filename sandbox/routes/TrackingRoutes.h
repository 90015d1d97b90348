#pragma once

#include <cstddef>
#include <vector>

#include "platform/foundation/Json.h"

namespace sandbox {

class Server;

// The usage-tracking services: the tracking upload ("POST tracky", a JSON array of records; the
// log service's lines arrive in it as "log-mobile" records; an upload repeated under an
// "Idempotency-Key" already taken is answered 200 and dropped, as a real collector does) and the analytics collector
// ("POST collect", {"tid": property, "hits": [...]}). Both are public and need no client id.
void registerTrackingRoutes(Server& server);

// What the tracking services of a server accepted, in the order received (uploads answered with
// a scripted fault are not in it).
class TrackingInbox {
 public:
  // Each accepted upload's array.
  static std::vector<foundation::Json> uploads(const Server& server);
  // Every record of every accepted upload.
  static std::vector<foundation::Json> records(const Server& server);
  // The records whose "event_name" is "log-mobile" or ends in "-log-mobile".
  static std::vector<foundation::Json> logRecords(const Server& server);
  // Each accepted analytics batch, and every hit of them.
  static std::vector<foundation::Json> analyticsBatches(const Server& server);
  static std::vector<foundation::Json> analyticsHits(const Server& server);
  // Uploads answered but dropped as repeats.
  static std::size_t repeatedUploads(const Server& server);
  static void clear(const Server& server);
};

}  // namespace sandbox
