/*
 * Checks how request paths are put together: components are joined by slashes and percent-encoded,
 * and query parameters are kept by key and printed in key order. A maker can also become refused,
 * when a component it needs is missing or empty; path() still returns text then, so callers have
 * to ask isRefused(). The string rules are tried on NLPathMaker alone, while the other tests go
 * through a client or KVPathMaker, which add the client and device identifiers and the country
 * segment. Nothing is sent.
 */
#include <gtest/gtest.h>

#include "Source/backend/KVAPIClient.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/KVPathMaker.h"

namespace {

using foundation::Json;

TEST(PathMakerTest, WorkedExamplePrintsSortedKeysRepeatedArrayKeysAndSkipsNil) {
  auto client = KVAuthAPIClient::APIClientForPlatform(0);
  KVAPIClientFields fields;
  fields.clientId = "cid";
  fields.deviceId = "dev";
  // Set before the maker is created, since client_id and device_id in the printed query come from
  // these fields.
  client->setFields(fields);
  auto maker = client->createKVAPIPath()("v2/merchants/");
  maker->appendPathComponent("shop-7")
      .appendPathComponent(std::nullopt)
      .appendPathComponent("places")
      .addQueryParam("page", 2)
      .addQueryParam("tags", Json::array({"a", "b"}))
      .addQueryParamConditional("sort", "name", false);
  // The base's own trailing slash does not double the separator. The nil component and the
  // parameter whose condition is false leave no trace, and the array prints its key once per
  // element.
  EXPECT_EQ(maker->path(), "v2/merchants/shop-7/places?client_id=cid&device_id=dev&page=2&tags=a&tags=b");
  EXPECT_FALSE(maker->isRefused());
  // Printing twice prints the same.
  EXPECT_EQ(maker->path(), maker->path());
}

TEST(PathMakerTest, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void(NLPathMaker&)> fill;
    std::string base;
    std::string expected;
  };
  // Blanks are trimmed before the slash is dropped: "\t v2/ \t" becomes "v2/" and then "v2". Only
  // one slash goes, so "v2//" becomes "v2/", and adding "x" gives "v2//x".
  const Case cases[] = {
      {"trailing blank trimmed", [](NLPathMaker&) {}, "v2 ", "v2"},
      {"tabs and one slash dropped", [](NLPathMaker&) {}, "\t v2/ \t", "v2"},
      {"only one trailing slash dropped", [](NLPathMaker& m) { m.appendPathComponent("x"); }, "v2//", "v2//x"},
      {"nil value and nil key skipped",
       [](NLPathMaker& m) {
         // An empty optional, a nil key and a JSON null are each skipped, and with no parameter
         // left the "?" is not printed either.
         m.addQueryParam("a", std::optional<std::string>());
         m.addQueryParam(std::nullopt, Json("v"));
         m.addQueryParam("b", Json());
       },
       "p", "p"},
      {"second value replaces the first",
       [](NLPathMaker& m) {
         m.addQueryParam("k", "1");
         // Repeating a key needs an array; a second call with the same key overwrites the first.
         m.addQueryParam("k", "2");
       },
       "p", "p?k=2"},
      {"numbers and booleans",
       [](NLPathMaker& m) {
         // Zero is a value and is printed, unlike nil, and true prints as 1, just like the number.
         m.addQueryParam("z", 0);
         m.addQueryParam("o", 1);
         m.addQueryParam("t", true);
         m.addQueryParam("f", 12.5);
       },
       "p", "p?f=12.5&o=1&t=1&z=0"},
      {"key order is byte order",
       [](NLPathMaker& m) {
         // Added out of order so that sorting is what is tested. By byte value digits come first,
         // then capitals, the underscore and small letters; "page" precedes "per_page" because "a"
         // is below "e".
         m.addQueryParam("per_page", 25);
         m.addQueryParam("page", 1);
         m.addQueryParam("device_id", "d");
         m.addQueryParam("client_id", "c");
         m.addQueryParam("Z", "u");
         m.addQueryParam("_", "s");
         m.addQueryParam("9", "n");
       },
       "p", "p?9=n&Z=u&_=s&client_id=c&device_id=d&page=1&per_page=25"},
      {"values are encoded",
       [](NLPathMaker& m) { m.addQueryParam("query", "M\xC3\xBCller & Sons=1?#/"); },
       "p", "p?query=M%C3%BCller%20%26%20Sons%3D1%3F%23%2F"},
      {"keys are encoded", [](NLPathMaker& m) { m.addQueryParam("a b&c", "v"); }, "p", "p?a%20b%26c=v"},
      {"components are encoded, slash included",
       [](NLPathMaker& m) {
         // An encoded slash keeps a value inside its own segment, so "../admin" cannot climb to
         // another path. Input is never taken as already encoded: the "%" of "%2F" becomes "%25".
         // A constant with real slashes goes through appendPathSegments instead.
         m.appendPathComponent("../admin");
         m.appendPathComponent("a b?c#d%2F");
       },
       "v2/vouchers", "v2/vouchers/..%2Fadmin/a%20b%3Fc%23d%252F"},
      {"unreserved characters stay", [](NLPathMaker& m) { m.appendPathComponent("A-z_0.9~"); }, "v", "v/A-z_0.9~"},
      {"segments of a constant",
       [](NLPathMaker& m) { m.appendPathSegments("mobile/devices"); },
       "v2/merchants/u", "v2/merchants/u/mobile/devices"},
      {"nested arrays expand under the key",
       [](NLPathMaker& m) { m.addQueryParam("s", Json::array({"x", Json::array({1, 2}), Json::object()})); },
       "p", "p?s=x&s=1&s=2"},
  };
  for (const auto& c : cases) {
    NLPathMaker maker(c.base);
    c.fill(maker);
    EXPECT_EQ(maker.path(), c.expected) << c.name;
    // Skipping nil values or encoding odd characters is not a refusal.
    EXPECT_FALSE(maker.isRefused()) << c.name;
  }
}

