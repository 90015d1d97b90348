/*
 * Checks the place, push and message clients against the sandbox server: which client a platform
 * number selects, what each request contains, and what an answer changes in the stored entities or
 * in the server's own data. The fixture helpers each make one call and wait for its outcome. The
 * clients act for the merchant of the current login, so logging in comes first and a second login
 * switches the business. The stored language is shared state as well: it is read for push
 * registrations and message lists, so the fixture sets it before each test and removes it
 * afterwards.
 */
#include <gtest/gtest.h>

#include "Source/backend/KVEMEAMessageAPIClient.h"
#include "Source/backend/KVEMEAPlaceAPIClient.h"
#include "Source/backend/KVEMEAPushAPIClient.h"
#include "Source/backend/KVMessageAPIClient.h"
#include "Source/backend/KVPlaceAPIClient.h"
#include "Source/backend/KVPushAPIClient.h"
#include "Source/backend/KVUSMessageAPIClient.h"
#include "Source/backend/KVUSPlaceAPIClient.h"
#include "Source/backend/KVUSPushAPIClient.h"
#include "Source/backend/model/KVMessage.h"
#include "Source/backend/model/KVPlace.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSBundleRedemption.h"
#include "tests/Source/backend/clients_accounts_vouchers/AccountsVouchersFixture.h"

namespace {

using foundation::DomainError;
using foundation::Json;

using Places = std::optional<std::vector<std::shared_ptr<KVPlace>>>;
using PlacesOutcome = Completion<Places, std::optional<DomainError>>;
using PushOutcome = Completion<bool, std::optional<DomainError>>;
using Messages = std::optional<std::vector<std::shared_ptr<KVMessage>>>;
using MessagesOutcome = Completion<Messages, std::optional<DomainError>>;
using AckOutcome = Completion<std::optional<DomainError>>;

// A device that registered before, in the demo data.
constexpr const char* kOtherDevice = "0B7C5E2A-6F1D-4C3B-9A8E-2D4F6A8C0E11";

// Fixes the language and offers one waiting helper for each client call, plus two helpers that
// reduce entities to their identifiers for short comparisons.
class PlacePushMessageTest : public AccountsVouchersTest {
 protected:
  void SetUp() override {
    AccountsVouchersTest::SetUp();
    // A known language makes the "locale" in messages and registrations predictable. Tests that
    // need another one, or none, overwrite it after this.
    KVBasicStore::setNilString("en", KVLocalizationManager::kLanguageKey);
  }
  void TearDown() override {
    // Storing nullopt removes the language, so it does not leak into the next test. This runs
    // before the base class takes down its part.
    KVBasicStore::setNilString(std::optional<std::string>(), KVLocalizationManager::kLanguageKey);
    AccountsVouchersTest::TearDown();
  }

