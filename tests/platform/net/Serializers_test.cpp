/*
 * Checks how a request is put together and how an answer is read, without sending anything. Header
 * edits and percent-encoding come first, since the form writer's output relies on both. The two
 * request writers then turn a method, URL and optional JSON parameters into a request or a
 * failure, which the tests check with ok() before looking inside. Last, the response reader gets a
 * hand-made status and body, and yields an object, an error or neither.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/net/HeaderFields.h"
#include "platform/net/JSONResponseSerializer.h"
#include "platform/net/Errors.h"
#include "platform/net/PercentEncoding.h"
#include "platform/net/Request.h"
#include "platform/net/RequestSerializer.h"

namespace {

using foundation::Json;

TEST(HeaderFieldsTest, NamesIgnoreCaseAndAddAppendsWithComma) {
  net::Request request("https://127.0.0.1/x");
  request.setHeader("X-Request-Id", "A");
  request.addHeaderValue("x-request-id", "B");
  EXPECT_EQ(request.headerValue("X-REQUEST-ID"), "A,B");
  request.setHeader("x-request-id", "C");
  EXPECT_EQ(request.headerValue("X-Request-Id"), "C");
  // Still one field after three writes in two spellings: a set replaces the existing entry,
  // whatever the case of its name.
  EXPECT_EQ(request.headers().fields().size(), 1u);
  request.setHeader("X-Request-Id", std::nullopt);
  EXPECT_FALSE(request.headerValue("X-Request-Id"));
  // With no earlier value to append to, adding acts as a set and leaves no leading comma.
  request.addHeaderValue("Accept", "a");
  EXPECT_EQ(request.headerValue("accept"), "a");
}

TEST(PercentEncodingTest, LeavesOnlyUnreservedCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Encoding works byte by byte, so the two UTF-8 bytes of the accented letter give two escapes. A
  // percent sign is escaped like the rest: "%41" becomes "%2541", so text already encoded gets
  // encoded twice.
  const Case cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b&c=d/e?f#g", "a%20b%26c%3Dd%2Fe%3Ff%23g"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"%41+", "%2541%2B"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(net::percentEncodeUnreserved(c.in), c.out) << c.in;
}

TEST(RequestSerializerTest, FormWriterSortsKeysAndEncodesValues) {
  net::RequestSerializer writer;
  writer.setDefaultHeader("Authorization", "OAuth abc");
  const Json parameters = {{"password", "p&ss w=rd"}, {"merchant_id", "a@b.example"}, {"n", 5},
                           {"flag", true}, {"list", {"x", "y"}}, {"nested", {{"k", "v"}}}};
  auto request = writer.request("POST", "https://127.0.0.1/t", parameters);
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->headerValue("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request->headerValue("Authorization"), "OAuth abc");
  // Keys come out in sorted order, not as listed above. True is written as 1, a list repeats its
  // key with [] for each element, and a nested value has its key in brackets; the brackets are
  // themselves encoded as %5B and %5D.
  EXPECT_EQ(request->body(),
            "flag=1&list%5B%5D=x&list%5B%5D=y&merchant_id=a%40b.example&n=5&nested%5Bk%5D=v&"
            "password=p%26ss%20w%3Drd");
}

TEST(RequestSerializerTest, WithoutParametersThereIsNoBody) {
  net::RequestSerializer form;
  net::JSONRequestSerializer json;
  // The casts give both pointers one type, without which the braced list would not compile.
  for (const net::RequestSerializer* writer : {static_cast<const net::RequestSerializer*>(&form), static_cast<const net::RequestSerializer*>(&json)}) {
    auto request = writer->request("PUT", "https://127.0.0.1/t", std::nullopt);
    ASSERT_TRUE(request.ok());
    EXPECT_FALSE(request->body());
    EXPECT_FALSE(request->headerValue("Content-Type"));
  }
}

TEST(RequestSerializerTest, GetParametersGoIntoTheQuery) {
  net::RequestSerializer writer;
  auto request = writer.request("GET", "https://127.0.0.1/t?a=1", Json{{"b", "x y"}});
  ASSERT_TRUE(request.ok());
  // The URL already has a query, so the new pair joins it with & instead of a second question
  // mark.
  EXPECT_EQ(request->url(), "https://127.0.0.1/t?a=1&b=x%20y");
  EXPECT_FALSE(request->body());
}

// A form body is made of name=value pairs, and array elements have no names.
TEST(RequestSerializerTest, FormWriterRefusesWhatIsNotADictionary) {
  net::RequestSerializer writer;
  EXPECT_FALSE(writer.request("POST", "https://127.0.0.1/t", Json::array({1, 2})).ok());
}

TEST(RequestSerializerTest, JsonWriterWritesCompactJson) {
  net::JSONRequestSerializer writer;
  auto request = writer.request("POST", "https://127.0.0.1/t", Json{{"b", {1, 2}}, {"a", nullptr}});
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->headerValue("Content-Type"), "application/json");
  EXPECT_EQ(request->body(), R"({"a":null,"b":[1,2]})");
}

TEST(RequestSerializerTest, JsonWriterRefusesInvalidBodies) {
  net::JSONRequestSerializer writer;
  // The infinity sits in an object inside an array, so checking just the top level would miss it.
  const Json invalid[] = {
      Json("scalar"),
      Json{{"when", Json::binary({1, 2, 3})}},  // what a date object would be: not JSON
      Json{{"n", std::numeric_limits<double>::quiet_NaN()}},
      Json::array({Json{{"x", std::numeric_limits<double>::infinity()}}}),
  };
  for (const auto& body : invalid) EXPECT_FALSE(writer.request("POST", "https://127.0.0.1/t", body).ok());
}

TEST(JSONResponseSerializerTest, StatusOutsideSuccessIsAnErrorCarryingTheBody) {
  net::JSONResponseSerializer reader;
  struct Case {
    long status;
    std::string body;
    bool error;
    bool object;
  };
  // 199 and 300 sit just outside the success range. A blank body in that range gives neither
  // object nor error, while "{oops" fails to parse and is an error despite its 200. The 401 body
  // is valid JSON, yet no object comes back.
  const Case cases[] = {
      {200, R"({"a":1})", false, true}, {299, "[1]", false, true},  {204, "", false, false},
      {200, "  \n", false, false},      {199, "{}", true, false},    {300, "{}", true, false},
      {401, R"({"e":1})", true, false}, {409, "not json", true, false}, {200, "{oops", true, false},
  };
  for (const auto& c : cases) {
    net::Response response("https://127.0.0.1/t", c.status, {});
    auto decoded = reader.decode(response, c.body);
    EXPECT_EQ(decoded.error.has_value(), c.error) << c.status << " " << c.body;
    EXPECT_EQ(decoded.object.has_value(), c.object) << c.status << " " << c.body;
    if (decoded.error) {
      EXPECT_EQ(net::statusCode(*decoded.error), c.status);
      EXPECT_EQ(net::responseBody(*decoded.error), c.body);
      // Printing the error never throws, whatever the body's bytes.
      EXPECT_NO_THROW((void)decoded.error->userInfo().dump());
    }
  }
  net::Response response("https://127.0.0.1/t", 500, {});
  // These two bytes are never valid UTF-8, so the error must hold a body that cannot be written as
  // JSON text unchanged.
  auto decoded = reader.decode(response, std::string("\xff\xfe", 2));
  EXPECT_EQ(decoded.error->code(), net::kErrorBadServerResponse);
  EXPECT_EQ(decoded.error->localizedDescription(), "Request failed: internal server error (500)");
  EXPECT_NO_THROW((void)decoded.error->userInfo().dump());
}

}  // namespace
