/*
 * Exercises the deal client that KVAPI::dealClient() returns, by comparing the requests it sends
 * and the entities it stores with what the sandbox back end recorded and answered. A test logs in
 * first, because the login settles whether the US or the EMEA client answers. It then calls the
 * client through a helper that waits for the completion and hands back an Outcome. A scripted
 * answer replaces the sandbox's own route for the next request to that path, so it must be set
 * before the call. Deals and options live in a shared entity store, which is why several tests
 * count its contents and the looping ones delete what they made.
 */
#include <gtest/gtest.h>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/KVEMEADealAPIClient.h"
#include "Source/backend/KVUSDealAPIClient.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/RunLoop.h"
#include "tests/Source/backend/clients_deals_growth/ClientTestSupport.h"

namespace {

using foundation::Json;
using Deals = KVDealAPIClient::Deals;

// Deals of the US demo merchant, known to the sandbox; the tests below rely on their exact counts,
// dates and options.
constexpr const char* kPastryBox = "a1f4c2d0-5b7e-4c11-9d3a-000000000101";
constexpr const char* kSourdough = "a1f4c2d0-5b7e-4c11-9d3a-000000000102";
// The two breakfast deals belong to one cda group and the two cake deals to another. The first of
// each pair gives the composed deal its identifier, and the second is removed from the store.
constexpr const char* kFruehstueckBerlin = "c3f6e4f2-7d90-4e33-9f5c-000000002101";
constexpr const char* kFruehstueckPotsdam = "c3f6e4f2-7d90-4e33-9f5c-000000002102";
constexpr const char* kKuchenOld = "c3f6e4f2-7d90-4e33-9f5c-000000002103";
constexpr const char* kKuchenNew = "c3f6e4f2-7d90-4e33-9f5c-000000002104";

// The rest must bring its own leading slash, as in "/deals", while the result starts without one,
// which is the form in which recorded paths are compared.
std::string usMerchantPath(const std::string& rest) { return "v2/merchants/" + std::string(kUSMerchantUUID) + rest; }

// Turns the client's completion callbacks into return values, so that a test can read one call
// from top to bottom.
class DealClientTest : public ClientFamilyTest {
 protected:
  // Runs one page request to its end. The result is copied only when deals were delivered, so
  // after an error it stays an empty list.
  Outcome<Deals> dealsPage(int page, int pageSize, const std::optional<std::string>& context) {
    Outcome<Deals> outcome;
    KVAPI::dealClient()->getDealsPage(page, pageSize, context, [&](const auto& deals, const auto& error) {
      // Counting instead of setting a flag lets a test notice a completion that ran twice before
      // the wait ended.
      ++outcome.calls;
      if (deals) outcome.result = *deals;
      outcome.error = error;
    });
    // EXPECT is needed here because the ASSERT macros return without a value and so can't be used
    // in a function that returns an Outcome.
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }

