/*
 * Runs the deal client's growth calls against the sandbox: listing deals whose cap can be raised
 * or that can be un-paused, raising an option's cap, and un-pausing a deal. The fixture's helpers
 * start an asynchronous call, wait until its completion has run, and hand back an Outcome with the
 * number of calls, the result and the error. A test logs in for the US or EMEA first, since that
 * decides the paths, then calls a helper and checks the request sent and the state left in the
 * model store or the sandbox's data. Where a test needs an unusual answer, it sets one with
 * answerOnce or answerOnceWithoutBody just before the call.
 */
#include <gtest/gtest.h>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "sandbox/DemoData.h"
#include "tests/Source/backend/clients_deals_growth/ClientTestSupport.h"

namespace {

using foundation::Json;
using Deals = KVDealAPIClient::Deals;

// The tests depend on the state of these deals in the sandbox's data: the pastry box is the US
// deal whose cap can be raised, and brunch and cake are both paused, with brunch listed ahead of
// cake.
constexpr const char* kGrowthPastryBox = "a1f4c2d0-5b7e-4c11-9d3a-000000000101";
constexpr const char* kGrowthBrunch = "a1f4c2d0-5b7e-4c11-9d3a-000000000105";
constexpr const char* kGrowthCake = "a1f4c2d0-5b7e-4c11-9d3a-000000000106";
constexpr const char* kGrowthFruehstueckBerlin = "c3f6e4f2-7d90-4e33-9f5c-000000002101";

std::string growthMerchantPath(const std::string& rest) { return "v2/merchants/" + std::string(kUSMerchantUUID) + rest; }
// EMEA paths carry a country segment between the version and the merchants part, here DE; US paths
// have none.
std::string emeaMerchantPath(const std::string& rest) {
  return "v2/DE/merchants/" + std::string(kEMEAMerchantUUID) + rest;
}

class GrowthTest : public ClientFamilyTest {
 protected:
  // The completion writes into the local outcome by reference, so the wait has to stay between the
  // call and the return.
  Outcome<Deals> increasableDeals() {
    Outcome<Deals> outcome;
    KVAPI::dealClient()->getIncreasableDealsWithOnCompletion([&](const auto& deals, const auto& error) {
      ++outcome.calls;
      // Without deals the result stays an empty list, which looks the same as an answer with no
      // deals; a test has to read the error to tell the two apart.
      if (deals) outcome.result = *deals;
      outcome.error = error;
    });
    // EXPECT and not ASSERT, because a fatal assertion contains a plain return and so does not
    // compile in a function that returns a value.
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }
  Outcome<Deals> unpausableDeals() {
    Outcome<Deals> outcome;
    KVAPI::dealClient()->getUnpausableDealsWithOnCompletion([&](const auto& deals, const auto& error) {
      ++outcome.calls;
      if (deals) outcome.result = *deals;
      outcome.error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }
  // The cap is the option's new total, not the number of units to add: going from 200 to 250 means
  // passing 250.
  Outcome<bool> increaseCap(const std::string& option, const std::string& deal, std::uint64_t cap) {
    Outcome<bool> outcome;
    KVAPI::dealClient()->increaseCapForOption(option, deal, cap, [&](bool success, const auto& error) {
      // Completions are counted, not just flagged, so that a test can check for exactly one call.
      ++outcome.calls;
      outcome.result = success;
      outcome.error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }
  Outcome<bool> unpause(const std::string& deal) {
    Outcome<bool> outcome;
    KVAPI::dealClient()->unpauseDeal(deal, [&](bool success, const auto& error) {
      ++outcome.calls;
      outcome.result = success;
      outcome.error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }

  // The cap of an option in the sandbox's data.
  long long sandboxCap(const std::string& dealId, const std::string& optionKey) {
    // Reads the sandbox's own data and not the model store, so it shows what the back end kept.
    // The result is -1 when the deal or option isn't found or the option has no cap, which can't
    // be mistaken for a cap the tests expect.
    long long cap = -1;
    sandbox().data().read([&](const Json& all) {
      for (const auto& deal : all["deals"]) {
        if (deal.value("id", "") != dealId) continue;
        for (const auto& option : deal["options"]) {
          // The key may match either the option's id or its uuid, so the same helper serves the
          // short US keys such as 401011 and the long EMEA ones.
          if (option.value("id", "") == optionKey || option.value("uuid", "") == optionKey) cap = option.value("cap", -1LL);
        }
      }
    });
    return cap;
  }
};

TEST_F(GrowthTest, IncreasableDealsAskForOneDealAndStoreItWithItsOptions) {
  logInUS();
  const auto outcome = increasableDeals();
  ASSERT_FALSE(outcome.error);
  const auto request = onlyRequest("GET", growthMerchantPath("/deals"));
  // Comparing the whole list of keys makes the test fail on an extra parameter as well as on a
  // missing one.
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"can_raise_cap", "page", "per_page", "show", "subversion"}));
  EXPECT_EQ(request.queryValue("can_raise_cap"), "true");
  EXPECT_EQ(request.queryValue("page"), "1");
  // One deal per page on page 1 means that the call fetches just the first deal that qualifies.
  EXPECT_EQ(request.queryValue("per_page"), "1");
  EXPECT_EQ(request.queryValue("show"), "counts,cap");
  EXPECT_EQ(request.queryValue("subversion"), "1");

  ASSERT_EQ(outcome.result.size(), 1u);
  const auto& deal = outcome.result.front();
  EXPECT_EQ(deal->identifier(), kGrowthPastryBox);
  EXPECT_EQ(deal->permanentLink(), "blue-door-bakery-pastry-box");
  EXPECT_TRUE(deal->canIncreaseCapValue());
  ASSERT_EQ(deal->options().size(), 2u);
  // Fetching by identifier shows that the options went into the model store along with the deal.
  // The figures matter further down too: with 99 units sold, a cap of 50 is too low.
  const auto option = KVOption::fetchWithIdentifier(std::string("401011"));
  ASSERT_TRUE(option);
  EXPECT_EQ(option->capUnits(), 200);
  EXPECT_EQ(option->soldUnits(), 99);
  // The link must work from option to deal as well as from deal to options.
  EXPECT_EQ(option->deal(), deal);
}

TEST_F(GrowthTest, IncreasableDealsSkipDealsWithoutIdentifierOrSlug) {
  logInUS();
  // This deal has an id but no slug. It is dropped without an error, and the remote log gets one
  // entry with code 16001; code 16000 is kept for a deal without an id.
  answerOnce("GET", growthMerchantPath("/deals"), {{"deals", Json::array({{{"id", "d-no-slug"}, {"title", "No slug"}}})}});
  auto outcome = increasableDeals();
  EXPECT_FALSE(outcome.error);
  EXPECT_TRUE(outcome.result.empty());
  EXPECT_EQ(remoteLogCount(16001), 1u);
  EXPECT_EQ(remoteLogCount(16000), 0u);

  answerOnce("GET", growthMerchantPath("/deals"),
             {{"deals", Json::array({{{"slug", "no-id"}},
                                     {{"id", "d-ok"},
                                      {"slug", "ok"},
                                      {"products", Json::array({{{"id", "p-1"}}, {{"id", "p-2"}}})}}})}});
  // Of the two deals, the one without an id is skipped and the one after it still comes through,
  // so a bad entry doesn't end the loop over the answer.
  outcome = increasableDeals();
  ASSERT_EQ(outcome.result.size(), 1u);
  EXPECT_EQ(outcome.result.front()->identifier(), "d-ok");
  EXPECT_EQ(outcome.result.front()->options().size(), 2u);
  EXPECT_EQ(remoteLogCount(16000), 1u);
  // The store holds d-ok alone: the skipped deals of both answers left no half-filled entity
  // behind.
  EXPECT_EQ(KVDeal::findAll().size(), 1u);

  answerOnceWithoutBody("GET", growthMerchantPath("/deals"));
  // A missing body is an error with code 1000, unlike an answer whose deals were all skipped,
  // which gives an empty list and no error.
  EXPECT_EQ(increasableDeals().code(), 1000);
}

TEST_F(GrowthTest, RaisingACapSendsTheNewTotalAndTheSandboxKeepsIt) {
  logInUS();
  // The option is put in the store by hand so that the check after the call can tell whether
  // raising the cap changes the local copy.
  auto stored = KVOption::createEntity();
  stored->setIdentifier(std::string("401011"));
  stored->setCapUnits(200);

  const auto outcome = increaseCap("401011", kGrowthPastryBox, 250);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.error);
  const auto request = onlyRequest("PUT", growthMerchantPath(std::string("/deals/") + kGrowthPastryBox + "/option/401011/cap"));
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"subversion"}));
  // rfind with position 0 tests for a prefix, so a charset after the media type would still pass.
  EXPECT_EQ(request.header("Content-Type").value_or("").rfind("application/x-www-form-urlencoded", 0), 0u);
  EXPECT_EQ(request.body, "option_cap=250");
  EXPECT_EQ(sandboxCap(kGrowthPastryBox, "401011"), 250);
  // The stored option waits for the next read.
  EXPECT_EQ(stored->capUnits(), 200);

