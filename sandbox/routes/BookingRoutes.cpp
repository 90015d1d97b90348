// Reservation requests of the US back end: the counters, the requests of a period by status and
// seen flag, and the merchant's answer to one request (confirm, decline, mark as seen). An answer
// to a request that is no longer waiting for one is a conflict (409).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"
#include "platform/foundation/TimeZone.h"

namespace sandbox {

namespace {

using foundation::Json;

// Times are seconds since 1970, UTC. `duration` is the service's length and may be shorter than
// end - start, the window the customer offers.
struct Segment {
  std::int64_t start = 0;
  std::int64_t end = 0;
  long long duration = 0;
};

// The demo merchants' shops keep the hours of a bakery in Chicago.
constexpr const char* kShopZone = "America/Chicago";
constexpr std::int64_t kOpening = 9 * 3600;  // the first start of a day, shop time
constexpr std::int64_t kStartStep = 15 * 60;   // one hour of the day's 24 maps to a quarter hour

// Seconds to add to UTC for shop time, negative in Chicago. The zone is looked up once, on the
// first call; if it can't be found, a fixed -6 hours stands in, without summer time.
std::int64_t shopOffset(std::int64_t utc) {
  static const auto zone = foundation::TimeZone::named(kShopZone);
  if (!zone) return -6 * 3600;
  return zone->secondsFromGMT(foundation::Date::fromTimeIntervalSince1970(static_cast<double>(utc)));
}

// A relative start ("+26h") falls on any hour of the day, depending on when the data were loaded.
// It keeps its day in the shop's time zone and its place among that day's starts, and moves into
// opening hours: hour h of the day becomes 9:00 + h quarter hours (9:00 to 14:45). A start that
// was ahead stays ahead of the hour the data were loaded in.
std::int64_t inOpeningHours(std::int64_t start) {
  const std::int64_t local = start + shopOffset(start);
  // The double remainder rounds down for times before 1970 too: local -100 gives 86300, so the day
  // starts at -86400 and not at 0.
  const std::int64_t dayStart = local - ((local % 86400) + 86400) % 86400;
  const std::int64_t hour = (local - dayStart) / 3600;
  // Hour 14 becomes 32400 + 14 * 900 = 45000 seconds, 12:30; hour 23 gives 53100, 14:45.
  std::int64_t moved = dayStart + kOpening + hour * kStartStep;
  // `moved` is still shop time here, so the offset is looked up 5 or 6 hours early. Chicago
  // changes its clocks at 07:00 or 08:00 UTC, before the earliest possible value of 9:00, so the
  // day's new offset is already found.
  moved -= shopOffset(moved);
  const std::int64_t anchor = anchorSeconds();
  // With the anchor at 16:00 shop time, "+2h" is 18:00 and moves to 13:30 of the same day, which
  // would be past. It goes to 13:30 of the next day instead. Starts before the anchor are left in
  // the past.
  if (start >= anchor && moved < anchor + 3600) moved += 86400;
  return moved;
}

std::optional<std::int64_t> segmentStart(const Json& value) {
  const auto start = demoTime(value);
  if (!start) return std::nullopt;
  // A leading sign marks a start relative to the anchor. Absolute starts keep their exact time,
  // also outside opening hours.
  const bool relative = value.is_string() && !value.get<std::string>().empty() &&
                        (value.get<std::string>()[0] == '+' || value.get<std::string>()[0] == '-');
  return relative ? inOpeningHours(*start) : *start;
}

std::optional<Segment> segmentOf(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto start = segmentStart(record.value("start", Json()));
  if (!start) return std::nullopt;
  // A customer's window may be longer than the service it is for.
  const long long duration = integer(record, "duration");
  // Duration 3600 with length 7200 gives a two-hour window for a one-hour service. Without
  // "length" the window is as long as the service.
  const long long length = record.contains("length") ? integer(record, "length") : duration;
  return Segment{*start, *start + length, duration};
}

Json segmentObject(const Segment& segment) {
  return Json{{"start_datetime", formatZ(segment.start)},
              {"end_datetime", formatZ(segment.end)},
              {"duration", segment.duration}};
}

// Records without a readable start are dropped, so the list may be empty; confirming such a
// request then ends in 422.
std::vector<Segment> possibleSegments(const Json& booking) {
  std::vector<Segment> segments;
  for (const auto& record : booking.value("possibleSegments", Json::array())) {
    if (auto segment = segmentOf(record)) segments.push_back(*segment);
  }
  return segments;
}

// The time that places a request in a period: its agreed window, else its earliest proposed one.
std::optional<std::int64_t> bookingTime(const Json& booking) {
  // An agreed window wins even when an earlier one was proposed. With neither there is no time,
  // and stats and list pass the request over.
  if (auto selected = segmentOf(booking.value("selectedSegment", Json()))) return selected->start;
  std::optional<std::int64_t> earliest;
  for (const auto& segment : possibleSegments(booking)) {
    if (!earliest || segment.start < *earliest) earliest = segment.start;
  }
  return earliest;
}

// A request as the back end writes it (payload version 3).
Json requestObject(const Json& booking) {
  const auto expires = demoTime(booking.value("expiresAt", Json()));
  Json segments = Json::array();
  for (const auto& segment : possibleSegments(booking)) segments.push_back(segmentObject(segment));
  Json object = {{"id", textAt(booking, "id")},
                 {"deal_id", textAt(booking, "dealId")},
                 {"option_id", textAt(booking, "optionId")},
                 {"user_id", textAt(booking, "userId")},
                 {"expires_at", expires ? Json(formatZ(*expires)) : Json(nullptr)},
                 {"merchant_seen", flag(booking, "merchantSeen")},
                 {"party_size", integer(booking, "partySize")},
                 {"phone_number", textAt(booking, "phoneNumber")},
                 {"status", textAt(booking, "status")},
                 {"service_duration", integer(booking, "serviceDuration")},
                 {"multi_window", flag(booking, "multiWindow")},
                 {"tentative_window", flag(booking, "tentativeWindow")},
                 {"expires_soon", flag(booking, "expiresSoon")},
                 {"additional_attributes", booking.value("additionalAttributes", Json::array())},
                 {"possible_segments", segments}};
  // A named copy, because items() only refers to the object and would dangle on a temporary during
  // the loop.
  const Json answers = booking.value("answers", Json::object());
  // The answers go to the top level and replace fields of the same name set above.
  // selected_segment and previous_request are written afterwards and so win over an answer.
  for (const auto& [name, answer] : answers.items()) object[name] = answer;
  if (auto selected = segmentOf(booking.value("selectedSegment", Json()))) {
    object["selected_segment"] = segmentObject(*selected);
  }
  // The earlier request is cut down to its seen flag, status and agreed window; the key is absent
  // when there was none.
  if (booking.contains("previousRequest") && booking["previousRequest"].is_object()) {
    const Json& previous = booking["previousRequest"];
    Json previousObject = {{"merchant_seen", flag(previous, "merchantSeen")}, {"status", textAt(previous, "status")}};
    if (auto selected = segmentOf(previous.value("selectedSegment", Json()))) {
      previousObject["selected_segment"] = segmentObject(*selected);
    }
    object["previous_request"] = previousObject;
  }
  return object;
}

std::vector<Json> bookingsOf(DemoData& data, const Json& merchant) {
  return recordsOfMerchant(data, merchant, "bookings");
}

void stats(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  const std::int64_t now = nowSeconds();
  long long pending = 0;
  long long urgent = 0;
  long long canceled = 0;
  long long confirmed = 0;
  for (const auto& booking : bookingsOf(call.data(), *merchant)) {
    const auto time = bookingTime(booking);
    // Requests whose time has passed count in none of the four numbers.
    if (!time || *time < now) continue;
    const std::string status = textAt(booking, "status");
    // A waiting request counts as urgent or as pending, not as both.
    if (status == "requested") ++(flag(booking, "expiresSoon") ? urgent : pending);
    // A cancellation counts until the merchant has seen it; marking it as seen through answer()
    // takes it out of this number.
    if (status == "user_declined" && !flag(booking, "merchantSeen")) ++canceled;
    if (status == "confirmed") ++confirmed;
  }
  reply.json(200, {{"pending", pending}, {"urgent", urgent}, {"canceled", canceled}, {"confirmed", confirmed}});
}

void list(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  // The query values are dereferenced without a test below, which relies on this check.
  if (!requireQuery(call, reply, {"from", "until", "payload_version"})) return;
  if (*call.query("payload_version") != "3") {
    reply.error(400, "invalid_request", "only payload version 3 is offered");
    return;
  }
  const auto from = parseZ(*call.query("from"));
  const auto until = parseZ(*call.query("until"));
  if (!from || !until) {
    reply.error(400, "invalid_request", "from and until are times of the form yyyy-MM-ddTHH:mm:ssZ");
    return;
  }
  const auto statusValues = call.queryValues("statuses[]");
  const std::set<std::string> statuses(statusValues.begin(), statusValues.end());
  // Three states: not set lists seen and unseen requests alike. In the same way an empty
  // `statuses` lets each status through.
  std::optional<bool> seen;
  if (const auto value = call.query("merchant_seen")) {
    if (*value != "0" && *value != "1") {
      reply.error(400, "invalid_request", "merchant_seen is 0 or 1");
      return;
    }
    seen = *value == "1";
  }

  Json requests = Json::array();
  std::set<std::string> dealIds;
  std::set<std::string> userIds;
  std::vector<std::pair<std::int64_t, Json>> found;
  for (const auto& booking : bookingsOf(call.data(), *merchant)) {
    const auto time = bookingTime(booking);
    // Both ends of the period belong to it: a request exactly at `from` or `until` is listed.
    if (!time || *time < *from || *time > *until) continue;
    if (!statuses.empty() && !statuses.count(textAt(booking, "status"))) continue;
    if (seen && flag(booking, "merchantSeen") != *seen) continue;
    found.emplace_back(*time, booking);
  }
  // Stable, so requests with the same time keep the order of the data.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [time, booking] : found) {
    requests.push_back(requestObject(booking));
    // Sets, so a deal or customer shared by several requests appears once among the external
    // entities.
    dealIds.insert(textAt(booking, "dealId"));
    userIds.insert(textAt(booking, "userId"));
  }