  // The deal to load is named by the option's API deal id, not by an argument. The option is also
  // the one the client updates from the answer, so a test keeps its pointer to look at it
  // afterwards.
  Outcome<std::shared_ptr<KVDeal>> dealOfOption(const std::shared_ptr<KVOption>& option,
                                                const std::optional<std::string>& context) {
    Outcome<std::shared_ptr<KVDeal>> outcome;
    KVAPI::dealClient()->getDeal(option, context, [&](const auto& deal, const auto& error) {
      ++outcome.calls;
      outcome.result = deal;
      outcome.error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }

  // Loads by deal identifier and takes no context, unlike the two helpers above; the client
  // chooses the show list itself.
  Outcome<std::shared_ptr<KVDeal>> dealDetails(const std::string& identifier) {
    Outcome<std::shared_ptr<KVDeal>> outcome;
    KVAPI::dealClient()->getDealDetails(identifier, [&](const auto& deal, const auto& error) {
      ++outcome.calls;
      outcome.result = deal;
      outcome.error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  }

  // Creates the option in the shared store, so it counts in KVOption::findAll(). Without a
  // division the EMEA request carries no division_id.
  static std::shared_ptr<KVOption> storedOption(const std::string& identifier, const std::string& apiDealId,
                                                const std::optional<std::string>& divisionId = std::nullopt) {
    auto option = KVOption::createEntity();
    option->setIdentifier(identifier);
    option->setApiDealId(apiDealId);
    option->setDivisionId(divisionId);
    return option;
  }
};

// MARK: US

TEST_F(DealClientTest, DealsPageSendsTheShowListOfEachContext) {
  logInUS();
  // The last three rows send no show parameter: "dashboard" differs from "Dashboard" only in case,
  // which proves that the match is case-sensitive, and an empty context counts the same as none.
  const struct {
    std::optional<std::string> context;
    std::optional<std::string> show;
  } cases[] = {
      {"Dashboard", "counts"},
      {"Campaigns", "divisions,counts,stats,earnings"},
      {"Filter", "deal"},
      {"LiveDeals", "deal"},
      {"Details", "divisions,cap,counts,expiration,fineprint,stats,earnings"},
      {"CapIncrease", "counts,cap"},
      {"ValidateVoucher", "products"},
      {"UnpausableDeals", "divisions,earnings,counts"},
      {"dashboard", std::nullopt},
      {"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& entry : cases) {
    // Names the row in a failure message, as all rows run through the same lines.
    SCOPED_TRACE(entry.context.value_or("(none)"));
    // onlyRequest expects exactly one match, so the request of the previous row has to go first;
    // otherwise the second row would already find two.
    sandbox().clearRequests();
    const auto outcome = dealsPage(2, 3, entry.context);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.error);
    const auto request = onlyRequest("GET", usMerchantPath("/deals"));
    // Both sides are optional, so for the rows without a list this checks that the parameter is
    // absent, not that it is empty.
    EXPECT_EQ(request.queryValue("show"), entry.show);
    std::vector<std::string> expectedKeys = {"deal_status", "page", "per_page", "subversion"};
    if (entry.show) expectedKeys.push_back("show");
    // queryKeys returns its keys sorted and without repeats. "show" is appended last but belongs
    // before "subversion", and deal_status stands once although it is sent three times.
    std::sort(expectedKeys.begin(), expectedKeys.end());
    EXPECT_EQ(queryKeys(request), expectedKeys);
    // The statuses travel as a repeated parameter, not as one comma-separated value like the show
    // list, and their order is part of the check.
    EXPECT_EQ(request.queryValues("deal_status"), (std::vector<std::string>{"scheduled", "launched", "closed"}));
    EXPECT_EQ(request.queryValue("page"), "2");
    EXPECT_EQ(request.queryValue("per_page"), "3");
    EXPECT_EQ(request.queryValue("subversion"), "1");
  }
}

TEST_F(DealClientTest, DealsPageStoresTheDealsWithTheirUnitSums) {
  logInUS();
  const auto outcome = dealsPage(1, 3, std::string(KVDealAPIClient::kContextCampaigns));
  ASSERT_FALSE(outcome.error);
  ASSERT_EQ(outcome.result.size(), 3u);
  const auto& pastry = outcome.result[0];
  EXPECT_EQ(pastry->identifier(), kPastryBox);
  EXPECT_EQ(pastry->permanentLink(), "blue-door-bakery-pastry-box");
  EXPECT_EQ(pastry->status(), "launched");
  EXPECT_EQ(pastry->division(), "Chicago");
  EXPECT_EQ(pastry->unitsRedeemed(), 78);    // 58 + 20
  EXPECT_EQ(pastry->unitsUnredeemed(), 76);  // 41 + 35
  EXPECT_EQ(pastry->totalAmountBill(), 196400);
  EXPECT_EQ(pastry->currencyBill(), "USD");
  EXPECT_TRUE(pastry->canIncreaseCapValue());
  EXPECT_FALSE(pastry->canBeUnpausedValue());
  ASSERT_TRUE(pastry->startDate());
  EXPECT_EQ(pastry->startDate()->description(), "2025-09-01 14:00:00 +0000");
  // The deals come back in the order of the answer.
  EXPECT_EQ(outcome.result[1]->identifier(), kSourdough);
  // The page stores no options.
  EXPECT_TRUE(KVOption::findAll().empty());
  // Just the three deals of the requested page are in the store.
  EXPECT_EQ(KVDeal::findAll().size(), 3u);
}

TEST_F(DealClientTest, DealsPageSkipsADealWithoutIdentifierAndLogsIt) {
  logInUS();
  // The deal without an id stands in the middle, so the test also shows that the deals after it
  // are still read.
  answerOnce("GET", usMerchantPath("/deals"),
             {{"deals", Json::array({{{"id", "d-1"}, {"title", "First"}},
                                     {{"title", "No identifier"}},
                                     {{"id", "d-3"}, {"title", "Third"}}})}});
  const auto outcome = dealsPage(1, 10, std::nullopt);
  ASSERT_FALSE(outcome.error);
  // One unusable deal doesn't fail the page: the completion gets no error, and the list closes the
  // gap, with "d-3" at index 1.
  ASSERT_EQ(outcome.result.size(), 2u);
  EXPECT_EQ(outcome.result[0]->identifier(), "d-1");
  EXPECT_EQ(outcome.result[1]->identifier(), "d-3");
  // The skipped deal is reported to the remote log alone, once, with the code that a single-deal
  // request would return as its error.
  EXPECT_EQ(remoteLogCount(16000), 1u);
  // No half-filled entity is left behind for the skipped deal.
  EXPECT_EQ(KVDeal::findAll().size(), 2u);
}

TEST_F(DealClientTest, AnAnswerWithoutBodyIsError1000) {
  logInUS();
  // The status is still 200, so the error comes from the missing body and not from the HTTP
  // status.
  answerOnceWithoutBody("GET", usMerchantPath("/deals"));
  const auto page = dealsPage(1, 10, std::nullopt);
  EXPECT_EQ(page.calls, 1);
  EXPECT_EQ(page.code(), 1000);
  EXPECT_EQ(page.error->localizedDescription(),
            KVLocalizationManager::sharedInstance().localizedStringForKey("general_error_general_error_response_error"));

  // The same rule holds for the detail request, which has a path of its own and therefore needs
  // its own scripted answer.
  answerOnceWithoutBody("GET", usMerchantPath(std::string("/deals/") + kPastryBox));
  EXPECT_EQ(dealDetails(kPastryBox).code(), 1000);
}

TEST_F(DealClientTest, OneDealDerivesItsStatusAndUpdatesTheExpectedOption) {
  logInUS();
  // The status is derived by comparing the deal's period with the current time, so without a fixed
  // clock the result would depend on the day of the run.
  foundation::RunLoop::main().useManualClock();  // 2026-01-01, inside the pastry box's period
  // The identifier has to equal that of an option in the sandbox's answer, as this is how the
  // option to update is found.
  auto option = storedOption("401012", kPastryBox);
  const auto outcome = dealOfOption(option, std::string(KVDealAPIClient::kContextValidateVoucher));
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  // The single-deal path names no merchant and ends in ".json". It also goes without the
  // subversion parameter that the merchant paths carry.
  const auto request = onlyRequest("GET", std::string("v2/deals/") + kPastryBox + ".json");
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"show"}));
  EXPECT_EQ(request.queryValue("show"), "products");

  const auto& deal = outcome.result;
  EXPECT_EQ(deal->identifier(), kPastryBox);
  EXPECT_EQ(deal->permanentLink(), kPastryBox);  // the single-deal answer links by identifier
  EXPECT_EQ(deal->status(), "open");
  EXPECT_EQ(deal->unitsRedeemed(), 78);
  EXPECT_EQ(deal->unitsUnredeemed(), 76);  // sold 154 less redeemed 78: the answer has no unredeemed count
  EXPECT_EQ(deal->merchantDealStatus(), "open");
  // The expected option is updated in place from the option of the same identifier.
  EXPECT_EQ(option->title(), "Pastry box for four");
  EXPECT_EQ(option->priceAmount(), 2800);
  EXPECT_EQ(option->valueAmount(), 5000);
  EXPECT_EQ(option->currencyCode(), "USD");
  EXPECT_EQ(option->deal(), deal);
  // The options in the answer create no entities of their own; the store holds just the one made
  // above.
  EXPECT_EQ(KVOption::findAll().size(), 1u);
}

TEST_F(DealClientTest, DerivedStatusOfASingleDeal) {
  logInUS();
  foundation::RunLoop::main().useManualClock();  // 2026-01-01 00:00:00 UTC
  // An object status gives "open" only with id 1, a start before now and an end after now. The
  // edges are tight: a start equal to the clock is still "closed", and so is an end one second
  // earlier. A missing date also means "closed". A text status is taken as it is, and a number
  // gives none.
  const struct {
    const char* name;
    Json status;
    std::optional<std::string> startAt;
    std::optional<std::string> endAt;
    std::optional<std::string> expected;
  } cases[] = {
      {"running", {{"id", 1}}, "2025-06-01T00:00:00Z", "2026-06-01T00:00:00Z", "open"},
      {"another status id", {{"id", 2}}, "2025-06-01T00:00:00Z", "2026-06-01T00:00:00Z", "closed"},
      {"not started", {{"id", 1}}, "2026-02-01T00:00:00Z", "2026-06-01T00:00:00Z", "closed"},
      {"ended", {{"id", 1}}, "2025-06-01T00:00:00Z", "2025-12-31T23:59:59Z", "closed"},
      {"starts now", {{"id", 1}}, "2026-01-01T00:00:00Z", "2026-06-01T00:00:00Z", "closed"},
      {"no start", {{"id", 1}}, std::nullopt, "2026-06-01T00:00:00Z", "closed"},
      {"no end", {{"id", 1}}, "2025-06-01T00:00:00Z", std::nullopt, "closed"},
      {"text", "scheduled", std::nullopt, std::nullopt, "scheduled"},
      {"neither", 7, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    Json deal = {{"id", "d-status"}, {"status", entry.status}};
    // A missing date is left out of the answer altogether instead of being sent as null.
    if (entry.startAt) deal["startAt"] = *entry.startAt;
    if (entry.endAt) deal["endAt"] = *entry.endAt;
    answerOnce("GET", "v2/deals/d-status.json", {{"deal", deal}});
    const auto outcome = dealOfOption(storedOption("o-status", "d-status"), std::nullopt);
    ASSERT_TRUE(outcome.result);
    // A deal object without a status keeps what was stored: here nothing.
    EXPECT_EQ(outcome.result->status(), entry.expected);
    // All rows use the identifier "d-status", and a status that can't be read leaves the stored
    // one alone. Without this deletion the last row would find "scheduled" from the row before it
    // instead of nothing.
    outcome.result->deleteEntity();
    KVManagedObject::persistContext();
  }
}

TEST_F(DealClientTest, OneDealMatchesTheOptionByIdentifierThenUuidThenTheOnlyOne) {
  logInUS();
  const Json twoOptions = Json::array({{{"id", "o-1"}, {"uuid", "u-1"}, {"title", "One"}},
                                       {{"id", "o-2"}, {"uuid", "u-2"}, {"title", "Two"}}});
  // The option's identifier may equal an id or a uuid in the answer. If "o-9" fits neither, a sole
  // option is taken anyway, but with two there is no telling which is meant and the stored option
  // stays as it was.
  const struct {
    const char* name;
    std::string expectedIdentifier;
    Json options;
    std::optional<std::string> title;
  } cases[] = {
      {"by id", "o-2", twoOptions, "Two"},
      {"by uuid", "u-1", twoOptions, "One"},
      {"no match among two", "o-9", twoOptions, std::nullopt},
      {"the only option", "o-9", Json::array({{{"id", "o-5"}, {"title", "Only"}}}), "Only"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    answerOnce("GET", "v2/deals/d-match.json", {{"deal", {{"id", "d-match"}, {"options", entry.options}}}});
    auto option = storedOption(entry.expectedIdentifier, "d-match");
    const auto outcome = dealOfOption(option, std::nullopt);
    ASSERT_TRUE(outcome.result);
    // An unmatched option has no title, because nothing was written to it.
    EXPECT_EQ(option->title(), entry.title);
    // The option keeps its own identifier even when it was matched another way: "u-1" doesn't
    // become "o-1", and "o-9" doesn't become "o-5".
    EXPECT_EQ(option->identifier(), entry.expectedIdentifier);
    // The link to the deal is set only together with the match, although the deal itself is
    // delivered in every row.
    EXPECT_EQ(option->deal() != nullptr, entry.title.has_value());
    // The last two rows both use "o-9", so the option of one must not be in the store when the
    // next one runs.
    option->deleteEntity();
    KVManagedObject::persistContext();
  }
}

TEST_F(DealClientTest, OneDealWithoutIdentifierIsError16000AndStoresNothing) {
  logInUS();
  // Two ways to lack an identifier: a deal object without an id, and an answer with no deal object
  // at all. Both must end in the same error.
  for (const Json& answer : {Json{{"deal", {{"title", "No identifier"}}}}, Json::object()}) {
    answerOnce("GET", "v2/deals/d-none.json", answer);
    const auto outcome = dealOfOption(storedOption("o-none", "d-none"), std::nullopt);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.code(), 16000);
  }
  // One log entry for each of the two failed answers.
  EXPECT_EQ(remoteLogCount(16000), 2u);
  EXPECT_TRUE(KVDeal::findAll().empty());
}

TEST_F(DealClientTest, DealDetailStoresTheDealWithItsOptions) {
  logInUS();
  const auto outcome = dealDetails(kSourdough);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto request = onlyRequest("GET", usMerchantPath(std::string("/deals/") + kSourdough));
  // The detail request goes to the merchant's path, so it carries subversion, unlike the
  // single-deal request made for an option.
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"show", "subversion"}));
  // The same list as the "Details" context of the deals page, although no context is passed here.
  EXPECT_EQ(request.queryValue("show"), "divisions,cap,counts,expiration,fineprint,stats,earnings");