  // A cap below the units sold is refused by the back end.
  const auto refused = increaseCap("401011", kGrowthPastryBox, 50);
  // The option has 99 units sold, so 50 is refused, and the sandbox must still hold the 250 from
  // the first call and not fall back to 200.
  EXPECT_FALSE(refused.result);
  EXPECT_TRUE(refused.error);
  EXPECT_EQ(sandboxCap(kGrowthPastryBox, "401011"), 250);
}

TEST_F(GrowthTest, RaisingACapSucceedsWhateverTheAnswerHolds) {
  logInUS();
  const std::string path = growthMerchantPath(std::string("/deals/") + kGrowthPastryBox + "/option/401012/cap");
  // An answer without a body counts as success here, whereas the deal lists turn it into error
  // 1000: this call needs nothing from the answer.
  answerOnceWithoutBody("PUT", path);
  const auto outcome = increaseCap("401012", kGrowthPastryBox, 150);
  EXPECT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(onlyRequest("PUT", path).body, "option_cap=150");
}

TEST_F(GrowthTest, EmeaGrowthPathsCarryTheCountry) {
  logInEMEA();
  const auto deals = increasableDeals();
  ASSERT_FALSE(deals.error);
  onlyRequest("GET", emeaMerchantPath("/deals"));
  ASSERT_EQ(deals.result.size(), 1u);
  EXPECT_EQ(deals.result.front()->identifier(), kGrowthFruehstueckBerlin);
  EXPECT_EQ(deals.result.front()->permanentLink(), kGrowthFruehstueckBerlin);  // the identifier on EMEA
  ASSERT_EQ(deals.result.front()->options().size(), 1u);
  // The option's key is taken from the fetched deal because the cap path is built from it.
  const auto optionId = *deals.result.front()->options().front()->identifier();
  EXPECT_EQ(optionId, "3e9d4051-af77-4c3d-b154-000005210011");

  const auto raised = increaseCap(optionId, kGrowthFruehstueckBerlin, 180);
  EXPECT_TRUE(raised.result);
  onlyRequest("PUT", emeaMerchantPath(std::string("/deals/") + kGrowthFruehstueckBerlin + "/option/" + optionId + "/cap"));
  EXPECT_EQ(sandboxCap(kGrowthFruehstueckBerlin, optionId), 180);
}