  Json deals = Json::array();
  Json users = Json::array();
  // Deals and customers come in the order of the data, not of the requests. An id without a record
  // there is left out without an error.
  call.data().read([&](const Json& all) {
    for (const auto& deal : all.value("deals", Json::array())) {
      if (!deal.is_object() || !dealIds.count(textAt(deal, "id"))) continue;
      Json options = Json::array();
      for (const auto& option : deal.value("options", Json::array())) {
        options.push_back({{"id", textAt(option, "id")}, {"title", textAt(option, "title")}});
      }
      deals.push_back({{"id", textAt(deal, "id")}, {"title", textAt(deal, "title")}, {"options", options}});
    }
    for (const auto& user : all.value("bookingConsumers", Json::array())) {
      if (user.is_object() && userIds.count(textAt(user, "consumer_id"))) users.push_back(user);
    }
  });
  reply.json(200, {{"reservation_requests", requests},
                   {"external_entities", {{"deals", deals}, {"users", users}}}});
}

// The merchant's answer. A status may only be given to a request that still waits for one.
void answer(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  const auto body = objectBody(call, reply);
  if (!body) return;
  const std::string newStatus = textAt(*body, "status");
  // The flag is taken as the text "true" or as a JSON true. Any other value counts as not given,
  // so a request can't be set back to unseen here.
  const bool markSeen = (body->contains("merchant_seen") &&
                         ((*body)["merchant_seen"] == "true" || (*body)["merchant_seen"] == true));
  if (newStatus.empty() && !markSeen) {
    reply.error(400, "invalid_request", "status or merchant_seen is required");
    return;
  }
  if (!newStatus.empty() && newStatus != "confirmed" && newStatus != "merchant_declined") {
    reply.error(400, "invalid_request", "status is confirmed or merchant_declined");
    return;
  }
  // The times are read before the data are touched, so a malformed one is refused without any
  // change, also when the answer is a decline.
  std::optional<std::int64_t> initial;
  std::optional<std::int64_t> final;
  if (body->contains("initial_time")) {
    initial = parseZ(textAt(*body, "initial_time"));
    if (!initial) {
      reply.error(400, "invalid_request", "initial_time is a time of the form yyyy-MM-ddTHH:mm:ssZ");
      return;
    }
  }
  if (body->contains("final_time")) {
    final = parseZ(textAt(*body, "final_time"));
    if (!final || (initial && *final < *initial)) {
      reply.error(400, "invalid_request", "final_time is a time after initial_time");
      return;
    }
  }

  const std::string merchantId = idText((*merchant)["id"]);
  const std::string bookingId = call.arg("booking");
  const std::int64_t now = nowSeconds();
  // Stays 404 unless the callback finds the request. The callback only notes the outcome and its
  // text; the reply is written from them after the update has ended.
  int outcome = 404;
  std::string problem;
  Json answered;
  call.data().updateKeepingVouchers([&](Json& all) {
    if (!all.contains("bookings") || !all["bookings"].is_array()) return;
    for (auto& booking : all["bookings"]) {
      // The merchant must match as well, so the id of another merchant's request is answered as
      // unknown.
      if (!booking.is_object() || textAt(booking, "id") != bookingId || textAt(booking, "merchantId") != merchantId) continue;
      // Marking as seen alone skips these checks, so an answered or expired request can still be
      // marked.
      if (!newStatus.empty()) {
        const auto expires = demoTime(booking.value("expiresAt", Json()));
        // The refusals, the 422 below included, return before the first write and leave the
        // request as it was.
        if (textAt(booking, "status") != "requested") {
          outcome = 409;
          problem = "the request is " + textAt(booking, "status") + " meanwhile";
          return;
        }
        // A request without a readable expiry does not expire, and one that expires this very
        // second can still be answered.
        if (expires && *expires < now) {
          outcome = 409;
          problem = "the request has expired";
          return;
        }
      }
      if (newStatus == "confirmed") {
        // The agreed window: the chosen start inside a proposed window, else the earliest one.
        const auto segments = possibleSegments(booking);
        std::optional<Segment> chosen;
        for (const auto& segment : segments) {
          if (initial) {
            // The first window that holds the start is taken, its two ends included. For a window
            // from 10:00 to 12:00, a start at 11:00 and a service of 3600 seconds, the agreed
            // window ends at 12:00 unless final_time says otherwise.
            if (*initial >= segment.start && *initial <= segment.end) {
              const long long duration = integer(booking, "serviceDuration", segment.duration);
              chosen = Segment{*initial, final ? *final : *initial + duration, duration};
              break;
            }
          } else if (!chosen || segment.start < chosen->start) {
            chosen = segment;
          }
        }
        if (!chosen) {
          outcome = 422;
          problem = "the start lies outside the proposed windows";
          return;
        }
        // The start is stored as an absolute time, so segmentStart does not move it into opening
        // hours again. No "length" is written and "duration" holds the whole window: 11:00 to
        // 12:30 is stored as 5400, from which segmentOf gets the same end.
        booking["selectedSegment"] = {{"start", formatZ(chosen->start)}, {"duration", chosen->end - chosen->start}};
      }
      if (!newStatus.empty()) {
        // The request no longer waits, so it leaves the pending and urgent counts and a second
        // answer gets 409. Answering also counts as having seen it.
        booking["status"] = newStatus;
        booking["expiresSoon"] = false;
        booking["merchantSeen"] = true;
      }
      if (markSeen) booking["merchantSeen"] = true;
      // Built after the changes, so the reply shows the request in its new state.
      answered = requestObject(booking);
      outcome = 200;
      return;
    }
  });
  if (outcome == 404) {
    reply.error(404, "not_found", "unknown reservation request");
  } else if (outcome == 409) {
    reply.error(409, "conflict", problem);
  } else if (outcome == 422) {
    reply.error(422, "invalid_time", problem);
  } else {
    reply.json(200, answered);
  }
}

}  // namespace

// The stats path has as many components as the one with {booking}; the method keeps them apart, as
// one is a GET and the other a PUT. Each handler is wrapped in withDemoClock, since they all
// compare or convert demo times.
void registerBookingRoutes(Server& server) {
  const auto authorised = Server::Access::Authorised;
  server.route("GET", "v2/merchants/{u}/booking/reservation_requests/stats", authorised, withDemoClock(stats));
  server.route("GET", "v2/merchants/{u}/booking/reservation_requests", authorised, withDemoClock(list));
  server.route("PUT", "v2/merchants/{u}/booking/reservation_requests/{booking}", authorised, withDemoClock(answer));
}

}  // namespace sandbox
