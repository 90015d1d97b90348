/*
 * Tests the voucher client end to end against a sandbox back end: look-ups by code and prefix,
 * filtered pages, name search, redemption and edits. A test logs in, starts a client call through
 * a fixture helper that waits for the answer, then checks three places: the answer itself, the
 * requests the sandbox recorded, and the objects left in the local store. Sandbox faults scripted
 * for a method and path take the place of its normal answer, so they must be set before the call
 * they are meant for. Where an answer has to come without the network, the test calls the client
 * directly and checks the call count before the run loop turns. The recorded requests pile up, so
 * tests clear or reset them before expecting exactly one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "Source/backend/KVEMEAVoucherAPIClient.h"
#include "Source/backend/KVUSVoucherAPIClient.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/KVVoucherSearch.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVError.h"
#include "tests/Source/backend/clients_accounts_vouchers/AccountsVouchersFixture.h"
#include "tests/support/ScopedLogSink.h"

namespace {

using foundation::DomainError;
using foundation::Json;
using Vouchers = KVVoucherAPIClient::Vouchers;

using VoucherOutcome = Completion<std::shared_ptr<KVVoucher>, std::optional<DomainError>>;
using VouchersOutcome = Completion<std::optional<Vouchers>, std::optional<DomainError>>;
using PageOutcome = Completion<std::optional<Vouchers>, std::optional<std::int64_t>, std::optional<DomainError>>;
using SearchOutcome =
    Completion<std::optional<std::vector<std::shared_ptr<KVVoucherSearch>>>, std::optional<DomainError>>;

// Compared as one string, so the client must send these names in this order in its `show` key.
constexpr const char* kShow = "pagination,customer,deal,product,inventoryProduct,redemption";
// Code look-ups, prefix look-ups and list pages all GET this one path; only their query keys tell
// them apart.
constexpr const char* kVoucherList = "v2/merchant_vouchers";
// BDB-1001-REDM, a redeemable voucher of Blue Door Bakery.
constexpr const char* kRedeemableUuid = "5a1f0c3e-0001-4b6e-8c1a-000001000101";
// BDB-2001-USED, redeemed yesterday on the web with a bill of 31.50 and a tip of 4.50.
constexpr const char* kRedeemedUuid = "5a1f0c3e-0006-4b6e-8c1a-000001000106";

// The same path serves two actions: POST redeems the voucher, PUT edits the bill and tip of a
// redeemed one.
std::string redemptionPath(const std::string& uuid) { return "v2/merchant_vouchers/vouchers/" + uuid + "/redemption"; }

// "yyyy-MM-dd'T'HH:mm:ss'Z'" of seconds since 1970.
std::string zText(std::time_t seconds) {
  // Written in UTC, as the closing Z says. The text takes 20 characters and a terminator, so the
  // 32-byte buffer is enough.
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return buffer;
}

// Local midnight `daysBack` calendar days before the day of `now`, and `now` moved back by calendar
// days at the same wall time: worked out with the C library, apart from the code under test.
std::time_t localMidnight(std::time_t now, int daysBack) {
  // mktime normalises a day of the month that has dropped to zero or below, so one day back from
  // the 1st lands on the last day of the month before.
  std::tm parts{};
  localtime_r(&now, &parts);
  parts.tm_mday -= daysBack;
  parts.tm_hour = parts.tm_min = parts.tm_sec = 0;
  // With -1, mktime works out for itself whether summer time holds on the resulting day. Keeping
  // the flag of `now` would put midnight an hour off when the clocks changed in between.
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}
// Steps by calendar days, not by multiples of 86400 seconds: the two differ by an hour when a
// clock change lies inside the range.
std::time_t calendarDaysBack(std::time_t now, int days) {
  std::tm parts{};
  localtime_r(&now, &parts);
  parts.tm_mday -= days;
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

// The helpers below wrap one client call each: start it, wait, and return the outcome. In an
// outcome the answer comes first and the error last; a page has the total number of matches in
// between.
class USVoucherClientTest : public AccountsVouchersTest {
 protected:
  void TearDown() override {
    // The redemption location is kept in the store, not in the voucher. Left behind by one test,
    // it would replace the "merchant-ios-" notes that other redemption tests expect.
    KVBasicStore::setNilString(std::optional<std::string>(), kRedemptionLocation);
    AccountsVouchersTest::TearDown();
  }

  std::shared_ptr<KVVoucherAPIClient> client() { return KVAPI::voucherClient(); }

  // The callback writes into the local outcome, so the helper must wait before it returns.
  VoucherOutcome lookUp(const std::optional<std::string>& code) {
    VoucherOutcome outcome;
    client()->getVoucherWithCode(code, std::nullopt, std::nullopt, outcome.callback());
    wait(outcome);
    return outcome;
  }
  VouchersOutcome prefix(const std::optional<std::string>& code, std::int32_t page, std::int32_t pageSize) {
    VouchersOutcome outcome;
    client()->getVouchersWithCodePrefix(code, page, pageSize, outcome.callback());
    wait(outcome);
    return outcome;
  }
  // The page size is fixed at 25, which pageQuery expects as well; change both together.
  PageOutcome page(std::int32_t number, std::int32_t mask, const std::optional<std::string>& dealId = "",
                   const std::optional<std::string>& codePrefix = std::nullopt) {
    PageOutcome outcome;
    client()->getVouchersPage(number, 25, dealId, mask, codePrefix, outcome.callback());
    wait(outcome);
    return outcome;
  }
  SearchOutcome search(const std::string& query) {
    SearchOutcome outcome;
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    EXPECT_TRUE(client()->getVouchersWithQuery(query, outcome.callback()));
    wait(outcome);
    return outcome;
  }
  VoucherOutcome redeem(const std::shared_ptr<KVVoucher>& voucher) {
    VoucherOutcome outcome;
    client()->redeemVoucher(voucher, outcome.callback());
    wait(outcome);
    return outcome;
  }
  // A bill or tip of nullopt means "leave it as it is", which is not the same as 0.
  VoucherOutcome edit(const std::shared_ptr<KVVoucher>& voucher, std::optional<std::int64_t> bill,
                      std::optional<std::int64_t> tip) {
    VoucherOutcome outcome;
    client()->editRedeemedVoucher(voucher, bill, tip, outcome.callback());
    wait(outcome);
    return outcome;
  }
  // For tests that need a stored voucher to work on. A failed look-up is reported here but does
  // not stop the test, so the result may be null and is for the caller to check.
  std::shared_ptr<KVVoucher> found(const std::string& code) {
    auto outcome = lookUp(code);
    EXPECT_FALSE(outcome.get<1>()) << code;
    return outcome.get<0>();
  }

  // The sandbox's record of a voucher.
  Json sandboxVoucher(const std::string& uuid) {
    // Stays a null Json when no voucher has the uuid. The match is copied out, so the result is a
    // snapshot that later requests don't change.
    Json found;
    sandbox().data().read([&](const Json& data) {
      for (const auto& voucher : data["vouchers"]) {
        if (voucher["uuid"] == uuid) found = voucher;
      }
    });
    return found;
  }
  // The query of a voucher page: the keys every page sends, and the filter's.
  static std::vector<std::pair<std::string, std::string>> pageQuery(
      std::vector<std::pair<std::string, std::string>> filter) {
    // Page number and page size are fixed here, so this fits only requests made as page(1, ...).
    filter.emplace_back("merchant_ids", kBlueDoorUuid);
    filter.emplace_back("page", "1");
    filter.emplace_back("per_page", "25");
    filter.emplace_back("show", kShow);
    return withIds(std::move(filter));
  }
  // A missing date becomes 0, that is 1970, which fails the comparisons with recent times instead
  // of crashing.
  static double secondsSince1970(const std::optional<store::Date>& date) {
    return date ? date->timeIntervalSince1970() : 0;
  }
};

// Platform 0 is the US client and 1 the EMEA one; a number without a client gives null. The last
// check shows that the fixture's default set-up leads to the US client, which the rest of the
// tests rely on.
TEST_F(USVoucherClientTest, FamilyPicksTheClientOfThePlatform) {
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSVoucherAPIClient>(KVVoucherAPIClient::APIClientForPlatform(0)));
  EXPECT_TRUE(std::dynamic_pointer_cast<KVEMEAVoucherAPIClient>(KVVoucherAPIClient::APIClientForPlatform(1)));
  EXPECT_FALSE(KVVoucherAPIClient::APIClientForPlatform(2));
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSVoucherAPIClient>(KVAPI::voucherClient()));
}

// MARK: Look-ups

TEST_F(USVoucherClientTest, CodeLookUpStoresTheVoucherLinkedToItsOptionAndDeal) {
  logInOwner();
  const auto outcome = lookUp("BDB-2001-USED");
  ASSERT_FALSE(outcome.get<1>());
  const auto& voucher = outcome.get<0>();
  ASSERT_TRUE(voucher);

  // A look-up by code is a list request for a single result: page 1 with one voucher per page.
  EXPECT_EQ(queryOf(onlyRequest("GET", kVoucherList)), withIds({{"merchant_ids", kBlueDoorUuid},
                                                                 {"page", "1"},
                                                                 {"per_page", "1"},
                                                                 {"redemption_code", "BDB-2001-USED"},
                                                                 {"show", kShow}}));

  EXPECT_EQ(voucher->identifier(), kRedeemedUuid);
  EXPECT_EQ(voucher->voucherTypeValue(), 0);
  EXPECT_EQ(voucher->mainCode(), "BDB-2001-USED");
  EXPECT_EQ(voucher->status(), "redeemed");
  EXPECT_TRUE(voucher->isRedeemed());
  EXPECT_FALSE(voucher->redeemableValue());
  EXPECT_TRUE(voucher->redeemedVoucherValue());
  // Amounts are whole cents: the bill of 31.50 is 3150 and the tip of 4.50 is 450.
  EXPECT_EQ(voucher->amountSpentValue(), 3150);
  EXPECT_EQ(voucher->tipAmountValue(), 450);
  EXPECT_EQ(voucher->currency(), "USD");
  EXPECT_EQ(voucher->redemptionLocation(), "Counter 1");
  EXPECT_EQ(voucher->sourceType(), "merchant-web");
  EXPECT_EQ(voucher->customerFirstName(), "Priya");
  EXPECT_EQ(voucher->customerLastName(), "Shah");
  EXPECT_EQ(voucher->dealTitle(), "Pastry Box for Two at Blue Door Bakery");
  EXPECT_EQ(voucher->optionTitle(), "Pastry box for four");
  EXPECT_EQ(voucher->finePrint(), "Valid any day before 2pm.");
  EXPECT_FALSE(voucher->retainsValueValue());
  // Redeemed a day ago, bought ten days ago (the sandbox's clock).
  const double now = foundation::Date::now().timeIntervalSince1970();
  // The sandbox set its times before `now` was read, so two minutes of difference are allowed.
  EXPECT_NEAR(secondsSince1970(voucher->usageDate()), now - 86400, 120);
  EXPECT_EQ(voucher->updateDate(), voucher->usageDate());
  EXPECT_NEAR(secondsSince1970(voucher->soldDate()), now - 10 * 86400, 120);
  EXPECT_FALSE(voucher->refundDate());

  auto option = voucher->option();
  ASSERT_TRUE(option);
  // Compares pointers: the voucher's option must be the very object the store returns for that
  // identifier, not a second one with equal values.
  EXPECT_EQ(option, KVOption::fetchWithIdentifier("401012"));
  EXPECT_EQ(option->title(), "Pastry box for four");
  EXPECT_EQ(option->valueAmountValue(), 5000);
  EXPECT_EQ(option->priceAmountValue(), 2800);
  EXPECT_EQ(option->currencyCode(), "USD");
  auto deal = option->deal();
  ASSERT_TRUE(deal);
  EXPECT_EQ(deal->identifier(), "a1f4c2d0-5b7e-4c11-9d3a-000000000101");
  EXPECT_EQ(deal->permanentLink(), "blue-door-bakery-pastry-box");
  EXPECT_EQ(deal->title(), "Pastry Box for Two at Blue Door Bakery");

  // Looking it up again updates the same objects.
  EXPECT_EQ(lookUp("BDB-2001-USED").get<0>(), voucher);
  // Still one of each after two look-ups, so the answer is merged by identifier and makes no
  // duplicates.
  EXPECT_EQ(KVVoucher::findAll().size(), 1u);
  EXPECT_EQ(KVOption::findAll().size(), 1u);
}

// Checks three readings of one voucher that don't follow from each other. BDB-5001-PEND has the
// status text "redeemable", yet the list shows it as cancelled and it can't be redeemed;
// BDB-3002-KEEP is past its expiry but keeps its value, so it stays redeemable.
TEST_F(USVoucherClientTest, StatusesOfTheVoucherListAreMapped) {
  logInOwner();
  struct Case {
    const char* code;
    const char* status;
    // None stands for states the list has no mark of its own for, here expired and suspended.
    VoucherStatus listStatus;
    bool redeemable;
  };
  const Case cases[] = {
      {"BDB-1001-REDM", "redeemable", VoucherStatus::Redeemable, true},
      {"BDB-2002-USED", "redeemed", VoucherStatus::Redeemed, false},
      {"BDB-3001-EXPD", "expired", VoucherStatus::None, false},
      {"BDB-3002-KEEP", "redeemable", VoucherStatus::ExpiredValueRetained, true},
      {"BDB-4001-RFND", "refunded", VoucherStatus::Refunded, false},
      {"BDB-5001-PEND", "redeemable", VoucherStatus::Cancelled, false},
      {"BDB-5002-CNCL", "cancelled", VoucherStatus::Cancelled, false},
      {"BDB-6001-SUSP", "suspended", VoucherStatus::None, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto voucher = found(c.code);
    ASSERT_TRUE(voucher);
    EXPECT_EQ(voucher->status(), c.status);
    EXPECT_EQ(voucher->voucherStatus(), c.listStatus);
    EXPECT_EQ(voucher->redeemableValue(), c.redeemable);
  }
  // Read from the store without another request: the look-ups in the loop put these vouchers
  // there.
  auto refunded = KVVoucher::fetchWithIdentifier("5a1f0c3e-0010-4b6e-8c1a-000001000110");
  ASSERT_TRUE(refunded);
  EXPECT_TRUE(refunded->refundDate());
  // A refund counts as the cancellation too, so both dates must be equal.
  EXPECT_EQ(refunded->refundDate(), refunded->cancelDate());
  EXPECT_TRUE(KVVoucher::fetchWithIdentifier("5a1f0c3e-0011-4b6e-8c1a-000001000111")->isPaymentError());
}

TEST_F(USVoucherClientTest, StagingServersActAsTheMerchant) {
  struct Case {
    const char* server;
    bool impersonates;
  };
  const Case cases[] = {{"US_SANDBOX", false}, {"US_SANDBOX_STAGING", true}, {"US_SANDBOX_TEST", true}, {"US_SANDBOX_UAT", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    // Each round starts from a fresh sandbox; otherwise onlyRequest would also meet the requests
    // of the servers tried before.
    sandbox().reset();
    useServer(c.server, "US", "US");
    logInOwner();
    auto voucher = found("BDB-1001-REDM");
    ASSERT_TRUE(voucher);
    const auto request = onlyRequest("GET", kVoucherList);
    // On the staging and test servers the merchant's own uuid goes along as the one to act as. On
    // the others the key must be absent altogether, which nullopt stands for. The redemption below
    // has to follow the same rule as the look-up.
    EXPECT_EQ(request.queryValue("impersonate_as_merchant_id"),
              c.impersonates ? std::optional<std::string>(kBlueDoorUuid) : std::nullopt);
    EXPECT_EQ(request.queryValue("merchant_ids"), kBlueDoorUuid);

    // A plain 200 is enough for the client to count the redemption as done; the body need not
    // describe the voucher.
    sandbox().script("POST", redemptionPath(kRedeemableUuid), sandbox::Fault::withStatus(200, "{}"));
    ASSERT_FALSE(redeem(voucher).get<1>());
    EXPECT_EQ(onlyRequest("POST", redemptionPath(kRedeemableUuid)).queryValue("impersonate_as_merchant_id"),
              c.impersonates ? std::optional<std::string>(kBlueDoorUuid) : std::nullopt);
  }
}

TEST_F(USVoucherClientTest, CodesWithoutReadableTextAreRefusedAtOnce) {
  logInOwner();
  // Drops what was recorded up to here, so that the count of 0 at the end speaks for the look-ups
  // alone.
  sandbox().clearRequests();
  for (const auto& code : std::vector<std::optional<std::string>>{std::nullopt, "", "   ", " \n\t "}) {
    SCOPED_TRACE(code.value_or("(none)"));
    VoucherOutcome single;
    // Called without the waiting helper on purpose: the error must have arrived by the time the
    // call returns, which the count of 1 on the next line proves.
    client()->getVoucherWithCode(code, std::nullopt, std::nullopt, single.callback());
    ASSERT_EQ(single.calls, 1);
    ASSERT_TRUE(single.get<1>());
    EXPECT_EQ(single.get<1>()->code(), 9000);

    VouchersOutcome several;
    client()->getVouchersWithCodePrefix(code, 1, 10, several.callback());
    ASSERT_EQ(several.calls, 1);
    EXPECT_FALSE(several.get<0>());
    EXPECT_EQ(several.get<1>()->code(), 9000);
  }
  // Gives work that was merely queued the chance to run; without it a request still waiting in the
  // run loop would go unnoticed by the count below.
  foundation::RunLoop::main().drain();
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

TEST_F(USVoucherClientTest, DemoCodesAreAnsweredWithoutARequest) {
  logInOwner();
  sandbox().clearRequests();
  const auto& codes = KVVoucher::demoCodes();
  for (const auto& code : codes) {
    SCOPED_TRACE(code);
    VoucherOutcome outcome;
    client()->getVoucherWithCode(code, std::nullopt, std::nullopt, outcome.callback());
    // Answered before the call returns, without a turn of the run loop.
    ASSERT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.get<0>());
    EXPECT_TRUE(outcome.get<0>()->demoVoucherValue());
    EXPECT_EQ(outcome.get<0>()->mainCode(), code);
  }
  // The voucher list shows the demo voucher of a demo search on page 1 when it is redeemed.
  struct Case {
    std::string prefix;
    std::int32_t page;
    std::size_t count;
  };
  // The code counts with or without its trailing asterisk. Page 2 of the second demo code is
  // empty, since its single voucher is on page 1, and the first demo code finds nothing because
  // its voucher isn't redeemed. The empty pages are still answers, not errors.
  const Case cases[] = {{codes[1] + "*", 1, 1}, {codes[1], 1, 1}, {codes[1] + "*", 2, 0}, {codes[0] + "*", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    PageOutcome outcome;
    client()->getVouchersPage(c.page, 25, "", 529, c.prefix, outcome.callback());
    ASSERT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.get<0>());
    EXPECT_EQ(outcome.get<0>()->size(), c.count);
    // A demo page carries no total, not even when it holds a voucher.
    EXPECT_FALSE(outcome.get<1>());
    EXPECT_FALSE(outcome.get<2>());
  }
  foundation::RunLoop::main().drain();
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

TEST_F(USVoucherClientTest, CodesReachTheBackEndUnchangedAndNeverALogLine) {
  logInOwner();
  std::vector<std::string> lines;
  // Declared after `lines`, so it is destroyed first and its callback can't write to a vector that
  // is gone.
  ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  // Its letters read the same in any encoding, and are too many to meet by chance in a log line.
  const std::string code = "ZQXJVW&page=9 +/?#%41";
  const auto outcome = lookUp(code);
  EXPECT_FALSE(search("Zebediah&query=x").get<1>());
  // Ends the capture before the checks, so that `lines` no longer grows while it is read.
  capture.end();

  // Nobody has this code: 8000 around the code-does-not-exist error.
  EXPECT_FALSE(outcome.get<0>());
  ASSERT_TRUE(outcome.get<1>());
  // The outer code says that the look-up failed, the underlying one why: code 1 is the
  // code-does-not-exist error.
  EXPECT_EQ(outcome.get<1>()->code(), 8000);
  ASSERT_TRUE(outcome.get<1>()->underlyingError());
  EXPECT_EQ(outcome.get<1>()->underlyingError()->code(), 1);

  const auto request = onlyRequest("GET", kVoucherList);
  // The value must come back character for character. Decoded once too often, "%41" would turn
  // into "A" and "+" into a space.
  EXPECT_EQ(request.queryValues("redemption_code"), std::vector<std::string>{code});
  // An ampersand sent raw would split the code and add a second page key with the value 9; a
  // single "1" proves that it was encoded.
  EXPECT_EQ(request.queryValues("page"), std::vector<std::string>{"1"});
  const auto searched = onlyRequest("GET", "v2/merchants/10001/vouchers/search");
  EXPECT_EQ(queryOf(searched), withIds({{"query", "Zebediah&query=x"}}));
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("ZQXJVW"), std::string::npos) << line;
    EXPECT_EQ(line.find("Zebediah"), std::string::npos) << line;
  }
}

// Page and page size are passed on as given, and the asterisk goes to the back end as part of the
// code.
TEST_F(USVoucherClientTest, PrefixLookUpsPageThroughTheMatches) {
  logInOwner();
  auto outcome = prefix("BDB-1*", 1, 2);
  ASSERT_TRUE(outcome.get<0>());
  EXPECT_EQ(outcome.get<0>()->size(), 2u);
  EXPECT_EQ(queryOf(onlyRequest("GET", kVoucherList)), withIds({{"merchant_ids", kBlueDoorUuid},
                                                                 {"page", "1"},
                                                                 {"per_page", "2"},
                                                                 {"redemption_code", "BDB-1*"},
                                                                 {"show", kShow}}));
  sandbox().clearRequests();
  // At 20 per page, page 3 begins with the 41st match. There are not that many, and the answer is
  // an empty list without an error.
  outcome = prefix("BDB-1*", 3, 20);
  ASSERT_TRUE(outcome.get<0>());
  EXPECT_TRUE(outcome.get<0>()->empty());
  const auto request = onlyRequest("GET", kVoucherList);
  EXPECT_EQ(request.queryValue("page"), "3");
  EXPECT_EQ(request.queryValue("per_page"), "20");
}

TEST_F(USVoucherClientTest, UnusableAnswersAreErrors) {
  logInOwner();
  // The second voucher has no option identifier: nothing is stored, the remote log hears of it.
  sandbox().script("GET", kVoucherList, sandbox::Fault::withStatus(200, R"({"vouchers":[
      {"uuid":"v-1","details":{"publicRedemptionCode":{"code":"X1"}},"deal":{"id":"d-1","merchandisingProduct":{"id":"o-1"}}},
      {"uuid":"v-2","details":{"publicRedemptionCode":{"code":"X2"}},"deal":{"id":"d-1","merchandisingProduct":{"id":42}}}]})"));
  // v-1 is complete and could be stored alone, but one unreadable voucher fails the whole answer:
  // the 42 is a number where the option identifier has to be text.
  auto outcome = prefix("X*", 1, 10);
  EXPECT_FALSE(outcome.get<0>());
  ASSERT_TRUE(outcome.get<1>());
  EXPECT_EQ(outcome.get<1>()->code(), 15000);
  // Nothing may remain of v-1 or of its option o-1 either, so the store never holds half an
  // answer.
  EXPECT_TRUE(KVVoucher::findAll().empty());
  EXPECT_TRUE(KVOption::findAll().empty());
  ASSERT_EQ(remoteLog_->entries().size(), 1u);
  EXPECT_EQ(remoteLog_->entries()[0].code, 15000);
  EXPECT_EQ(remoteLog_->entries()[0].file, "318");

  sandbox().script("GET", kVoucherList, sandbox::Fault::withStatus(200, ""));
  auto single = lookUp("BDB-1001-REDM");
  ASSERT_TRUE(single.get<1>());
  EXPECT_EQ(single.get<1>()->code(), 1000);

  sandbox().script("GET", kVoucherList, sandbox::Fault::withStatus(503));
  single = lookUp("BDB-1001-REDM");
  EXPECT_FALSE(single.get<0>());
  // An HTTP failure keeps its status, so callers can tell a 503 from an answer that arrived but
  // couldn't be read.
  EXPECT_EQ(statusOf(single.get<1>()), 503);

  sandbox().script("GET", kVoucherList, sandbox::Fault::withStatus(200, ""));
  const auto pageOutcome = page(1, 529);
  EXPECT_FALSE(pageOutcome.get<0>());
  // A failed page reports a total of 0, whereas a good answer without pagination reports none at
  // all.
  EXPECT_EQ(pageOutcome.get<1>(), 0);
  EXPECT_EQ(pageOutcome.get<2>()->code(), 1000);
}

// MARK: The voucher list

TEST_F(USVoucherClientTest, TheFilterMaskBecomesQueryKeys) {
  // This is 12:40 UTC. With UTC as local time, `today` is 2026-06-17T00:00:00Z, `weekAgo`
  // 2026-06-10T12:40:00Z and `monthAgo` 2026-05-18T12:40:00Z.
  const std::time_t now = 1781700000;  // 2026-06-17, a Wednesday afternoon in UTC
  // The clock counts from the reference date and not from 1970, hence the offset. With a real
  // clock a second could pass between working out the expected texts and sending the request, and
  // the date keys would differ.
  foundation::RunLoop::main().useManualClock(static_cast<double>(now) - foundation::kReferenceDateOffset);
  logInOwner();
  const std::string today = zText(localMidnight(now, 0));
  const std::string yesterday = zText(localMidnight(now, 1));
  const std::string nowText = zText(now);
  const std::string weekAgo = zText(calendarDaysBack(now, 7));
  const std::string monthAgo = zText(calendarDaysBack(now, 30));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    // Three groups of bits. Status: 0x1 sold, 0x2 redeemed, 0x4 unredeemed, 0x8 refunded. Time:
    // 0x10 any, 0x20 today, 0x40 yesterday, 0x80 seven days, 0x100 thirty days. Campaigns: 0x200
    // all, 0x400 active, 0x800 closed, 0x1000 one campaign. The default 529 is 0x211, that is
    // 0x200 + 0x10 + 0x1.
    std::int32_t mask;
    // Goes out as `deal_ids` with bit 0x1000, which also drops the `deal_status` key.
    std::string dealId;
    std::optional<std::string> prefix;
    // Just the keys that depend on the filter; pageQuery adds the ones common to the pages.
    Pairs filter;
  };
  // 0x442 is 0x400 + 0x40 + 0x2: active campaigns, yesterday, redeemed. Its range runs from
  // yesterday's midnight to today's, while the other ranges end now. 0xD04 sets both 0x400 and
  // 0x800, and active wins over closed. Sold vouchers include refunded ones, hence
  // `fulfillment_status` twice, fulfilled and reversed. Refunded ones ask for reversed alone and
  // are ordered by the time of reversal. With no campaign bit at all, as in 0x21, `deal_status` is
  // "all".
  const Case cases[] = {
      // sold, any time, all campaigns: the voucher list's default
      {529, "", std::nullopt,
       {{"deal_status", "all"}, {"fulfillment_status", "fulfilled"}, {"fulfillment_status", "reversed"},
        {"order_by", "fulfillment_reservedAt"}}},
      {0x21, "", std::nullopt,
       {{"date_max", nowText}, {"date_min", today}, {"date_property", "purchased"}, {"deal_status", "all"},
        {"fulfillment_status", "fulfilled"}, {"fulfillment_status", "reversed"}, {"order_by", "fulfillment_reservedAt"}}},
      // a time range without a status adds no date keys
      {0x20, "", std::nullopt, {{"deal_status", "all"}, {"order_by", "fulfillment_reservedAt"}}},
      {0x442, "", "BDB*",
       {{"date_max", today}, {"date_min", yesterday}, {"date_property", "redeemed"}, {"deal_status", "active"},
        {"fulfillment_status", "fulfilled"}, {"order_by", "redemption_redeemedAt"}, {"redemption_code", "BDB*"},
        {"redemption_status", "redeemed"}}},
      {0x1001, "", std::nullopt,
       {{"fulfillment_status", "fulfilled"}, {"fulfillment_status", "reversed"}, {"order_by", "fulfillment_reservedAt"}}},
      {0x1011, "a1f4c2d0-5b7e-4c11-9d3a-000000000101", std::nullopt,
       {{"deal_ids", "a1f4c2d0-5b7e-4c11-9d3a-000000000101"}, {"fulfillment_status", "fulfilled"},
        {"fulfillment_status", "reversed"}, {"order_by", "fulfillment_reservedAt"}}},
      {0x888, "", std::nullopt,
       {{"date_max", nowText}, {"date_min", weekAgo}, {"date_property", "refunded"}, {"deal_status", "closed"},
        {"fulfillment_status", "reversed"}, {"order_by", "fulfillment_reversedAt"}}},
      {0xD04, "", "",
       {{"date_max", nowText}, {"date_min", monthAgo}, {"date_property", "purchased"}, {"deal_status", "active"},
        {"fulfillment_status", "fulfilled"}, {"order_by", "fulfillment_reservedAt"}, {"redemption_status", "redeemable"}}},
      // the first status bit decides the status keys; the redeemed bit still orders
      {0x3, "", std::nullopt,
       {{"deal_status", "all"}, {"fulfillment_status", "fulfilled"}, {"fulfillment_status", "reversed"},
        {"order_by", "redemption_redeemedAt"}}},
      {0, "", std::nullopt, {{"deal_status", "all"}, {"order_by", "fulfillment_reservedAt"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    // Needed in each round, since onlyRequest accepts a single list request.
    sandbox().clearRequests();
    const auto outcome = page(1, c.mask, c.dealId, c.prefix);
    EXPECT_FALSE(outcome.get<2>());  // the sandbox accepted the keys
    EXPECT_EQ(queryOf(onlyRequest("GET", kVoucherList)), pageQuery(c.filter));
  }
}

TEST_F(USVoucherClientTest, FilteredPagesAnswerTheMerchantsVouchers) {
  logInOwner();
  // Redeemed in the last week, newest redemption first.
  auto outcome = page(1, 0x2 | 0x80 | 0x200);
  ASSERT_TRUE(outcome.get<0>());
  ASSERT_EQ(outcome.get<0>()->size(), 2u);
  EXPECT_EQ(outcome.get<0>()->at(0)->mainCode(), "BDB-2002-USED");
  EXPECT_EQ(outcome.get<0>()->at(1)->mainCode(), "BDB-2001-USED");
  // The total comes from the answer's pagination, not from the length of the list.
  EXPECT_EQ(outcome.get<1>(), 2);
  // Only the vouchers are stored by a page.
  EXPECT_FALSE(outcome.get<0>()->at(0)->option());
  // A page differs here from a look-up by code, which stores the option and the deal too. Code
  // that needs a voucher's option can't count on it after a page alone.
  EXPECT_TRUE(KVOption::findAll().empty());

  // One campaign.
  outcome = page(1, 0x1 | 0x10 | 0x1000, "a1f4c2d0-5b7e-4c11-9d3a-000000000102");
  ASSERT_TRUE(outcome.get<0>());
  EXPECT_EQ(outcome.get<1>(), 2);
  // Unredeemed vouchers of closed campaigns.
  outcome = page(1, 0x4 | 0x800);
  ASSERT_TRUE(outcome.get<0>());
  ASSERT_EQ(outcome.get<0>()->size(), 1u);
  EXPECT_EQ(outcome.get<0>()->front()->mainCode(), "BDB-1003-REDM");

  // An answer without pagination has no total.
  sandbox().script("GET", kVoucherList, sandbox::Fault::withStatus(200, R"({"vouchers":[]})"));
  outcome = page(1, 529);
  ASSERT_TRUE(outcome.get<0>());
  // No total is still a success: the list is there, merely empty.
  EXPECT_FALSE(outcome.get<1>());
}

// MARK: Search by customer name

TEST_F(USVoucherClientTest, NameSearchReplacesTheStoredHits) {
  logInOwner();
  // A hit left from an earlier search, put in the store so that its removal can be seen.
  auto stale = KVVoucherSearch::createEntity();
  stale->setCode(std::string("OLD-HIT"));

  auto outcome = search("lop");
  ASSERT_FALSE(outcome.get<1>());
  ASSERT_TRUE(outcome.get<0>());
  EXPECT_EQ(queryOf(onlyRequest("GET", "v2/merchants/10001/vouchers/search")), withIds({{"query", "lop"}}));
  const auto hits = KVVoucherSearch::findAll();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(outcome.get<0>()->size(), 2u);
  // A set, because the store promises no order for the hits.
  std::set<std::string> codes;
  for (const auto& hit : hits) {
    codes.insert(hit->code().value_or(""));
    EXPECT_EQ(hit->firstName(), "Maria");
    EXPECT_EQ(hit->lastName(), "Lopez");
    // Both vouchers belong to one customer, so the hash of the name must be the same in both.
    EXPECT_EQ(hit->hashName(), hits[0]->hashName());
    EXPECT_EQ(hit->email()->substr(0, 4), "m***");
  }
  EXPECT_EQ(codes, (std::set<std::string>{"BDB-1001-REDM", "BDB-1002-REDM"}));

  // Free text goes out encoded once and arrives as typed.
  sandbox().clearRequests();
  outcome = search("O'N");
  const auto request = onlyRequest("GET", "v2/merchants/10001/vouchers/search");
  EXPECT_EQ(request.queryValue("query"), "O'N");
  // Checks the text as sent: encoded twice, the apostrophe would read %2527 and the back end would
  // search for "O%27N".
  EXPECT_NE(request.rawQuery.find("query=O%27N"), std::string::npos);
  ASSERT_EQ(KVVoucherSearch::findAll().size(), 1u);
  EXPECT_EQ(KVVoucherSearch::findAll()[0]->code(), "BDB-1003-REDM");

  // No readable hit: the stored hits are emptied.
  sandbox().script("GET", "v2/merchants/10001/vouchers/search",
                   sandbox::Fault::withStatus(200, R"({"vouchers":[{"redemptionCode":"  "},{"consumer":{}}]})"));
  outcome = search("x");
  ASSERT_TRUE(outcome.get<0>());
  // One hit has only blanks for a code and the other has no code. Both are dropped, and the search
  // still succeeds.
  EXPECT_TRUE(outcome.get<0>()->empty());
  EXPECT_TRUE(KVVoucherSearch::findAll().empty());
}

TEST_F(USVoucherClientTest, AnOlderSearchNeverReplacesTheHitsOfANewerOne) {
  logInOwner();
  SearchOutcome older;
  SearchOutcome newer;
  // Started without waiting, so that the second search begins while this one is still out.
  ASSERT_TRUE(client()->getVouchersWithQuery("lop", older.callback()));
  ASSERT_TRUE(client()->getVouchersWithQuery("wei", newer.callback()));
  ASSERT_TRUE(waitFor([&] { return older.done() && newer.done(); }));
  // The replaced search must still answer its caller, once, with an error that net::isCancelled
  // recognises. Without that a caller would wait for ever, and without the special error it would
  // show a failure to the user.
  EXPECT_EQ(older.calls, 1);
  ASSERT_TRUE(older.get<1>());
  EXPECT_TRUE(net::isCancelled(*older.get<1>()));
  ASSERT_TRUE(newer.get<0>());
  // Only the hit of "wei" is stored; the Lopez vouchers that "lop" finds must not appear,
  // whichever answer came first.
  ASSERT_EQ(KVVoucherSearch::findAll().size(), 1u);
  EXPECT_EQ(KVVoucherSearch::findAll()[0]->code(), "BDB-3002-KEEP");
}

// MARK: Redemption and edit

TEST_F(USVoucherClientTest, ARedeemedVoucherStaysRedeemed) {
  logInOwner();
  auto voucher = found("BDB-1001-REDM");
  ASSERT_TRUE(voucher);
  // The bill travels on the voucher itself: redeemVoucher has no amount parameters and reads them
  // from the object.
  voucher->setAmountSpentValue(1500);
  auto outcome = redeem(voucher);
  ASSERT_FALSE(outcome.get<1>());
  EXPECT_EQ(outcome.get<0>(), voucher);
  EXPECT_EQ(voucher->status(), "redeemed");

  const auto request = onlyRequest("POST", redemptionPath(kRedeemableUuid));
  EXPECT_EQ(queryOf(request), withIds({}));
  // The whole body is compared, so an extra key fails as well. The tip was never set and goes out
  // as 0 beside the bill.
  EXPECT_EQ(bodyOf(request), (Json{{"sourceType", "merchant-mobile"},
                                   {"deviceId", deviceId()},
                                   {"notes", "merchant-ios-" + deviceId()},
                                   {"totalBill", 1500},
                                   {"currencyCode", "USD"},
                                   {"totalTip", 0}}));
  // Kept as a snapshot, to show at the end that the second attempt changed nothing in the back
  // end.
  const Json first = sandboxVoucher(kRedeemableUuid)["redemption"];
  EXPECT_EQ(first["status"], "redeemed");
  EXPECT_EQ(first["totalBill"], 1500);
  EXPECT_EQ(first["sourceType"], "merchant-mobile");

  // A second redemption: 409 with the first one's time and source, which the voucher takes.
  voucher->setStatus("REDEEMABLE");
  voucher->setSourceType(std::nullopt);
  // An amount unlike the first, so that it would show in the sandbox's record if the second
  // redemption overwrote it.
  voucher->setAmountSpentValue(9999);
  outcome = redeem(voucher);
  // A 409 hands back both the voucher and the error, so a caller can't take a missing voucher as
  // the sign of failure.
  EXPECT_EQ(outcome.get<0>(), voucher);
  EXPECT_EQ(statusOf(outcome.get<1>()), 409);
  EXPECT_EQ(voucher->status(), "redeemed");
  EXPECT_EQ(voucher->sourceType(), "merchant-mobile");
  ASSERT_TRUE(voucher->usageDate());
  // Zeroed first, because strptime fills in only the fields its format names.
  std::tm parts{};
  ASSERT_TRUE(strptime(first["redeemedAt"].get<std::string>().c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts));
  // timegm reads the fields as UTC, matching the Z in the text; mktime would shift them by the
  // local offset.
  EXPECT_EQ(secondsSince1970(voucher->usageDate()), static_cast<double>(timegm(&parts)));
  EXPECT_EQ(sandboxVoucher(kRedeemableUuid)["redemption"], first);
}

TEST_F(USVoucherClientTest, AVoucherRedeemedElsewhereTakesTheServersRecord) {
  logInOwner();
  auto voucher = found("BDB-2001-USED");
  ASSERT_TRUE(voucher);
  // Remembered before the local copy is wiped, as the value the 409 has to bring back.
  const auto usedAt = voucher->usageDate();
  voucher->setStatus("REDEEMABLE");
  voucher->setUsageDate(std::nullopt);
  voucher->setSourceType(std::nullopt);
  const auto outcome = redeem(voucher);
  EXPECT_EQ(statusOf(outcome.get<1>()), 409);
  EXPECT_EQ(outcome.get<0>(), voucher);
  EXPECT_TRUE(voucher->isRedeemed());
  // The source of the redemption that really happened, not this client's own "merchant-mobile".
  EXPECT_EQ(voucher->sourceType(), "merchant-web");
  ASSERT_TRUE(voucher->usageDate());
  EXPECT_NEAR(secondsSince1970(voucher->usageDate()), secondsSince1970(usedAt), 60);
}

TEST_F(USVoucherClientTest, TheRedemptionBodyCarriesAmountsOnlyWhenThereAreAny) {
  logInOwner();
  auto voucher = found("BDB-1002-REDM");
  ASSERT_TRUE(voucher);
  const std::string path = redemptionPath(voucher->identifier().value_or(""));
  // The -1 keeps this answer in force for all the redemptions of this test. The sandbox therefore
  // never marks the voucher redeemed, and the same one can be sent again and again.
  sandbox().script("POST", path, sandbox::Fault::withStatus(200, "{}"), -1);
  const std::string fallback = "merchant-ios-" + deviceId();
  struct Case {
    const char* name;
    // Counts only above zero: with a tip of 0, a bill of 0 and one of -5 both send no amounts.
    std::optional<std::int64_t> bill;
    // When it is missing beside a bill it goes out as 0. A tip without a bill sends `totalTip` and
    // the currency, but no `totalBill`.
    std::optional<std::int64_t> tip;
    std::optional<std::string> location;
    Json amounts;  // besides sourceType, deviceId and notes
    // The value expected under `notes`, or nullopt when the key must be absent.
    std::optional<std::string> notes;
  };
  const Case cases[] = {
      {"nothing", 0, 0, std::nullopt, Json::object(), fallback},
      {"bill only", 1500, std::nullopt, std::nullopt, {{"totalBill", 1500}, {"currencyCode", "USD"}, {"totalTip", 0}}, fallback},
      {"tip only", std::nullopt, 200, std::nullopt, {{"currencyCode", "USD"}, {"totalTip", 200}}, fallback},
      {"negative bill", -5, 0, std::nullopt, Json::object(), fallback},
      {"empty location", 0, 0, "", Json::object(), std::nullopt},
      {"own location", 2000, 300, "Front desk", {{"totalBill", 2000}, {"currencyCode", "USD"}, {"totalTip", 300}}, "Front desk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sandbox().clearRequests();
    // The client reads the location from the store at the time of redemption, so it has to be in
    // place before the call.
    KVBasicStore::setNilString(c.location, kRedemptionLocation);
    voucher->setAmountSpent(c.bill);
    voucher->setTipAmount(c.tip);
    // The redemption of the round before left the voucher redeemed; this puts it back.
    voucher->setStatus("redeemable");
    ASSERT_FALSE(redeem(voucher).get<1>());
    Json expected = {{"sourceType", "merchant-mobile"}, {"deviceId", deviceId()}};
    if (c.notes) expected["notes"] = *c.notes;
    // Adds the amount keys to the fixed ones. For "bill only" that makes totalBill 1500, totalTip
    // 0 and USD beside the source, device and notes.
    expected.update(c.amounts);
    EXPECT_EQ(bodyOf(onlyRequest("POST", path)), expected);
  }

  // Without any currency the key is left out.
  voucher->setOption(nullptr);
  voucher->setCurrency(std::nullopt);
  // A bill is set so that amounts are sent at all. Otherwise the currency would be missing for
  // that reason alone, and the check would prove nothing.
  voucher->setAmountSpentValue(700);
  sandbox().clearRequests();
  ASSERT_FALSE(redeem(voucher).get<1>());
  EXPECT_FALSE(bodyOf(onlyRequest("POST", path)).contains("currencyCode"));
}

TEST_F(USVoucherClientTest, FailedRedemptionsHandBackTheVoucher) {
  logInOwner();
  auto voucher = found("BDB-1004-REDM");
  ASSERT_TRUE(voucher);
  const std::string path = redemptionPath(voucher->identifier().value_or(""));

  sandbox().script("POST", path, sandbox::Fault::withStatus(500));
  auto outcome = redeem(voucher);
  EXPECT_EQ(outcome.get<0>(), voucher);
  EXPECT_EQ(statusOf(outcome.get<1>()), 500);
  // After a 500 the voucher keeps its status, so it can be redeemed again.
  EXPECT_EQ(voucher->status(), "redeemable");

  // A 409 whose body is not JSON: redeemed, with no time or source known.
  voucher->setSourceType(std::string("merchant-web"));
  // Source and date are filled in first, so that it shows when the 409 clears them. Unknown values
  // have to go, because the old ones describe no redemption known to have happened.
  voucher->setUsageDate(foundation::Date::now());
  sandbox().script("POST", path, sandbox::Fault::withStatus(409, "already redeemed"));
  outcome = redeem(voucher);
  EXPECT_EQ(statusOf(outcome.get<1>()), 409);
  EXPECT_EQ(voucher->status(), "redeemed");
  EXPECT_FALSE(voucher->usageDate());
  EXPECT_FALSE(voucher->sourceType());

  // The back end refuses a refunded voucher.
  auto refunded = found("BDB-4001-RFND");
  ASSERT_TRUE(refunded);
  outcome = redeem(refunded);
  EXPECT_EQ(outcome.get<0>(), refunded);
  EXPECT_EQ(statusOf(outcome.get<1>()), 422);
  // Unlike a 409, a 422 leaves the voucher's status alone: the back end refused, and nothing says
  // that it was redeemed.
  EXPECT_EQ(refunded->status(), "refunded");
  EXPECT_EQ(sandboxVoucher("5a1f0c3e-0010-4b6e-8c1a-000001000110")["redemption"]["status"], "refunded");
}

// A bill and tip edited again (another screen) while the first edit is still out: nothing goes
// while it is out, and the second is told the first's answer when it asks the same totals; asking
// other totals, the voucher is looked up once the first is answered (the first's totals found are
// the merchant's own) and the new totals are sent over them.
TEST_F(USVoucherClientTest, ASecondEditWhileTheFirstIsOutSendsNothingUntilItsAnswer) {
  struct Case {
    const char* name;
    std::int64_t secondBill;
    // How many PUTs must reach the back end: one when the second edit shares the first's answer,
    // two when it has totals of its own.
    std::size_t puts;
  };
  const Case cases[] = {{"the same totals: told the first's answer", 4200, 1},
                        {"other totals: looked up, then sent over the first's", 5000, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sandbox().reset();
    // The unsettled actions are shared by the whole process. An edit remembered from the round
    // before could otherwise affect how this round's edits are handled.
    KVUnsettledActions::shared().forgetAll();
    logInOwner();
    auto voucher = found("BDB-2001-USED");
    ASSERT_TRUE(voucher);
    sandbox().clearRequests();
    // Holds back the first answer, so that the second edit is certain to arrive while the first is
    // out.
    sandbox().script("PUT", redemptionPath(kRedeemedUuid), sandbox::Fault::delay(0.3));
    VoucherOutcome first;
    VoucherOutcome second;
    client()->editRedeemedVoucher(voucher, 4200, std::nullopt, first.callback());
    // Lets the first edit get under way before the second is asked for.
    foundation::RunLoop::main().drain();
    client()->editRedeemedVoucher(voucher, c.secondBill, std::nullopt, second.callback());
    foundation::RunLoop::main().drain();
    EXPECT_EQ(second.calls, 0) << "nothing told while the first is out";
    wait(second);
    wait(first);
    // Waits for whatever is still running, so that the count of PUTs below is final.
    finishRequestsInFlight();
    EXPECT_FALSE(first.get<1>());
    EXPECT_FALSE(second.get<1>()) << "the second told done, not \"not known\"";
    EXPECT_EQ(sandbox().requests("PUT", redemptionPath(kRedeemedUuid)).size(), c.puts);
    // The last totals asked for win on both sides. In the second round the bill goes from 3150 to
    // 4200 and then to 5000, on the voucher and in the sandbox.
    EXPECT_EQ(voucher->amountSpentValue(), c.secondBill);
    EXPECT_EQ(sandboxVoucher(kRedeemedUuid)["redemption"]["totalBill"], c.secondBill);
  }
}

TEST_F(USVoucherClientTest, AnEditChangesBillAndTip) {
  logInOwner();
  auto voucher = found("BDB-2001-USED");
  ASSERT_TRUE(voucher);
  auto outcome = edit(voucher, 4200, std::nullopt);
  ASSERT_FALSE(outcome.get<1>());
  EXPECT_EQ(outcome.get<0>(), voucher);
  EXPECT_EQ(voucher->amountSpentValue(), 4200);
  // No tip was given, so it stays at 450 and the body below has no `totalTip`.
  EXPECT_EQ(voucher->tipAmountValue(), 450);
  const auto request = onlyRequest("PUT", redemptionPath(kRedeemedUuid));
  EXPECT_EQ(queryOf(request), withIds({}));
  EXPECT_EQ(bodyOf(request), (Json{{"currencyCode", "USD"}, {"totalBill", 4200}}));

  // 0 is a real value here and clears the tip, while the missing bill keeps its 4200.
  ASSERT_FALSE(edit(voucher, std::nullopt, 0).get<1>());
  EXPECT_EQ(voucher->tipAmountValue(), 0);
  EXPECT_EQ(voucher->amountSpentValue(), 4200);

  // The back end kept both: a new look-up reads them.
  voucher->setAmountSpentValue(1);
  voucher = found("BDB-2001-USED");
  EXPECT_EQ(voucher->amountSpentValue(), 4200);
  EXPECT_EQ(voucher->tipAmountValue(), 0);

  // Only a redeemed voucher can be edited; the failure gives no voucher.
  auto unredeemed = found("BDB-1005-REDM");
  outcome = edit(unredeemed, 100, 10);
  // A failed edit differs from a failed redemption, which does hand the voucher back.
  EXPECT_FALSE(outcome.get<0>());
  EXPECT_EQ(statusOf(outcome.get<1>()), 422);
  // The refused bill of 100 must not stay on the voucher.
  EXPECT_EQ(unredeemed->amountSpentValue(), 0);

  // No currency known: "USD".
  voucher->setOption(nullptr);
  // A redemption without a known currency leaves the key out; an edit always needs one and falls
  // back to USD.
  voucher->setCurrency(std::nullopt);
  sandbox().clearRequests();
  ASSERT_FALSE(edit(voucher, 100, 10).get<1>());
  EXPECT_EQ(bodyOf(onlyRequest("PUT", redemptionPath(kRedeemedUuid)))["currencyCode"], "USD");
}

TEST_F(USVoucherClientTest, DemoVouchersAreRedeemedAndEditedLocally) {
  logInOwner();
  sandbox().clearRequests();
  VoucherOutcome lookedUp;
  // Demo calls are answered before they return, so the outcome can be read on the next line
  // without waiting.
  client()->getVoucherWithCode(KVVoucher::demoCodes()[0], std::nullopt, std::nullopt, lookedUp.callback());
  auto voucher = lookedUp.get<0>();
  ASSERT_TRUE(voucher);

  VoucherOutcome redeemed;
  client()->redeemVoucher(voucher, redeemed.callback());
  ASSERT_EQ(redeemed.calls, 1);
  EXPECT_EQ(voucher->status(), "redeemed");

  voucher->setTipAmountValue(300);
  VoucherOutcome edited;
  client()->editRedeemedVoucher(voucher, 1200, std::nullopt, edited.callback());
  ASSERT_EQ(edited.calls, 1);
  EXPECT_EQ(voucher->amountSpentValue(), 1200);
  // An edit of a demo voucher takes both amounts as given: the missing tip turns 300 into 0. With
  // a real voucher a missing tip keeps the old one, so the two paths must not be merged without
  // care.
  EXPECT_EQ(voucher->tipAmountValue(), 0);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

}  // namespace