  PlacesOutcome places(const std::shared_ptr<KVMerchant>& merchant) {
    PlacesOutcome outcome;
    // The call's result is checked with EXPECT and not ASSERT, because a fatal gtest assertion
    // cannot be used in a function that returns a value.
    EXPECT_TRUE(KVAPI::placeClient()->getPlacesByMerchant(merchant, outcome.callback()));
    wait(outcome);
    return outcome;
  }
  // An empty list of channels is the way to unregister; there is no separate call for it.
  PushOutcome registerChannels(const std::vector<std::string>& channels, const std::string& token) {
    PushOutcome outcome;
    KVAPI::pushClient()->registerPushForChannels(channels, token, outcome.callback());
    wait(outcome);
    return outcome;
  }
  // Pages count from 1, so the defaults ask for the first ten messages.
  MessagesOutcome messages(std::int32_t page = 1, std::int32_t pageSize = 10) {
    MessagesOutcome outcome;
    KVAPI::messageClient()->getMessagesPage(page, pageSize, outcome.callback());
    wait(outcome);
    return outcome;
  }
  // This outcome has a single slot, the error. An empty get<0>() therefore means success, the
  // reverse of the other helpers, where get<0>() is the value.
  AckOutcome acknowledge(const std::shared_ptr<KVMessage>& message) {
    AckOutcome outcome;
    KVAPI::messageClient()->ackMessages(message, outcome.callback());
    wait(outcome);
    return outcome;
  }
  // No list and an empty list both give no identifiers, so a test that has to tell them apart
  // looks at the optional itself. A message without an identifier shows up as "?" and is not
  // dropped.
  static std::vector<std::string> identifiers(const Messages& list) {
    std::vector<std::string> ids;
    for (const auto& message : list.value_or(std::vector<std::shared_ptr<KVMessage>>{})) {
      ids.push_back(message->identifier().value_or("?"));
    }
    return ids;
  }
  // Returns a set because the order of a merchant's places is not part of what is compared; the
  // order of the answer is checked on the returned list.
  static std::set<std::string> placeIds(const std::shared_ptr<KVMerchant>& merchant) {
    std::set<std::string> ids;
    for (const auto& place : merchant->locations()) ids.insert(place->identifier().value_or("?"));
    return ids;
  }
};

TEST_F(PlacePushMessageTest, FamiliesPickTheClientOfThePlatform) {
  // A true cast proves that a client exists and that it has the right type. 0 is US and 1 is EMEA
  // in all three families, and the unknown number 7 gives none.
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSPlaceAPIClient>(KVPlaceAPIClient::APIClientForPlatform(0)));
  EXPECT_TRUE(std::dynamic_pointer_cast<KVEMEAPlaceAPIClient>(KVPlaceAPIClient::APIClientForPlatform(1)));
  EXPECT_FALSE(KVPlaceAPIClient::APIClientForPlatform(7));
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSPushAPIClient>(KVPushAPIClient::APIClientForPlatform(0)));
  EXPECT_TRUE(std::dynamic_pointer_cast<KVEMEAPushAPIClient>(KVPushAPIClient::APIClientForPlatform(1)));
  EXPECT_FALSE(KVPushAPIClient::APIClientForPlatform(7));
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSMessageAPIClient>(KVMessageAPIClient::APIClientForPlatform(0)));
  EXPECT_TRUE(std::dynamic_pointer_cast<KVEMEAMessageAPIClient>(KVMessageAPIClient::APIClientForPlatform(1)));
  EXPECT_FALSE(KVMessageAPIClient::APIClientForPlatform(7));
}

// MARK: Places

TEST_F(PlacePushMessageTest, PlacesAreStoredInAnswerOrderAndBecomeTheMerchantsPlaces) {
  logInOwner();
  auto merchant = KVMerchant::fetchWithIdentifier("10001");
  // This place is missing from the answer, so it has to disappear from the merchant when the new
  // places are set.
  auto old = KVPlace::createEntity();
  old->setIdentifier("closed-shop");
  merchant->setLocations({old});

  // Whichever merchant is passed, the client's own is asked for.
  auto unrelated = KVMerchant::createEntity();
  // The unrelated merchant has no uuid, yet the call succeeds, because the path is built from the
  // merchant of the login.
  const auto outcome = places(unrelated);
  ASSERT_FALSE(outcome.get<1>());
  ASSERT_TRUE(outcome.get<0>());
  const auto& list = *outcome.get<0>();
  EXPECT_EQ(queryOf(onlyRequest("GET", std::string("v2/merchants/") + kBlueDoorUuid + "/places")), withIds({}));

  ASSERT_EQ(list.size(), 3u);
  // The list keeps the order of the answer, so the checks below can rely on the index.
  EXPECT_EQ(list[0]->identifier(), "bd-place-1");
  EXPECT_EQ(list[0]->name(), "Blue Door Bakery, Main Street");
  EXPECT_EQ(list[0]->street(), "118 Main Street");
  EXPECT_EQ(list[0]->locality(), "Portland");
  EXPECT_EQ(list[0]->region(), "OR");
  EXPECT_EQ(list[0]->postcode(), "97204");
  EXPECT_EQ(list[0]->country(), "US");
  EXPECT_EQ(list[0]->neighborhood(), "Downtown");
  // A numeric identifier is kept as its text; an empty street is no street.
  EXPECT_EQ(list[1]->identifier(), "55012");
  EXPECT_FALSE(list[1]->street());
  EXPECT_EQ(list[1]->postcode(), "97209");
  // No location at all: identifier and name only.
  EXPECT_EQ(list[2]->identifier(), "bd-place-3");
  EXPECT_FALSE(list[2]->locality());
  EXPECT_FALSE(list[2]->country());

  // The whole set is compared, which also shows that "closed-shop" is gone. The merchant passed in
  // stays without places.
  EXPECT_EQ(placeIds(merchant), (std::set<std::string>{"bd-place-1", "55012", "bd-place-3"}));
  EXPECT_TRUE(unrelated->locations().empty());
  // Compares pointers: the store returns the same object as the list, under the text form of the
  // numeric id.
  EXPECT_EQ(KVPlace::fetchWithIdentifier("55012"), list[1]);
}

