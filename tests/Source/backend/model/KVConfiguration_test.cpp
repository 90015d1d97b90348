/*
 * Checks how the defaults file becomes one configuration plus its servers and countries, first
 * with the bundled resource and then with small hand-written maps. Entries are stored under their
 * map keys, and countries are linked to servers by identifier. Platform and deployment are not
 * stored fields in these maps but are read from the server's identifier. The last test sets a
 * server of its own as the configuration's override.
 */
#include "ModelTestSupport.h"

#include <filesystem>

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVCountry.h"
#include "Source/backend/model/KVServer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"

using foundation::Json;

namespace {

// What loading the defaults file does at launch: configuration, servers, countries, in order.
void persistDefaults(const Json& defaults) {
  // A section missing from the file is passed on as a null Json.
  KVConfiguration::persistConfigurationWithDictionary(defaults.value("appSettings", Json()));
  // Servers must be stored before countries: a country names its server by identifier, and a name
  // that matches no stored server leaves the link null.
  KVServer::persistServersWithDictionary(defaults.value("ServerMap", Json()));
  KVCountry::persistCountriesWithDictionary(defaults.value("CountryMap", Json()));
}

// Uses EXPECT rather than ASSERT because a fatal assertion needs a function returning void. On
// failure it records the error and returns an empty object, so callers must check the content
// before indexing it.
Json loadResourceDefaults() {
  auto path = foundation::Bundle::main().pathForResource("UserDefaults", "plist");
  EXPECT_TRUE(path);
  if (!path) return Json::object();
  auto defaults = foundation::PropertyList::load(*path);
  EXPECT_TRUE(defaults.ok());
  return defaults.ok() ? *defaults : Json::object();
}

}  // namespace

using DefaultsFileTest = ModelTest;

TEST_F(DefaultsFileTest, TheResourceFillsOneConfigurationItsServersAndCountries) {
  const Json defaults = loadResourceDefaults();
  // Without the resource there is nothing to compare with (and no key to index).
  ASSERT_TRUE(defaults.contains("ServerMap") && defaults.contains("CountryMap") && defaults.contains("CurrencyMap"));
  persistDefaults(defaults);
  // Fatal, because the lines below call front() on this result.
  ASSERT_EQ(KVConfiguration::findAll().size(), 1u);
  EXPECT_TRUE(KVConfiguration::findAll().front()->client_id().has_value());
  EXPECT_EQ(KVConfiguration::findAll().front()->remoteURL(), std::nullopt);
  EXPECT_EQ(KVServer::findAll().size(), defaults["ServerMap"].size());
  EXPECT_EQ(KVCountry::findAll().size(), defaults["CountryMap"].size());
  EXPECT_TRUE(defaults["CurrencyMap"].contains("USD"));
  // persistDefaults never saves explicitly, so a context without changes shows that the persist
  // calls saved their own work.
  EXPECT_FALSE(KVManagedObject::currentContext()->hasChanges());

  // Both platforms and three deployments each, all with placeholder hosts ending in "/".
  std::set<std::pair<int, int>> kinds;
  for (const auto& server : KVServer::findAll()) {
    kinds.insert({server->apiType(), server->deploymentType()});
    const std::string url = server->url().value_or("");
    EXPECT_EQ(url.back(), '/') << url;
    EXPECT_NE(url.find(".invalid/"), std::string::npos) << url;
  }
  EXPECT_EQ(kinds.size(), 6u);
  // Every country has a server, a title, a support address and an API code.
  for (const auto& country : KVCountry::findAll()) {
    EXPECT_TRUE(country->server()) << *country->identifier();
    EXPECT_TRUE(country->title()) << *country->identifier();
    EXPECT_TRUE(country->supportEmail()) << *country->identifier();
    EXPECT_TRUE(country->apiCountryCode()) << *country->identifier();
  }
  EXPECT_EQ(KVCountry::fetchWithIdentifier("US")->server()->apiType(), 1);
  EXPECT_EQ(KVCountry::fetchWithIdentifier("DE")->server()->apiType(), 0);
  EXPECT_EQ(KVCountry::fetchWithIdentifier("US")->localizedCountryName(), "United States");
  EXPECT_EQ(KVCountry::fetchWithIdentifier("IL")->apiCountryCode(), "IL");
}

