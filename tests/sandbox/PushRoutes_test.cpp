// The sandbox's push service: the devices' streams, payloads posted to a device, and the demo
// events that make the marketplace push to the merchant's registered devices.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/net/Session.h"
#include "sandbox/routes/PushRoutes.h"
#include "tests/sandbox/SandboxRouteTest.h"

namespace {

using foundation::Json;

// A well-formed device token for the stream paths: 64 lower-case hexadecimal digits. The same text
// in capitals is refused below.
const std::string kToken(64, 'b');
const std::string kPushBlueDoor = "3f6a2c1e-8b1d-4c2a-9e57-1a2b3c4d5e01";

class PushRoutesTest : public SandboxRouteTest {
 protected:
  // Writes straight into the demo data under one fixed key, so a second call replaces the first
  // registration and its channels instead of adding another device.
  void registerDevice(const std::vector<std::string>& channels) {
    sandbox().data().update([&](Json& data) {
      data["pushRegistrations"]["DEVICE-1"] = {{"merchantUuid", kPushBlueDoor}, {"deviceToken", kToken},
                                               {"appVersion", "v4.2.0-410"}, {"locale", "en"}, {"channels", channels}};
    });
  }
  // Bookings name their merchant by the id 10001, while the routes and registrations use the UUID.
  // The tests compare this count before and after an event, so they don't depend on how many
  // bookings the demo data hold.
  std::size_t bookingsOfBlueDoor() {
    std::size_t n = 0;
    sandbox().data().read([&](const Json& data) {
      for (const auto& booking : data["bookings"]) n += booking.value("merchantId", "") == "10001" ? 1 : 0;
    });
    return n;
  }
};

TEST_F(PushRoutesTest, TheStreamAnswersTheEventsAfterTheGivenOneAndRefusesMalformedRequests) {
  sandbox().pushStreams().post(kToken, {{"n", 1}});
  // post returns the event's sequence number. Asking for what comes after second - 1 leaves out
  // the first event and must return exactly this one.
  const auto second = sandbox().pushStreams().post(kToken, {{"n", 2}});
  const auto answer = send("GET", "push/devices/" + kToken + "/stream?after=" + std::to_string(second - 1));
  ASSERT_EQ(answer.status, 200);
  ASSERT_EQ((*answer.object)["events"].size(), 1u);
  EXPECT_EQ((*answer.object)["events"][0]["payload"]["n"], 2);
  EXPECT_EQ((*answer.object)["events"][0]["seq"], second);

  EXPECT_EQ(send("GET", "push/devices/not-a-token/stream").status, 400);
  EXPECT_EQ(send("GET", "push/devices/" + std::string(64, 'B') + "/stream").status, 400) << "lower-case digits only";
  // A number with trailing text is refused as a whole, not read as 1.
  EXPECT_EQ(send("GET", "push/devices/" + kToken + "/stream?after=1x").status, 400);
  EXPECT_EQ(send("POST", "push/devices/" + kToken + "/payloads", Json::array({1})).status, 400);
  const auto posted = send("POST", "push/devices/" + kToken + "/payloads", Json{{"g", {{"channels", {{"PAYMENT", 5}}}}}});
  EXPECT_EQ(posted.status, 202);
  // The payload posted over HTTP lands in the same stream as those posted directly, as its latest
  // event.
  EXPECT_EQ(sandbox().pushStreams().events(kToken).back().payload["g"]["channels"]["PAYMENT"], 5);
}

TEST_F(PushRoutesTest, ANewBookingRequestIsAddedAndPushedToTheDevicesRegisteredForBookings) {
  const auto before = bookingsOfBlueDoor();
  registerDevice({"PAYMENT"});
  // The result counts the devices pushed to. The booking is added even when that is none, as the
  // next line checks.
  EXPECT_EQ(sandbox::emitDemoEvent(sandbox(), kPushBlueDoor, "BOOKING"), 0) << "not registered for bookings";
  EXPECT_EQ(bookingsOfBlueDoor(), before + 1);

  registerDevice({"PAYMENT", "BOOKING"});
  const auto answer = send("POST", "sandbox/merchants/" + kPushBlueDoor + "/demo-events", Json{{"channel", "BOOKING"}});
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ((*answer.object)["devices"], 1);
  const auto events = sandbox().pushStreams().events(kToken);
  // One event in all: the earlier call, made while the device was registered for PAYMENT alone,
  // left nothing in the stream.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].payload["g"]["channels"]["BOOKING"].is_number());
  EXPECT_EQ(bookingsOfBlueDoor(), before + 2);
  // The new request is one the merchant has to answer.
  sandbox().data().read([](const Json& data) {
    // New bookings go to the end of the list, so the last one is the one just requested.
    const auto& added = data["bookings"].back();
    EXPECT_EQ(added.value("status", ""), "requested");
    // The default is true so that a booking without the field fails too.
    EXPECT_EQ(added.value("merchantSeen", true), false);
    EXPECT_EQ(added.value("merchantId", ""), "10001");
    // Its customer has a name for the card, once however many requests the demo adds.
    std::size_t named = 0;
    for (const auto& user : data["bookingConsumers"]) {
      // The two defaults differ, so a customer and a booking that both lack an id are not taken
      // for a match.
      if (user.value("consumer_id", "") == added.value("userId", "?")) {
        ++named;
        EXPECT_FALSE(user.value("first_name", "").empty());
        EXPECT_FALSE(user.value("last_name", "").empty());
      }
    }
    EXPECT_EQ(named, 1u);
  });

  // Channel names are matched with their case, and a merchant that the data don't know is refused
  // with 400 as well.
  EXPECT_EQ(send("POST", "sandbox/merchants/" + kPushBlueDoor + "/demo-events", Json{{"channel", "booking"}}).status, 400);
  EXPECT_EQ(send("POST", "sandbox/merchants/unknown/demo-events", Json{{"channel", "PAYMENT"}}).status, 400);
}

}  // namespace