TEST_F(GrowthTest, UnpausingMakesThePausedDealLive) {
  logInUS();
  // Not const, as the list is fetched a second time after the un-pausing and assigned to the same
  // variable.
  auto paused = unpausableDeals();
  ASSERT_FALSE(paused.error);
  const auto request = onlyRequest("GET", growthMerchantPath("/deals"));
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"can_be_unpaused", "page", "per_page", "show", "subversion"}));
  EXPECT_EQ(request.queryValue("can_be_unpaused"), "true");
  EXPECT_EQ(request.queryValue("show"), "divisions,earnings,counts");
  ASSERT_EQ(paused.result.size(), 1u);
  EXPECT_EQ(paused.result.front()->identifier(), kGrowthBrunch);
  EXPECT_EQ(paused.result.front()->composedDealStatus(), DealStatus::Paused);

  const auto outcome = unpause(kGrowthBrunch);
  EXPECT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.error);
  const auto sent = onlyRequest("POST", growthMerchantPath(std::string("/deals/") + kGrowthBrunch + "/unpause"));
  EXPECT_EQ(queryKeys(sent), (std::vector<std::string>{"subversion"}));
  EXPECT_TRUE(sent.body.empty());

  // The next paused deal comes first now; the un-paused one reads as live.
  paused = unpausableDeals();
  // Brunch has left the list, so the single place on the page goes to cake.
  ASSERT_EQ(paused.result.size(), 1u);
  EXPECT_EQ(paused.result.front()->identifier(), kGrowthCake);
  bool done = false;
  KVAPI::dealClient()->getDealDetails(kGrowthBrunch, [&](const auto& deal, const auto&) {
    // A failed ASSERT leaves only this lambda, not the test. The flag is set as the last step, so
    // a missing deal leaves it false and the wait below fails the test.
    ASSERT_TRUE(deal);
    EXPECT_EQ(deal->status(), "launched");
    EXPECT_FALSE(deal->canBeUnpausedValue());
    // The composed status is Live once the status is launched and the deal can no longer be
    // un-paused.
    EXPECT_EQ(deal->composedDealStatus(), DealStatus::Live);
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));

  // A deal that is no longer paused cannot be un-paused again.
  const auto again = unpause(kGrowthBrunch);
  EXPECT_FALSE(again.result);
  EXPECT_TRUE(again.error);
}

TEST_F(GrowthTest, UnpausableDealsStoreEveryDealOfTheAnswer) {
  logInUS();
  // The middle deal has no id and is skipped with one 16000 entry, which moves p-2 to index 1.
  // None of the deals has a slug, yet the other two are kept: this list, unlike that of the
  // increasable deals, doesn't require one.
  answerOnce("GET", growthMerchantPath("/deals"),
             {{"deals", Json::array({{{"id", "p-1"}, {"status", "closed"}, {"canBeUnpaused", true}},
                                     {{"status", "closed"}},
                                     {{"id", "p-2"}, {"status", "closed"}, {"canBeUnpaused", true}}})}});
  const auto outcome = unpausableDeals();
  ASSERT_EQ(outcome.result.size(), 2u);
  EXPECT_EQ(outcome.result[1]->identifier(), "p-2");
  EXPECT_EQ(remoteLogCount(16000), 1u);
}

}  // namespace