TEST_F(PlacePushMessageTest, PlacesChangeOnlyWithASuccessfulAnswer) {
  logInOwner();
  auto merchant = KVMerchant::fetchWithIdentifier("10001");
  // Fills the merchant with real places first; without them, a failure that emptied the list would
  // go unnoticed.
  ASSERT_TRUE(places(merchant).get<0>());
  const auto before = placeIds(merchant);
  const std::string path = std::string("v2/merchants/") + kBlueDoorUuid + "/places";

  sandbox().script("GET", path, sandbox::Fault::withStatus(503));
  auto outcome = places(merchant);
  EXPECT_FALSE(outcome.get<0>());
  EXPECT_EQ(statusOf(outcome.get<1>()), 503);
  EXPECT_EQ(placeIds(merchant), before);

  // Success by status alone is not enough: an empty body gives code 1000 and leaves the places as
  // they were.
  sandbox().script("GET", path, sandbox::Fault::withStatus(200, ""));
  outcome = places(merchant);
  EXPECT_FALSE(outcome.get<0>());
  ASSERT_TRUE(outcome.get<1>());
  EXPECT_EQ(outcome.get<1>()->code(), 1000);
  EXPECT_EQ(placeIds(merchant), before);

  // The answer has to be a list at the top level. An object with an empty "places" inside is
  // refused with 1000, whereas the bare [] below is accepted and clears the places.
  sandbox().script("GET", path, sandbox::Fault::withStatus(200, R"({"places":[]})"));
  outcome = places(merchant);
  ASSERT_TRUE(outcome.get<1>());
  EXPECT_EQ(outcome.get<1>()->code(), 1000);
  EXPECT_EQ(placeIds(merchant), before);

  // An empty list is an answer: the merchant has no places any more.
  sandbox().script("GET", path, sandbox::Fault::withStatus(200, "[]"));
  outcome = places(merchant);
  ASSERT_TRUE(outcome.get<0>());
  EXPECT_TRUE(outcome.get<0>()->empty());
  EXPECT_TRUE(merchant->locations().empty());
}

TEST_F(PlacePushMessageTest, EMEAPlacesAreAskedUnderTheCountry) {
  logInLindenhof();
  const auto outcome = places(KVMerchant::fetchWithIdentifier("20001"));
  ASSERT_TRUE(outcome.get<0>());
  ASSERT_EQ(outcome.get<0>()->size(), 1u);
  // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
  // and the "e" would become part of it. The two bytes are the UTF-8 form of the sharp s.
  EXPECT_EQ(outcome.get<0>()->front()->street(), "Lindenstra\xC3\x9F" "e 12");
  EXPECT_EQ(sandbox().requests("GET", std::string("v2/DE/merchants/") + kLindenhofUuid + "/places").size(), 1u);
}

// MARK: Push registration