  const auto& deal = outcome.result;
  EXPECT_EQ(deal->permanentLink(), "blue-door-bakery-sourdough-class");  // the slug on the US back end
  EXPECT_EQ(deal->status(), "launched");
  EXPECT_TRUE(deal->canIncreaseCapValue());
  ASSERT_EQ(deal->options().size(), 1u);
  const auto option = deal->options().front();
  EXPECT_EQ(option->identifier(), "401021");
  EXPECT_EQ(option->capUnits(), 40);
  EXPECT_EQ(option->soldUnits(), 38);
  EXPECT_EQ(option->redeemedUnits(), 30);
  // Agrees with 38 sold less 30 redeemed.
  EXPECT_EQ(option->unredeemedUnits(), 8);
  EXPECT_EQ(option->earningsAmount(), 139650);
  EXPECT_EQ(option->averageBillAmount(), 6120);
  EXPECT_EQ(option->expirationType(), "staggered");  // staggered wins over the strategy "fixed"
  EXPECT_EQ(option->finePrint(), "Bring an apron.");
}

TEST_F(DealClientTest, DealDetailDefaultsOfAProduct) {
  logInUS();
  const Json averageBill = Json::array({{{"amount", 900}, {"currencyCode", "EUR"}}});
  // This product has nothing but an average bill and an expiration strategy, to show which values
  // are then taken from them. Indexing with [] creates the nested objects on the way.
  Json averageOnlyProduct = {{"id", "p-avg"}};
  averageOnlyProduct["inventoryProduct"]["redemptionStats"]["averageBill"] = averageBill;
  averageOnlyProduct["inventoryProduct"]["expirationPolicy"]["strategy"] = "fixed";
  const Json noIdentifier = {{"title", "No identifier"}};
  const Json bareProduct = {{"id", "p-bare"}};
  answerOnce("GET", usMerchantPath("/deals/d-defaults"),
             {{"id", "d-defaults"}, {"slug", "defaults"}, {"products", Json::array({averageOnlyProduct, bareProduct, noIdentifier})}});
  const auto outcome = dealDetails("d-defaults");
  ASSERT_TRUE(outcome.result);
  // Three products were sent; the one without an id is left out, while the deal and the other two
  // are stored.
  ASSERT_EQ(KVOption::findAll().size(), 2u);
  const auto averageOnly = KVOption::fetchWithIdentifier(std::string("p-avg"));
  ASSERT_TRUE(averageOnly);
  // With no price in the product, the currency comes from the average bill and overrides the
  // default "USD" seen on the bare product below.
  EXPECT_EQ(averageOnly->currencyCode(), "EUR");
  EXPECT_EQ(averageOnly->averageBillAmount(), 900);
  EXPECT_EQ(averageOnly->expirationType(), "fixed");
  const auto bare = KVOption::fetchWithIdentifier(std::string("p-bare"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->currencyCode(), "USD");
  // A missing text becomes a single space, not an empty string, so a check for emptiness would not
  // recognise it.
  EXPECT_EQ(bare->title(), " ");
  EXPECT_EQ(bare->finePrint(), " ");
  EXPECT_EQ(bare->expirationType(), "relative");
  // Missing numbers are stored as 0, so afterwards they can't be told apart from a real zero.
  EXPECT_EQ(bare->capUnits(), 0);
  EXPECT_EQ(bare->expirationDays(), 0);
  EXPECT_EQ(bare->deal(), outcome.result);
}

TEST_F(DealClientTest, DealDetailWithoutIdentifierIsError16000) {
  logInUS();
  // The detail answer is the deal object itself, without the "deal" wrapper of the single-deal
  // answer.
  answerOnce("GET", usMerchantPath("/deals/d-x"), {{"title", "No identifier"}});
  const auto outcome = dealDetails("d-x");
  EXPECT_EQ(outcome.code(), 16000);
  EXPECT_EQ(remoteLogCount(16000), 1u);
  EXPECT_TRUE(KVDeal::findAll().empty());
}

TEST_F(DealClientTest, LiveCountAsksForOneLiveDealAndAnswersTheTotal) {
  logInUS();
  Outcome<std::optional<std::int64_t>> outcome;
  auto countLiveDeals = [&] {
    // The outcome is used twice and must be reset, or the second wait would end at once on the
    // count of the first call.
    outcome = {};
    KVAPI::dealClient()->getLiveDealsCountWithOnCompletion([&](const auto& count, const auto& error) {
      ++outcome.calls;
      outcome.result = count;
      outcome.error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
  };
  countLiveDeals();
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result, 4);  // two launched and two scheduled deals
  const auto request = onlyRequest("GET", usMerchantPath("/deals"));
  EXPECT_EQ(request.queryValues("deal_status"), (std::vector<std::string>{"scheduled", "launched"}));
  EXPECT_EQ(request.queryValue("page"), "1");
  // One deal per page is enough, because the count is read from the total in the answer and not
  // from the number of deals delivered: 4 here, from a page of one.
  EXPECT_EQ(request.queryValue("per_page"), "1");
  EXPECT_EQ(request.queryValue("show"), "deal");
  EXPECT_EQ(request.queryValue("subversion"), "1");

  // This answer has a list but no total. The count is then absent, not 0, and that is not treated
  // as an error.
  answerOnce("GET", usMerchantPath("/deals"), {{"deals", Json::array()}});
  countLiveDeals();
  EXPECT_FALSE(outcome.error);
  EXPECT_FALSE(outcome.result);
}

TEST_F(DealClientTest, DashboardSummarySetsTheUnitCounters) {
  logInUS();
  // The caller creates the info object and the client fills it; the completion hands back the same
  // object.
  auto info = KVDashboardInfo::createEntity();
  Outcome<std::shared_ptr<KVDashboardInfo>> outcome;
  KVAPI::dealClient()->getSummaryForDashboard(info, [&](const auto& filled, const auto& error) {
    ++outcome.calls;
    outcome.result = filled;
    outcome.error = error;
  });
  ASSERT_TRUE(waitFor([&] { return outcome.done(); }));
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result, info);
  EXPECT_EQ(info->unitsReedemed(), 340);
  EXPECT_EQ(info->unitsUnredeemed(), 129);
  EXPECT_EQ(onlyRequest("GET", usMerchantPath("/summary")).queryValue("subversion"), "1");

  // An empty answer clears them and is no error.
  answerOnceWithoutBody("GET", usMerchantPath("/summary"));
  // Resets the call count so that the wait below really waits for the second completion. The info
  // object is kept on purpose, since its old counters must be seen to disappear.
  outcome = {};
  KVAPI::dealClient()->getSummaryForDashboard(info, [&](const auto& filled, const auto& error) {
    ++outcome.calls;
    outcome.result = filled;
    outcome.error = error;
  });
  ASSERT_TRUE(waitFor([&] { return outcome.done(); }));
  EXPECT_FALSE(outcome.error);
  EXPECT_FALSE(info->unitsReedemed());
  EXPECT_FALSE(info->unitsUnredeemed());
}

TEST_F(DealClientTest, IdentifiersReachThePathUnchangedButEncoded) {
  logInUS();
  // Whether such a deal exists doesn't matter; the test looks only at how the request was built.
  const auto outcome = dealDetails("a/b?c=d");
  EXPECT_EQ(outcome.calls, 1);
  const auto requests = sandbox().requests();
  ASSERT_FALSE(requests.empty());
  const auto& request = requests.back();
  // The five components are "v2", "merchants", the UUID, "deals" and the identifier. An unencoded
  // slash would split the last one and give six.
  ASSERT_EQ(request.components.size(), 5u);
  EXPECT_EQ(request.components[4], "a/b?c=d");
  // An unencoded question mark would have started the query early and added a key "c".
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"show", "subversion"}));

  // An empty identifier is refused without a request.
  const auto before = businessRequestCount();
  const auto refused = dealDetails("");
  // The completion still runs exactly once, so a caller waiting for it is not left hanging.
  EXPECT_EQ(refused.calls, 1);
  EXPECT_TRUE(refused.error);
  EXPECT_EQ(businessRequestCount(), before);
}

