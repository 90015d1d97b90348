/*
 * Holds the record serializer to a simple reference: mask the credentials in a copy of the record,
 * let the library serialise it, and expect the same bytes. Records reach the serializer as a Json
 * tree or as a KXNetworkRecord written straight from its fields; the latter is compared with the
 * masked form of its own json(). Each test sends a whole series of records through one serializer,
 * so anything it keeps from an earlier record and wrongly reuses shows as a difference in a later
 * one.
 */
#include <gtest/gtest.h>

#include "metrics/KXRecordSerializer.h"
#include "platform/services/Redaction.h"

using foundation::Json;

namespace {

// What the record files held before the serializer: the masked copy, serialised by the library.
std::string expected(const Json& record) {
  // Masking changes its argument in place, so it works on a copy; the callers serialise the same
  // record again afterwards.
  Json masked = record;
  services::Redaction::maskCredentialValues(masked);
  return foundation::compactJson(masked);
}

TEST(RecordSerializerTest, WritesTheLibrarysBytesWithCredentialsMasked) {
  // The expected text is computed, not written out, so the table proves agreement with the masking
  // rules rather than the rules themselves. The integers include both ends of the range:
  // 18446744073709551615 would come out as -1 if it passed through a signed 64-bit type. The
  // literal "a\xff\xfe" "b\xc3" is split because a hex escape takes every hex digit after it, and
  // the b would otherwise join \xfe.
  const struct {
    const char* what;
    Json record;
  } cases[] = {
      {"empty object", Json::object()},
      {"empty array and object inside", Json{{"a", Json::array()}, {"b", Json::object()}}},
      {"scalars", Json{{"t", true}, {"f", false}, {"n", nullptr}, {"i", -42}, {"u", 18446744073709551615ULL},
                       {"zero", 0}, {"min", INT64_MIN}}},
      {"floats", Json{{"d", 0.1}, {"whole", 2.0}, {"big", 1e300}, {"small", -3.5e-7}}},
      {"escapes", Json{{"q", "say \"hi\" \\ back"}, {"c", std::string("tab\tnl\ncr\rbs\bff\f\x01\x1f\x7f")}}},
      {"key escapes", Json{{"we\"ird\n", 1}, {std::string("k\x02"), 2}}},
      {"other scripts", Json{{"name", "Zoë Ünal 東京 🙂"}, {"ключ", "значение"}}},
      {"bytes that are not UTF-8", Json{{"bad", std::string("a\xff\xfe" "b\xc3")}, {std::string("k\xe2\x82"), 1}}},
      {"credentials at every depth",
       Json{{"password", "hunter2"},
            {"user", {{"access_token", "abc.def"}, {"Authorization", "Bearer x"}, {"name", "Ada"}}},
            {"list", Json::array({Json{{"client_secret", "s"}}, Json{{"api-key", 7}}, "plain"})}}},
      {"a credential key hides a whole sub-tree", Json{{"secret", {{"deep", "value"}, {"n", 1}}}}},
      {"token keys: prose stays, anything else goes",
       Json{{"token", "With TOKEN"}, {"deviceToken", "a1b2c3"}, {"pushToken", 12}, {"idToken", "with blank"},
            {"tokenCount", "x"}}},
      {"arrays of arrays", Json::array({Json::array({1, 2}), Json::array(), Json{{"refresh_token", "r"}}})},
      {"a record as the facade makes it",
       Json::parse(R"json({"event":{"id":"e1","type":"click","widgets":[{"name":"code_searched","position":0,
         "type":"button","typePosition":0},{"name":"voucher_list"}]},"event_client_timestamp":"2026-12-12T20:00:00.000Z",
         "event_id":"e1","event_name":"spoorix","page":{"id":"p1","type":"voucher_search"},
         "session":{"id":"s1","referral":{"source":"direct"}},"type":"event",
         "user":{"appStartCount":3,"browser":"com.kolvane.merchant","loggedIn":true,"userAgent":"app/1 (iOS 6; x86_64)"}})json")},
  };
  KXRecordSerializer serializer;
  std::string out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    out.clear();
    serializer.append(c.record, out);
    EXPECT_EQ(out, expected(c.record));
    // The same again (known keys) and appended after what the buffer holds.
    serializer.append(c.record, out);
    EXPECT_EQ(out, expected(c.record) + expected(c.record));
    // Releasing the record on the way writes the same bytes and leaves nothing behind.
    Json consumed = c.record;
    out.clear();
    // This call empties its argument, hence the mutable copy of the const case. The record must
    // end as null even when it began as an empty object.
    serializer.appendReleasing(consumed, out);
    EXPECT_EQ(out, expected(c.record));
    EXPECT_TRUE(consumed.is_null());
  }
}

TEST(RecordSerializerTest, ScalarsAtTheTop) {
  KXRecordSerializer serializer;
  // The reference here is the library's plain output, without masking: no value has a key above
  // it, and "password" inside the array is an element, not a key, so it must come out unchanged.
  for (const Json& value : {Json("text"), Json(3), Json(nullptr), Json(1.5), Json::array({"password"})}) {
    std::string out;
    serializer.append(value, out);
    EXPECT_EQ(out, foundation::compactJson(value));
  }
}

}  // namespace