// The platform is 0 only when the identifier starts with "EUROPE", so "XEUROPE_TEST" gives 1. The
// deployment comes from the ending: "UAT" gives 2, "TEST" and "STAGING" give 1, anything else 0.
// "UAT_US" therefore gives 0, and "EUROPESTAGING" shows that no underscore is needed. Both checks
// are case-sensitive, so "europe_uat" gives 1 and 0.
TEST_F(DefaultsFileTest, ServerIdentifiersTellPlatformAndDeployment) {
  struct Case { const char* identifier; int apiType; int deployment; };
  const Case cases[] = {
      {"EUROPE_UAT", 0, 2},  {"US_TEST", 1, 1},    {"EUROPE", 0, 0},     {"europe_uat", 1, 0},
      {"US_STAGING", 1, 1},  {"EUROPESTAGING", 0, 1}, {"US", 1, 0},      {"UAT_US", 1, 0},
      {"XEUROPE_TEST", 1, 1}, {"EUROPE_Test", 0, 0},
  };
  for (const auto& c : cases) {
    // Persisted with false; the fetch on the next line still has to find the server.
    KVServer::persistServerWithIdentifier(c.identifier, Json{{"url", "https://h.example.invalid/"}}, false);
    auto server = KVServer::fetchWithIdentifier(c.identifier);
    ASSERT_TRUE(server) << c.identifier;
    EXPECT_EQ(server->apiType(), c.apiType) << c.identifier;
    EXPECT_EQ(server->deploymentType(), c.deployment) << c.identifier;
  }
  // Without an identifier neither rule matches, which leaves platform 1 and deployment 0.
  auto anonymous = KVServer::createEntity();
  EXPECT_EQ(anonymous->apiType(), 1);
  EXPECT_EQ(anonymous->deploymentType(), 0);
}

TEST_F(DefaultsFileTest, CountryEntriesAreCleanedAndLinked) {
  // XX has empty values, YY has wrong types and an unknown server, and ZZ has almost nothing, so
  // each entry exercises a different cleaning rule.
  persistDefaults(Json::parse(R"({
    "appSettings": {"client_id": 12345},
    "ServerMap": {"US": {"url": "https://us.example.invalid/"}, "EUROPE": {"url": ""}},
    "CountryMap": {
      "XX": {"title": "xx", "server": "US", "support_email": "", "disabled_features": []},
      "YY": {"title": 7, "server": "NOPE", "apiCountryCode": "Y1", "disabled_features": "booking",
             "faq_lang": "fr", "default_lang": "de"},
      "ZZ": {"title": "zz"}
    }
  })"));
  // Numbers are turned into text here, as with the title 7 of YY below, whereas the general
  // persist from a dictionary rejects a number for a text attribute.
  EXPECT_EQ(KVConfiguration::findAll().front()->client_id(), "12345");
  EXPECT_EQ(KVServer::fetchWithIdentifier("EUROPE")->url(), std::nullopt);

  auto xx = KVCountry::fetchWithIdentifier("XX");
  // XX gives no apiCountryCode, so its identifier stands in; YY gives "Y1" and keeps it.
  EXPECT_EQ(xx->apiCountryCode(), "XX");
  EXPECT_EQ(xx->supportEmail(), std::nullopt);
  // An empty array is kept as a value, unlike an empty string, while the plain string given for YY
  // is dropped because it is no array.
  EXPECT_EQ(xx->disabledFeatures(), store::Value(store::Array{}));
  EXPECT_EQ(xx->server(), KVServer::fetchWithIdentifier("US"));
  // Linking from the country also fills the server's side of the relationship.
  EXPECT_EQ(KVServer::fetchWithIdentifier("US")->countries().size(), 1u);

  auto yy = KVCountry::fetchWithIdentifier("YY");
  EXPECT_EQ(yy->title(), "7");
  EXPECT_EQ(yy->apiCountryCode(), "Y1");
  EXPECT_EQ(yy->disabledFeatures(), std::nullopt);
  EXPECT_EQ(yy->server(), nullptr);
  EXPECT_EQ(yy->faqLanguage(), "fr");
  EXPECT_EQ(yy->defaultLanguage(), "de");
  EXPECT_EQ(KVCountry::fetchWithIdentifier("ZZ")->server(), nullptr);

  // Reading the file again updates servers and countries in place.
  KVServer::persistServersWithDictionary(Json{{"US", {{"url", "https://other.example.invalid/"}}}});
  // The second map names only US, yet EUROPE remains: servers absent from a map are not deleted.
  EXPECT_EQ(KVServer::findAll().size(), 2u);
  EXPECT_EQ(KVServer::fetchWithIdentifier("US")->url(), "https://other.example.invalid/");
  // A map that is no dictionary persists nothing.
  KVCountry::persistCountriesWithDictionary(Json::array({1, 2}));
  // The count still covers XX, YY and ZZ from the first map.
  EXPECT_EQ(KVCountry::findAll().size(), 3u);
}

TEST_F(DefaultsFileTest, AServerOverrideCanPointAtALocalServer) {
  persistDefaults(loadResourceDefaults());
  ASSERT_FALSE(KVConfiguration::findAll().empty());
  auto configuration = KVConfiguration::findAll().front();
  // The identifier must start with "EUROPE" for the override to have platform 0; the address plays
  // no part in that.
  KVServer::persistServerWithIdentifier("EUROPE_SANDBOX", Json{{"url", "https://127.0.0.1:8443/"}}, true);
  configuration->setOverrideServer(KVServer::fetchWithIdentifier("EUROPE_SANDBOX"));
  ASSERT_TRUE(configuration->overrideServer());
  EXPECT_EQ(configuration->overrideServer()->apiType(), 0);
  // Setting the override also sets the inverse, so the server leads back to its configuration.
  EXPECT_EQ(configuration->overrideServer()->appSettings(), configuration);
}