// MARK: EMEA

TEST_F(DealClientTest, EmeaDealsPageComposesEachCdaGroup) {
  logInEMEA();
  const auto outcome = dealsPage(1, 10, std::string(KVDealAPIClient::kContextCampaigns));
  ASSERT_FALSE(outcome.error);
  // This path takes the short merchant id, where the EMEA summary path takes the UUID.
  const auto request = onlyRequest("GET", std::string("v2/DE/merchants/") + kEMEAMerchantId + "/deals");
  // The context, the deal statuses and subversion leave no trace in the EMEA page request; the
  // grouping takes their place.
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"group_by", "page", "per_page"}));
  EXPECT_EQ(request.queryValue("group_by"), "cda");

  // Each group becomes one deal, so the result has three deals although the answer lists more
  // members.
  ASSERT_EQ(outcome.result.size(), 3u);
  // Two divisions: "several"; the first deal is live and keeps its status.
  const auto& breakfast = outcome.result[0];
  EXPECT_EQ(breakfast->identifier(), kFruehstueckBerlin);
  EXPECT_EQ(breakfast->division(), KVLocalizationManager::sharedInstance().localizedStringForKey("general_several"));
  EXPECT_EQ(breakfast->status(), "open");
  EXPECT_EQ(breakfast->unitsRedeemed(), 35);
  EXPECT_EQ(breakfast->unitsUnredeemed(), 13);
  // The first deal is closed: it takes the status of the live member; one division stays.
  const auto& cake = outcome.result[1];
  // The composed deal keeps the identifier of the first member even when its status comes from
  // another one.
  EXPECT_EQ(cake->identifier(), kKuchenOld);
  EXPECT_EQ(cake->status(), "open");
  EXPECT_EQ(cake->division(), "Berlin");
  EXPECT_EQ(cake->unitsRedeemed(), 7);
  EXPECT_EQ(cake->unitsUnredeemed(), 6);
  EXPECT_EQ(outcome.result[2]->status(), "scheduled");
  // The other members are gone from the store.
  EXPECT_FALSE(KVDeal::fetchWithIdentifier(std::string(kFruehstueckPotsdam)));
  EXPECT_FALSE(KVDeal::fetchWithIdentifier(std::string(kKuchenNew)));
  EXPECT_EQ(KVDeal::findAll().size(), 3u);
  // The options of the composed deal are stored with it (known by their UUID).
  ASSERT_EQ(breakfast->options().size(), 1u);
  EXPECT_EQ(breakfast->options().front()->identifier(), "3e9d4051-af77-4c3d-b154-000005210011");
}