namespace {

std::shared_ptr<const Json> shared(Json value) { return std::make_shared<const Json>(std::move(value)); }

// Fills a record except for session, page, user and errorMessage, which the cases add as they need
// them. The time has 42 milliseconds, so a lost leading zero in the fraction would show.
KXNetworkRecord networkRecord(std::string url) {
  KXNetworkRecord record;
  record.url = std::move(url);
  record.method = "GET";
  record.eventName = "network-mobile";
  record.eventID = "0b9d3f4e-5c1a-4a8e-9f2d-6c7b8a9e0f11";
  record.sentAt = foundation::Date::fromTimeIntervalSince1970(1488359107.042);
  record.requestID = "BF43A508-415B-4979-A253-8AD460262DD7";
  record.durationMs = 12;
  record.statusCode = 200;
  record.responseLength = 21;
  return record;
}

// The network record written from its fields is the object's record, byte for byte, whichever
// members it has and whatever its texts hold; again from what the serializer keeps between records.
TEST(RecordSerializerTest, NetworkRecordsWrittenFromTheirFieldsAreTheirObjectsBytes) {
  // These objects are made once and shared by several cases in every round, so the serializer
  // meets the same address again, next to different members and different URLs.
  const auto session = shared(Json::parse(R"({"id":"s-1","referral":{"source":"direct"}})"));
  const auto page = shared(Json::parse(R"({"id":"p-1","type":"dashboard"})"));
  const auto user = shared(Json::parse(R"json({"appStartCount":3,"browser":"com.kolvane.merchant","loggedIn":true,
    "userAgent":"ios-mobile-merchant/3.4.1-210 (iOS 99.0; x86_64 )","name":"Zoë"})json"));
  const auto userWithSecrets = shared(Json{{"access_token", "abc"}, {"profile", {{"password", "x"}, {"n", 1}}}});

  std::vector<std::pair<const char*, KXNetworkRecord>> cases;
  // Every case starts from a fresh base record and changes only what it names, so the cases don't
  // depend on each other's order.
  auto add = [&](const char* what, auto change) {
    KXNetworkRecord record = networkRecord("https://api.example.test/v2/merchants/m-1/deals");
    change(record);
    cases.emplace_back(what, std::move(record));
  };
  // Optional members that are reset must be left out exactly as json() leaves them out, including
  // the commas around them.
  add("only what every record has", [](KXNetworkRecord& r) {
    r.eventID.reset();
    r.statusCode.reset();
    r.responseLength.reset();
  });
  add("session, page and user", [&](KXNetworkRecord& r) {
    r.session = session;
    r.page = page;
    r.user = user;
  });
  add("credentials inside the shared objects", [&](KXNetworkRecord& r) {
    r.session = session;
    r.user = userWithSecrets;
  });
  add("explicit port and personal query values", [](KXNetworkRecord& r) {
    r.url = "https://api.example.test:8443/v2/vouchers?client_id=c&redemption_code=AB12&note=a@b.example#top";
  });
  add("a URL that does not parse", [](KXNetworkRecord& r) { r.url = ""; });
  add("a URL without a scheme", [](KXNetworkRecord& r) { r.url = "/v2/relative?email=x%40y.example"; });
  add("texts to escape and other scripts", [](KXNetworkRecord& r) {
    r.url = "https://h.example/caf\xc3\xa9/\"quoted\"?q=\xe6\x9d\xb1";
    r.method = "P\tOST";
    r.eventName = "DEBUG-network-mobile";
    r.requestID = std::string("id\x01\n");
  });
  add("bytes that are not UTF-8", [](KXNetworkRecord& r) { r.eventID = std::string("e\xff\xfe"); });
  add("an error with credentials and a URL in it", [](KXNetworkRecord& r) {
    r.statusCode = 0;
    r.responseLength = 0;
    r.errorMessage = "Authorization: Bearer abc.def failed for https://h.example/x?email=jane@example.com \"now\"";
  });
  // INT32_MIN has no positive counterpart in 32 bits, so number writing that simply negates the
  // value would overflow; INT64_MAX needs all 19 digits.
  add("extreme numbers", [](KXNetworkRecord& r) {
    r.durationMs = INT32_MIN;
    r.statusCode = -1;
    r.responseLength = INT64_MAX;
  });

  KXRecordSerializer serializer;
  // The first round meets most texts for the first time, the later ones meet them again. The order
  // also wraps round: in round 1 the record with the fewest members follows the one with extreme
  // numbers, so leftovers from that one would show.
  for (int round = 0; round < 3; ++round) {
    for (const auto& [what, record] : cases) {
      SCOPED_TRACE(std::string(what) + ", round " + std::to_string(round));
      // Text already in the buffer must survive, since the serializer appends and never clears.
      std::string out = "before";
      serializer.appendNetworkRecord(record, out);
      EXPECT_EQ(out, "before" + expected(record.json()));
    }
  }
}

// What the serializer keeps between records follows what changes: more URLs than it keeps, and a
// new shared object (even one made where an earlier one was) give their own bytes.
TEST(RecordSerializerTest, NetworkRecordsFollowNewURLsAndNewSharedObjects) {
  KXRecordSerializer serializer;
  for (int n = 0; n < 40; ++n) {
    // 13 and 7 share no factor, so all 40 URLs differ while hosts and paths recur in new pairs: n
    // = 0 gives h0 with p/0, n = 13 gives h0 with p/6. A match on the host alone would give the
    // wrong path.
    KXNetworkRecord record = networkRecord("https://h" + std::to_string(n % 13) + ".example/p/" + std::to_string(n % 7));
    // The record goes out of scope at the end of each pass, so the next user object may get the
    // address just freed. Recognising it by a bare address would then write the number of the pass
    // before.
    record.user = shared(Json{{"n", n}});
    std::string out;
    serializer.appendNetworkRecord(record, out);
    ASSERT_EQ(out, expected(record.json())) << n;
  }
}

}  // namespace