TEST(PathMakerTest, MissingOrEmptyNeededComponentRefuses) {
  struct Case {
    std::optional<std::string> value;
    bool required;
    bool refused;
  };
  // An empty string refuses even where the component is optional, while nil refuses only where it
  // is required.
  const Case cases[] = {
      {std::nullopt, true, true}, {"", true, true}, {"", false, true},
      {std::nullopt, false, false}, {"u-1", true, false},
  };
  for (const auto& c : cases) {
    NLPathMaker maker("v2/merchants");
    if (c.required) {
      maker.appendRequiredPathComponent(c.value, "merchant UUID");
    } else {
      maker.appendPathComponent(c.value);
    }
    // A good component added afterwards must not clear the refusal.
    maker.appendPathComponent("features");
    EXPECT_EQ(maker.isRefused(), c.refused) << c.value.value_or("<nil>") << " " << c.required;
  }
  NLPathMaker maker("v2/merchants");
  maker.appendRequiredPathComponent(std::nullopt, "merchant UUID");
  // The text is "missing " followed by the name passed in, so that name should make sense to
  // whoever reads it.
  EXPECT_EQ(maker.refusal(), "missing merchant UUID");
}

TEST(PathMakerTest, CountrySegmentOnlyOnEMEAAndRequiredThere) {
  struct Case {
    int platform;
    std::optional<std::string> countryCode;
    std::string expected;
    bool refused;
  };
  // In the last case the path reads just like the platform 0 one, so the refusal flag alone shows
  // that the country is missing.
  const Case cases[] = {
      {0, "US", "v2/merchants/u", false},
      {1, "DE", "v2/DE/merchants/u", false},
      {1, std::nullopt, "v2/merchants/u", true},
  };
  for (const auto& c : cases) {
    auto client = KVAuthAPIClient::APIClientForPlatform(c.platform);
    KVAPIClientFields fields;
    // The platform is given twice, to choose the client's class and again in its fields, as
    // setFields takes the whole set.
    fields.platform = c.platform;
    fields.countryCode = c.countryCode;
    client->setFields(fields);
    EXPECT_EQ(client->countryCodePathPart(), c.platform == 0 ? std::nullopt : c.countryCode);
    auto maker = client->createKVAPIPath()("v2");
    // Must come straight after the base, because the country is the segment that follows "v2"; on
    // platform 0 the call adds nothing and still returns the maker for chaining.
    client->appendCountryCodePathPart(*maker).appendPathComponent("merchants").appendPathComponent("u");
    EXPECT_EQ(maker->path(), c.expected);
    EXPECT_EQ(maker->isRefused(), c.refused);
  }
}

TEST(PathMakerTest, KVPathMakerCarriesClientAndDeviceIdentifiers) {
  // Identifiers are encoded like any other value, and one that is nil leaves its parameter out.
  EXPECT_EQ(KVPathMaker::pathMakerWithBasePath("v2/x", "c 1", std::nullopt)->path(), "v2/x?client_id=c%201");
  EXPECT_EQ(KVPathMaker::pathMakerWithBasePath("v2/x", std::nullopt, "D")->path(), "v2/x?device_id=D");
  EXPECT_EQ(KVPathMaker::pathMakerWithBasePath("v2/x")->path(), "v2/x");
}

}  // namespace