TEST_F(DealClientTest, CompositionTakesTheFirstLiveStatusAndSkipsUnusableGroups) {
  logInEMEA();
  const std::string path = std::string("v2/DE/merchants/") + kEMEAMerchantId + "/deals";
  // Four groups: one with two live members after two closed ones, an empty one, one whose only
  // deal has no id, and one whose two deals share a division. Only the first and the last can
  // yield a deal.
  answerOnce("GET", path,
             {{"cdaPage",
               {{"cdaGroups",
                 Json::array({{{"deals", Json::array({{{"id", "g1-a"}, {"status", "closed"}, {"redeemedQuantity", 3}},
                                                      {{"id", "g1-b"}, {"status", "closed"}, {"redeemedQuantity", 4}},
                                                      {{"id", "g1-c"}, {"status", "open"}},
                                                      {{"id", "g1-d"}, {"status", "launched"}}})}},
                              {{"deals", Json::array()}},
                              {{"deals", Json::array({{{"title", "No identifier"}}})}},
                              {{"deals", Json::array({{{"id", "g4-a"}, {"status", "closed"}, {"division", {{"name", "A"}}}},
                                                      {{"id", "g4-b"}, {"division", {{"name", "A"}}}}})}}})}}}});
  const auto outcome = dealsPage(1, 10, std::nullopt);
  ASSERT_FALSE(outcome.error);
  ASSERT_EQ(outcome.result.size(), 2u);
  EXPECT_EQ(outcome.result[0]->identifier(), "g1-a");
  EXPECT_EQ(outcome.result[0]->status(), "open");  // the first live member; later ones change nothing
  // The units are summed over the group: 3 + 4 = 7, and the two members without a quantity add
  // nothing.
  EXPECT_EQ(outcome.result[0]->unitsRedeemed(), 7);
  // No division on the first deal: "several".
  EXPECT_EQ(outcome.result[0]->division(), KVLocalizationManager::sharedInstance().localizedStringForKey("general_several"));
  EXPECT_EQ(outcome.result[1]->identifier(), "g4-a");
  // Both members name the division "A", so the name is kept instead of becoming "several".
  EXPECT_EQ(outcome.result[1]->division(), "A");
  // The two unusable groups together leave a single log entry.
  EXPECT_EQ(remoteLogCount(16000), 1u);
  // The remaining members of both usable groups were dropped, leaving one stored deal per group.
  EXPECT_EQ(KVDeal::findAll().size(), 2u);
}