TEST_F(PlacePushMessageTest, RegistrationSendsTheSixKeysAndIsKeptPerDevice) {
  logInOwner();
  // Changed after the login, so "fr" in the body shows that the language is read when the
  // registration is made.
  KVBasicStore::setNilString("fr", KVLocalizationManager::kLanguageKey);
  const auto outcome = registerChannels({"PAYMENT", "REVIEW_HAPPY"}, "push-token-1");
  EXPECT_TRUE(outcome.get<0>());
  EXPECT_FALSE(outcome.get<1>());

  const std::string path = std::string("v2/merchants/") + kBlueDoorUuid + "/mobile/devices/" + deviceId() + "/registration";
  const auto request = onlyRequest("POST", path);
  EXPECT_EQ(queryOf(request), withIds({}));
  // The values are all strings, app_protocol too. The channels travel as one text joined by
  // commas, which the server turns back into a list, as its stored data shows below.
  const Json expected = {{"device_type", "ios"},
                         {"device_token", "push-token-1"},
                         {"app_protocol", "1"},
                         {"app_version", NSBundleRedemption::humanVersion()},
                         {"channels", "PAYMENT,REVIEW_HAPPY"},
                         {"locale", "fr"}};
  EXPECT_EQ(bodyOf(request), expected);
  // Kept by its path: the merchant and the device.
  const std::string mine = std::string(kBlueDoorUuid) + "/" + deviceId();
  // Belongs to the same merchant but to another device. It is there to show that neither
  // registering nor unregistering here affects it.
  const std::string other = std::string(kBlueDoorUuid) + "/" + kOtherDevice;
  sandbox().data().read([&](const Json& data) {
    const Json& registrations = data["pushRegistrations"];
    ASSERT_TRUE(registrations.contains(mine)) << registrations.dump();
    EXPECT_EQ(registrations[mine]["channels"], Json::array({"PAYMENT", "REVIEW_HAPPY"}));
    EXPECT_EQ(registrations[mine]["merchantUuid"], kBlueDoorUuid);
    EXPECT_TRUE(registrations.contains(other));
  });

  // No channels: the same request with "channels" empty unregisters this device only.
  EXPECT_TRUE(registerChannels({}, "push-token-1").get<0>());
  const auto requests = sandbox().requests("POST", path);
  // The first registration is still recorded, so the unregistering request is the second one, at
  // index 1.
  ASSERT_EQ(requests.size(), 2u);
  // Starts from the body of the first request and changes one key, which proves that the other
  // five are sent unchanged when unregistering.
  Json unregister = expected;
  unregister["channels"] = "";
  EXPECT_EQ(bodyOf(requests[1]), unregister);
  sandbox().data().read([&](const Json& data) {
    EXPECT_FALSE(data["pushRegistrations"].contains(mine));
    EXPECT_TRUE(data["pushRegistrations"].contains(other));
  });
}

TEST_F(PlacePushMessageTest, EMEARegistrationGoesUnderTheCountry) {
  logInLindenhof();
  EXPECT_TRUE(registerChannels({"PAYMENT"}, "push-token-2").get<0>());
  const auto request = onlyRequest(
      "POST", std::string("v2/DE/merchants/") + kLindenhofUuid + "/mobile/devices/" + deviceId() + "/registration");
  EXPECT_EQ(bodyOf(request)["channels"], "PAYMENT");
  // Here the language is still the "en" from SetUp.
  EXPECT_EQ(bodyOf(request)["locale"], "en");
}

// A device registered for two businesses: each is kept by its own path, and withdrawing one
// leaves the other.
TEST_F(PlacePushMessageTest, ARegistrationForOneBusinessNeverTouchesAnothers) {
  // Searches by merchant and token and not by key, so it would find a registration under whatever
  // key it was kept. "push-token-3" sets these entries apart from those of other devices; a
  // missing field reads as "" and does not match.
  const auto registered = [](const std::string& merchantUuid) {
    bool found = false;
    sandbox().data().read([&](const Json& data) {
      for (const auto& [key, registration] : data["pushRegistrations"].items()) {
        found = found || (registration.value("merchantUuid", "") == merchantUuid &&
                          registration.value("deviceToken", "") == "push-token-3");
      }
    });
    return found;
  };
  logInOwner();
  ASSERT_TRUE(registerChannels({"PAYMENT"}, "push-token-3").get<0>());
  // Switches session and merchant while the sandbox keeps its data, so the first registration can
  // still be looked up.
  logInLindenhof();
  ASSERT_TRUE(registerChannels({"PAYMENT"}, "push-token-3").get<0>());
  EXPECT_TRUE(registered(kBlueDoorUuid)) << "registering for another business let the first go";
  EXPECT_TRUE(registered(kLindenhofUuid));

  // Lindenhof is the current login by now, so the withdrawal applies to its registration alone.
  ASSERT_TRUE(registerChannels({}, "push-token-3").get<0>());
  EXPECT_FALSE(registered(kLindenhofUuid));
  EXPECT_TRUE(registered(kBlueDoorUuid)) << "one business's withdrawal let another go";
}

