#pragma once

#include <optional>
#include <string>

namespace sandbox {

class Server;

// Something happens for the merchant on the marketplace: for "BOOKING" a customer sends a new
// booking request (added to the data); then the channel's push goes to every device registered
// for the merchant and the channel. Answers how many devices it went to; none for an unknown
// merchant or channel. Also served as POST sandbox/merchants/{uuid}/demo-events.
std::optional<int> emitDemoEvent(Server& server, const std::string& merchantUuid, const std::string& channel);

}  // namespace sandbox