TEST_F(DealClientTest, EmeaOneDealUsesTheMobilePathAndTheDivision) {
  logInEMEA();
  // On this back end the option is identified by its UUID, and its division is passed on in the
  // request.
  auto withDivision = storedOption("3e9d4051-af77-4c3d-b154-000005210011", kFruehstueckBerlin, std::string("berlin"));
  const auto outcome = dealOfOption(withDivision, std::string(KVDealAPIClient::kContextDetails));
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto request = onlyRequest("GET", std::string("mobile/DE/deals/") + kFruehstueckBerlin);
  // The "Details" context is given but sends no show list here.
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"division_id"}));
  EXPECT_EQ(request.queryValue("division_id"), "berlin");
  EXPECT_EQ(outcome.result->status(), "open");       // a text status as it is
  EXPECT_EQ(outcome.result->unitsUnredeemed(), 12);  // the answer's own unredeemed count
  EXPECT_EQ(withDivision->title(), "Frühstück für zwei");
  EXPECT_EQ(withDivision->priceAmount(), 1790);

  // Clears the first deal's request, so that what is checked next belongs to the option without a
  // division.
  sandbox().clearRequests();
  dealOfOption(storedOption("3e9d4051-af77-4c3d-b154-000005210041", kKuchenNew), std::nullopt);
  EXPECT_TRUE(queryKeys(onlyRequest("GET", std::string("mobile/DE/deals/") + kKuchenNew)).empty());
}

