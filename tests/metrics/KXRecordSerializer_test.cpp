#include <gtest/gtest.h>

#include "metrics/KXRecordSerializer.h"
#include "platform/services/Redaction.h"

using foundation::Json;

namespace {

// What the record files held before the serializer: the masked copy, serialised by the library.
std::string expected(const Json& record) {
  Json masked = record;
  services::Redaction::maskCredentialValues(masked);
  return foundation::compactJson(masked);
}

TEST(RecordSerializerTest, WritesTheLibrarysBytesWithCredentialsMasked) {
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
    serializer.appendReleasing(consumed, out);
    EXPECT_EQ(out, expected(c.record));
    EXPECT_TRUE(consumed.is_null());
  }
}

TEST(RecordSerializerTest, ScalarsAtTheTop) {
  KXRecordSerializer serializer;
  for (const Json& value : {Json("text"), Json(3), Json(nullptr), Json(1.5), Json::array({"password"})}) {
    std::string out;
    serializer.append(value, out);
    EXPECT_EQ(out, foundation::compactJson(value));
  }
}

}  // namespace
