// The demo reservation requests as the merchant's calendar shows them.
#include <gtest/gtest.h>

#include "platform/foundation/Date.h"
#include "platform/foundation/TimeZone.h"
#include "platform/net/Session.h"
#include "sandbox/routes/MerchantScope.h"
#include "tests/support/SandboxFixture.h"

namespace {

using foundation::Json;

// The merchant's UUID as the routes take it in their paths. It belongs to the merchant that
// token() signs in for.
const std::string kBlueDoor = "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01";

class BookingRoutesTest : public SandboxFixture {
 protected:
  // Turns the asynchronous exchange into a plain call. The callback writes to this frame's locals
  // by reference, so the method stays in waitFor until done is set, and only then hands back the
  // object.
  std::optional<Json> send(net::Request request) {
    auto session = std::make_shared<net::Session>(foundation::Url::parse(baseURL()));
    bool done = false;
    std::optional<Json> object;
    session->dataTask(std::move(request), [&](const auto&, auto, auto answer, auto) {
             done = true;
             object = answer;
           })->resume();
    EXPECT_TRUE(waitFor([&] { return done; }));
    return object;
  }

  std::string token() {
    net::Request request(baseURL() + "v2/oauth/access_token?client_id=c&device_id=d", "POST");
    request.setHeader("Content-Type", "application/json");
    request.setBody(Json{{"username", "owner@bluedoor.example"}, {"password", "bluedoor-demo"}, {"client_id", "c"}}.dump());
    auto answer = send(std::move(request));
    return answer ? answer->value("accessToken", "") : "";
  }
};

// A bakery takes its bookings while it is open, in its own time zone, whatever hour the data were
// loaded at.
TEST_F(BookingRoutesTest, DemoBookingsStartInTheShopsOpeningHours) {
  const auto now = static_cast<std::int64_t>(foundation::Date::now().timeIntervalSince1970());
  // The window reaches 120 days either side of now, 240 in all, so that bookings placed relative
  // to the loading time fall inside it.
  net::Request request(baseURL() + "v2/merchants/" + kBlueDoor +
                       "/booking/reservation_requests?client_id=c&payload_version=3&from=" +
                       sandbox::formatZ(now - 120 * 86400) + "&until=" + sandbox::formatZ(now + 120 * 86400));
  request.setHeader("Authorization", "OAuth " + token());
  const auto answer = send(std::move(request));
  ASSERT_TRUE(answer);
  const auto chicago = foundation::TimeZone::named("America/Chicago");
  ASSERT_TRUE(chicago);
  int starts = 0;
  for (const auto& booking : answer->value("reservation_requests", Json::array())) {
    // Offered and chosen segments are held to the same hours. A booking without possible_segments
    // gives an empty array and adds no starts of its own.
    const Json possible = booking.value("possible_segments", Json::array());
    std::vector<Json> segments(possible.begin(), possible.end());
    if (booking.contains("selected_segment")) segments.push_back(booking["selected_segment"]);
    for (const auto& segment : segments) {
      const auto start = sandbox::parseZ(segment.value("start_datetime", ""));
      ASSERT_TRUE(start) << segment.dump();
      const auto date = foundation::Date::fromTimeIntervalSince1970(static_cast<double>(*start));
      // The offset is asked for at the segment's own date, since daylight saving can change within
      // the window.
      const auto local = *start + chicago->secondsFromGMT(date);
      // Hour of the local day. With an offset of -21600, a start at 14:30Z becomes 08:30, which is
      // 30600 s and hour 8. Adding 86400 and taking the remainder again keeps a negative count in
      // range: -3600 becomes 82800, hour 23.
      const auto hour = ((local % 86400) + 86400) % 86400 / 3600;
      EXPECT_GE(hour, 8) << booking.value("id", "") << " starts " << segment["start_datetime"];
      // The end is exclusive: 16:59 gives hour 16 and passes, 17:00 fails.
      EXPECT_LT(hour, 17) << booking.value("id", "") << " starts " << segment["start_datetime"];
      ++starts;
    }
  }
  // Without this an empty answer would pass, as the loop would check nothing.
  EXPECT_GT(starts, 10);
}

}  // namespace