TEST_F(DealClientTest, EmeaSummaryHasTheCountryInItsPath) {
  logInEMEA();
  auto info = KVDashboardInfo::createEntity();
  bool done = false;
  KVAPI::dealClient()->getSummaryForDashboard(info, [&](const auto&, const auto& error) {
    EXPECT_FALSE(error);
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));
  // The path holds the merchant's UUID, not the short id of the EMEA deals page, and here
  // subversion is sent as on the US back end.
  EXPECT_EQ(onlyRequest("GET", std::string("v2/DE/merchants/") + kEMEAMerchantUUID + "/summary").queryValue("subversion"),
            "1");
  EXPECT_EQ(info->unitsReedemed(), 42);
  EXPECT_EQ(info->unitsUnredeemed(), 19);
}

TEST_F(DealClientTest, EmeaOperationsThatAreNotOfferedCompleteAtOnceWithoutARequest) {
  logInEMEA();
  auto client = KVAPI::dealClient();
  // Makes sure that the login really selected the EMEA client, since the refusals below are
  // specific to it.
  ASSERT_TRUE(std::dynamic_pointer_cast<KVEMEADealAPIClient>(client));
  const auto before = businessRequestCount();
  std::vector<long> codes;
  // The client is called directly here, because the waiting helpers would hide a completion that
  // arrives late.
  client->getDealDetails(kFruehstueckBerlin, [&](const auto& deal, const auto& error) {
    EXPECT_FALSE(deal);
    codes.push_back(error ? error->code() : 0);
  });
  client->getLiveDealsCountWithOnCompletion([&](const auto& count, const auto& error) {
    EXPECT_FALSE(count);
    codes.push_back(error ? error->code() : 0);
  });
  client->getUnpausableDealsWithOnCompletion([&](const auto& deals, const auto& error) {
    EXPECT_FALSE(deals);
    codes.push_back(error ? error->code() : 0);
  });
  client->unpauseDeal(kFruehstueckBerlin, [&](bool success, const auto& error) {
    EXPECT_FALSE(success);
    codes.push_back(error ? error->code() : 0);
  });
  // Checked before the run loop gets a turn: all four codes are there already, so the completions
  // ran inside the calls themselves.
  EXPECT_EQ(codes, (std::vector<long>(4, KVError::kNotOfferedOnThisBackEnd)));
  // Gives queued work the chance to run, which would reveal a completion that is called a second
  // time.
  foundation::RunLoop::main().drain();
  EXPECT_EQ(codes.size(), 4u);
  EXPECT_EQ(businessRequestCount(), before);
}

TEST_F(DealClientTest, ClientOfEachPlatform) {
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSDealAPIClient>(KVDealAPIClient::APIClientForPlatform(0)));
  EXPECT_TRUE(std::dynamic_pointer_cast<KVEMEADealAPIClient>(KVDealAPIClient::APIClientForPlatform(1)));
  // An unknown platform number gives a null client and no fallback, so a caller has to check for
  // it.
  EXPECT_FALSE(KVDealAPIClient::APIClientForPlatform(2));
}

}  // namespace