TEST_F(PlacePushMessageTest, RegistrationNeverLogsInAgain) {
  logInOwner();
  sandbox().expireAllTokens();
  sandbox().clearRequests();
  auto outcome = registerChannels({"PAYMENT"}, "push-token-1");
  EXPECT_FALSE(outcome.get<0>());
  ASSERT_TRUE(outcome.get<1>());
  EXPECT_EQ(outcome.get<1>()->code(), 6000);
  // The refused registration is the one request: there is no login and no second attempt after the
  // 401.
  EXPECT_EQ(sandbox().requestCount(), 1u);

  // Without a token nothing is sent at all.
  KVAPI::sharedInstance().factory().sessionManager()->setOAuthToken(std::nullopt);
  sandbox().clearRequests();
  outcome = registerChannels({"PAYMENT"}, "push-token-1");
  ASSERT_TRUE(outcome.get<1>());
  // A missing token is reported as 14000 without asking the server, while a token the server
  // refuses gives 6000 as above.
  EXPECT_EQ(outcome.get<1>()->code(), 14000);
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

// MARK: Messages

TEST_F(PlacePushMessageTest, UnacknowledgedMessagesAreListedAndStored) {
  logInOwner();
  const auto outcome = messages(1, 10);
  ASSERT_FALSE(outcome.get<1>());
  EXPECT_EQ(identifiers(outcome.get<0>()), (std::vector<std::string>{"7001", "7002", "7003"}));

  const auto request = onlyRequest("GET", std::string("v2/merchants/") + kBlueDoorUuid + "/messages");
  // Spells out the full list of keys, including client_id and device_id, which the comparison
  // below adds through withIds.
  EXPECT_EQ(request.queryKeys(), (std::vector<std::string>{"acknowledged", "client_id", "content_type", "device_id",
                                                           "filter_tags", "locale", "page", "per_page"}));
  EXPECT_EQ(queryOf(request), withIds({{"acknowledged", "false"},
                                       {"content_type", "mobile"},
                                       {"filter_tags", "simple_popup,action_popup"},
                                       {"locale", "en"},
                                       {"page", "1"},
                                       {"per_page", "10"}}));

  const auto& list = *outcome.get<0>();
  EXPECT_EQ(list[0]->subject(), "Redeem by customer name");
  EXPECT_EQ(list[0]->template_(), "INFO");
  EXPECT_EQ(list[1]->template_(), "DEAL_CAP");
  // Asserted first because the next two lines dereference the tags.
  ASSERT_TRUE(list[1]->tags());
  EXPECT_EQ(list[1]->tags()->asArray()->size(), 1u);
  EXPECT_EQ(*list[1]->tags()->asArray()->front().asString(), "action_popup");
  // No subject in the answer: none stored.
  EXPECT_FALSE(list[2]->subject());
  EXPECT_EQ(list[2]->content(), "Holiday opening hours can now be set in the merchant centre.");
  // The listed message is also the stored one: the fetch returns the same object.
  EXPECT_EQ(KVMessage::fetchWithIdentifier("7002"), list[1]);

  // A second page of two.
  EXPECT_EQ(identifiers(messages(2, 2).get<0>()), (std::vector<std::string>{"7003"}));
}

TEST_F(PlacePushMessageTest, WithoutAStoredLanguageNoLocaleIsSent) {
  logInOwner();
  // Takes away the "en" that SetUp stored, since an absent language is what this test is about.
  KVBasicStore::setNilString(std::optional<std::string>(), KVLocalizationManager::kLanguageKey);
  ASSERT_TRUE(messages().get<0>());
  const auto request = onlyRequest("GET", std::string("v2/merchants/") + kBlueDoorUuid + "/messages");
  // The parameter is left out altogether and not sent with an empty value.
  EXPECT_FALSE(request.queryValue("locale"));
}

TEST_F(PlacePushMessageTest, AnAcknowledgedMessageIsNotListedAgain) {
  logInOwner();
  auto listed = messages();
  ASSERT_TRUE(listed.get<0>());
  // Index 1 is 7002, the middle of the three, so the second listing can show that both of its
  // neighbours stay.
  auto message = listed.get<0>()->at(1);

  const auto outcome = acknowledge(message);
  // No error is the whole success answer here. The message id is in the path and the method is in
  // the query, so the request has no body.
  EXPECT_FALSE(outcome.get<0>());
  const auto request = onlyRequest("PUT", std::string("v2/merchants/") + kBlueDoorUuid + "/messages/7002");
  EXPECT_EQ(queryOf(request), withIds({{"acknowledgement_method", "mobile"}}));
  EXPECT_TRUE(request.body.empty());

  EXPECT_EQ(identifiers(messages().get<0>()), (std::vector<std::string>{"7001", "7003"}));
  sandbox().data().read([](const Json& data) {
    for (const auto& entry : data["messages"]) {
      // Looks at the server's own data, so the shorter list is known to come from a recorded
      // acknowledgement.
      if (entry["id"] == "7002") {
        EXPECT_EQ(entry["acknowledgementMethod"], "mobile");
      }
    }
  });
}

TEST_F(PlacePushMessageTest, AnAcknowledgementAnswered401LogsInOnceAndRepeats) {
  logInOwner();
  // The shared pointer is copied out of the temporary outcome, so the message outlives this
  // statement.
  auto message = messages().get<0>()->front();
  // Expired after the listing, because the message has to be fetched with a valid token first.
  sandbox().expireAllTokens();
  sandbox().clearRequests();
  const auto outcome = acknowledge(message);
  EXPECT_FALSE(outcome.get<0>());
  // The first PUT is answered 401, one login follows, and the second PUT succeeds. A push
  // registration behaves differently and gives up after the first refusal.
  EXPECT_EQ(sandbox().requests("PUT", std::string("v2/merchants/") + kBlueDoorUuid + "/messages/7001").size(), 2u);
  EXPECT_EQ(sandbox().requests("POST", "v2/oauth/access_token").size(), 1u);
}

TEST_F(PlacePushMessageTest, MessageFailuresReachTheCaller) {
  logInOwner();
  const std::string path = std::string("v2/merchants/") + kBlueDoorUuid + "/messages";
  // An empty body is an error with code 1000, unlike the next answer, whose outer object is
  // present and merely lacks the inner list.
  sandbox().script("GET", path, sandbox::Fault::withStatus(200, ""));
  auto outcome = messages();
  EXPECT_FALSE(outcome.get<0>());
  ASSERT_TRUE(outcome.get<1>());
  EXPECT_EQ(outcome.get<1>()->code(), 1000);

  // A missing inner list is an empty page.
  sandbox().script("GET", path, sandbox::Fault::withStatus(200, R"({"messages":{}})"));
  outcome = messages();
  ASSERT_TRUE(outcome.get<0>());
  EXPECT_TRUE(outcome.get<0>()->empty());

  sandbox().script("GET", path, sandbox::Fault::withStatus(500));
  outcome = messages();
  EXPECT_FALSE(outcome.get<0>());
  EXPECT_EQ(statusOf(outcome.get<1>()), 500);

  // A message without identifier is never acknowledged at a shorter path.
  sandbox().clearRequests();
  // Without an identifier the path would end at /messages, the path of the list. The caller gets
  // an error and nothing is sent.
  const auto ack = acknowledge(KVMessage::createEntity());
  EXPECT_TRUE(ack.get<0>());
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

TEST_F(PlacePushMessageTest, EMEAMessagesAreAskedUnderTheCountry) {
  logInLindenhof();
  const auto outcome = messages();
  ASSERT_TRUE(outcome.get<0>());
  ASSERT_EQ(outcome.get<0>()->size(), 1u);
  EXPECT_EQ(outcome.get<0>()->front()->template_(), "UNPAUSE");
  // The country comes right after the version, v2/DE/merchants/..., both for listing and for the
  // acknowledgement below.
  EXPECT_EQ(sandbox().requests("GET", std::string("v2/DE/merchants/") + kLindenhofUuid + "/messages").size(), 1u);
  // False means that there was no error, so message 8001 was acknowledged.
  EXPECT_FALSE(acknowledge(outcome.get<0>()->front()).get<0>());
  EXPECT_EQ(sandbox().requests("PUT", std::string("v2/DE/merchants/") + kLindenhofUuid + "/messages/8001").size(), 1u);
}

}  // namespace
