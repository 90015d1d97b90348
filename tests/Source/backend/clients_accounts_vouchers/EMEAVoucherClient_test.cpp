/*
 * Runs the EMEA voucher client against the sandbox, logged in as the German demo merchant. A
 * verification posts codes and turns the answer into a stored voucher with its option; a
 * redemption posts that voucher's codes and updates the same object, so the redemption tests
 * verify first. The tests compare the recorded requests and the resulting vouchers, and script the
 * answers that have to be empty, sparse or failing. The last two cover what must end without any
 * request: operations this back end does not offer, and blank or demo codes.
 */
#include <gtest/gtest.h>

#include "Source/backend/KVEMEAVoucherAPIClient.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/backend/model/KVVoucherSearch.h"
#include "Source/shell/KVError.h"
#include "Source/shell/MTMerchantData.h"
#include "tests/Source/backend/clients_accounts_vouchers/AccountsVouchersFixture.h"

namespace {

using foundation::DomainError;
using foundation::Json;
using Vouchers = KVVoucherAPIClient::Vouchers;

using VoucherOutcome = Completion<std::shared_ptr<KVVoucher>, std::optional<DomainError>>;

constexpr const char* kVerify = "v2/DE/merchants/20001/verifications_multi";
constexpr const char* kRedeem = "v2/DE/merchants/20001/redemptions_multi";
constexpr const char* kBreakfastDeal = "c3f6e4f2-7d90-4e33-9f5c-000000002101";
constexpr const char* kBreakfastOption = "3e9d4051-af77-4c3d-b154-000005210011";

class EMEAVoucherClientTest : public AccountsVouchersTest {
 protected:
  // The base fixture must be up before the login, which switches to the DE back end. The login
  // sends requests of its own, so a test that counts every request clears the record first.
  void SetUp() override {
    AccountsVouchersTest::SetUp();
    logInLindenhof();
  }

  std::shared_ptr<KVVoucherAPIClient> client() { return KVAPI::voucherClient(); }

  // The callback writes into the local outcome, so wait has to see the completion, and let late
  // work run, before the outcome is returned. In it, get<0> is the voucher and get<1> the error.
  VoucherOutcome verify(const std::optional<std::string>& code, const std::optional<std::string>& customerCode = {},
                        const std::optional<std::string>& dealId = {}) {
    VoucherOutcome outcome;
    client()->getVoucherWithCode(code, customerCode, dealId, outcome.callback());
    wait(outcome);
    return outcome;
  }
  // Takes no deal or amounts of its own: what is sent comes from the voucher and from what the
  // client kept of its verification.
  VoucherOutcome redeem(const std::shared_ptr<KVVoucher>& voucher) {
    VoucherOutcome outcome;
    client()->redeemVoucher(voucher, outcome.callback());
    wait(outcome);
    return outcome;
  }
  // Several codes in one request, as the back end takes them.
  Json postList(const char* last, const Json& entries) {
    // Goes past getVoucherWithCode and redeemVoucher and posts the entries as given, so the back
    // end's own handling of a list shows. No voucher object is updated by it.
    auto api = client();
    auto maker = api->createKVAPIPath()("v2");
    maker->appendPathComponent("DE").appendPathComponent("merchants").appendPathComponent("20001").appendPathComponent(last);
    bool done = false;
    Json answer;
    api->POST(maker, KVAPIClient::JSONparameters{entries},
              [&](const auto&, const std::optional<Json>& response) {
                answer = response.value_or(Json());
                done = true;
              },
              [&](const auto&, const auto& error) {
                ADD_FAILURE() << error.localizedDescription();
                done = true;
              });
    EXPECT_TRUE(waitFor([&] { return done; }));
    return answer;
  }
  static std::vector<std::string> statuses(const Json& answer, const char* list) {
    std::vector<std::string> found;
    // A missing status becomes an empty string rather than being dropped, so the result keeps one
    // item per entry and can be compared in order.
    for (const auto& entry : answer.value(list, Json::array())) found.push_back(entry.value("merchantVoucherStatus", ""));
    return found;
  }
};

TEST_F(EMEAVoucherClientTest, VerificationStoresTheVoucherByCodeAndCustomerCodeWithItsOption) {
  auto outcome = verify("LH7K2P9Q", "4821");
  ASSERT_FALSE(outcome.get<1>());
  const auto voucher = outcome.get<0>();
  ASSERT_TRUE(voucher);

  const auto request = onlyRequest("POST", kVerify);
  // The query holds the client and device identifiers only; the codes travel in the body.
  EXPECT_EQ(queryOf(request), withIds({}));
  // Even a single code is sent as a list of one entry.
  EXPECT_EQ(bodyOf(request), (Json::array({{{"securityCode", "LH7K2P9Q"}, {"customerCode", "4821"}}})));

  EXPECT_EQ(voucher->identifier(), "LH7K2P9Q_4821");
  EXPECT_EQ(voucher->voucherTypeValue(), 1);
  EXPECT_EQ(voucher->mainCode(), "LH7K2P9Q");
  EXPECT_EQ(voucher->secondaryCode(), "4821");
  EXPECT_EQ(voucher->status(), "REDEEMABLE");
  EXPECT_TRUE(voucher->isUnRedeemed());
  EXPECT_FALSE(voucher->usageDate());
  ASSERT_TRUE(voucher->expirationDate());
  // 60 days are 5,184,000 seconds. The two minutes of tolerance cover the time between the making
  // of the voucher's date and this check.
  EXPECT_NEAR(voucher->expirationDate()->timeIntervalSince1970(),
              foundation::Date::now().timeIntervalSince1970() + 60 * 86400, 120);
  auto option = voucher->option();
  ASSERT_TRUE(option);
  EXPECT_EQ(option->identifier(), kBreakfastOption);
  EXPECT_EQ(option->apiDealId(), kBreakfastDeal);
  EXPECT_EQ(option->divisionId(), "berlin");

  // The same pair again is the same voucher and option.
  EXPECT_EQ(verify("LH7K2P9Q", "4821").get<0>(), voucher);
  // Counted over the whole store, so a second copy made beside the first would show.
  EXPECT_EQ(KVOption::findAll().size(), 1u);

  // Without a customer code, with a deal.
  outcome = verify("LH3M8X2R", std::nullopt, "70415");
  ASSERT_TRUE(outcome.get<0>());
  // A customer code that was not given is left out of the entry, not sent as null.
  EXPECT_EQ(bodyOf(sandbox().requests("POST", kVerify).back()),
            (Json::array({{{"securityCode", "LH3M8X2R"}, {"dealId", "70415"}}})));
  // The missing customer code goes into the identifier as the text (null), while the voucher's own
  // field stays unset. A look-up by identifier has to use the same text.
  EXPECT_EQ(outcome.get<0>()->identifier(), "LH3M8X2R_(null)");
  EXPECT_FALSE(outcome.get<0>()->secondaryCode());
}

TEST_F(EMEAVoucherClientTest, VerificationStatusesAreMapped) {
  struct Case {
    const char* code;
    std::optional<std::string> customerCode;
    const char* status;
    int errorCode;
    bool valid;  // a status the redemption can show
    bool hasOption;
  };
  // Apart from REDEEMABLE and ALREADY_REDEEMED, which carry 0, each status has its own error code
  // from 1 to 8. Validity and option are independent: SUSPENDED comes with an option yet is not
  // valid. The last two codes match no single voucher, so there is no deal to make an option from.
  const Case cases[] = {
      {"LH7K2P9Q", "4821", "REDEEMABLE", 0, true, true},
      {"LH5T1W6Y", "7730", "ALREADY_REDEEMED", 0, true, true},
      {"LH9B4N7C", "1204", "EXPIRED", 8, true, true},
      {"LH2D6F8G", "5561", "PAYMENT_REFUSED", 3, true, true},
      {"LH4L7M1N", "7783", "PAYMENT_EXPIRED", 4, true, true},
      {"LH8H3J5K", "6672", "WAITING_FOR_PAYMENT", 5, true, true},
      {"LH6P2Q9R", "8894", "PAYMENT_REFUNDED", 6, true, true},
      {"LH1S5T3V", "9905", "SUSPENDED", 7, false, true},
      {"LHDUP001", std::nullopt, "DUPLICATE_CODE", 2, false, false},
      {"NOSUCH42", std::nullopt, "CODE_DOES_NOT_EXIST", 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto outcome = verify(c.code, c.customerCode);
    // A voucher that cannot be redeemed is still a successful look-up: the reason is in its status
    // and error code, and the completion's error stays empty.
    ASSERT_FALSE(outcome.get<1>());
    const auto& voucher = outcome.get<0>();
    ASSERT_TRUE(voucher);
    EXPECT_EQ(voucher->status(), c.status);
    EXPECT_EQ(voucher->errorCode(), c.errorCode);
    EXPECT_EQ(voucher->isValidStatusAfterValidation(), c.valid);
    EXPECT_EQ(voucher->option() != nullptr, c.hasOption);
  }
  // Fetched from the store by identifier, which shows that the verification in the loop left the
  // voucher there.
  auto redeemed = KVVoucher::fetchWithIdentifier("LH5T1W6Y_7730");
  ASSERT_TRUE(redeemed);
  EXPECT_TRUE(redeemed->isRedeemed());
  ASSERT_TRUE(redeemed->usageDate());
  // The demo voucher was used two days ago, 172,800 seconds.
  EXPECT_NEAR(redeemed->usageDate()->timeIntervalSince1970(), foundation::Date::now().timeIntervalSince1970() - 2 * 86400,
              120);
  // The customer code tells the duplicates apart.
  EXPECT_EQ(verify("LHDUP001", "2222").get<0>()->status(), "REDEEMABLE");
}

TEST_F(EMEAVoucherClientTest, OptionsAndVouchersFromSparseAnswers) {
  // Only a deal id: it names the option and its deal.
  auto outcome = verify("LH0X4Y8Z");
  ASSERT_TRUE(outcome.get<0>());
  auto option = outcome.get<0>()->option();
  ASSERT_TRUE(option);
  EXPECT_EQ(option->identifier(), "70413");
  EXPECT_EQ(option->apiDealId(), "70413");

  // An empty list: a bare voucher of the codes given, no option, no error.
  sandbox().script("POST", kVerify, sandbox::Fault::withStatus(200, R"({"verificationStatusList":[]})"));
  outcome = verify("ZZ11", "B7");
  ASSERT_FALSE(outcome.get<1>());
  auto voucher = outcome.get<0>();
  ASSERT_TRUE(voucher);
  EXPECT_EQ(voucher->identifier(), "ZZ11_B7");
  EXPECT_EQ(voucher->mainCode(), "ZZ11");
  EXPECT_EQ(voucher->secondaryCode(), "B7");
  EXPECT_EQ(voucher->voucherTypeValue(), 1);
  // Without an entry there is no status to take, so it stays unset; code that reads the status has
  // to allow for that.
  EXPECT_FALSE(voucher->status());
  EXPECT_FALSE(voucher->option());

  // The answer's codes win over the typed ones; a missing customer code keeps the one given.
  sandbox().script("POST", kVerify, sandbox::Fault::withStatus(200, R"({"verificationStatusList":[
      {"securityCode":"ZZ11-CANON","merchantVoucherStatus":"REDEEMABLE","dealId":"555","dealUuid":"deal-555"}]})"));
  voucher = verify("ZZ11", "B7").get<0>();
  ASSERT_TRUE(voucher);
  // The identifier comes from the typed pair, not from the answer: the main code changes to
  // ZZ11-CANON while the key stays ZZ11_B7, so typing the same pair again leads to the same
  // voucher.
  EXPECT_EQ(voucher->identifier(), "ZZ11_B7");
  EXPECT_EQ(voucher->mainCode(), "ZZ11-CANON");
  EXPECT_EQ(voucher->secondaryCode(), "B7");
  ASSERT_TRUE(voucher->option());
  // With no option identifier in the answer, the deal id 555 stands in for it, and the deal's uuid
  // becomes the deal id. Above, where only 70413 was known, that one value filled both.
  EXPECT_EQ(voucher->option()->identifier(), "555");
  EXPECT_EQ(voucher->option()->apiDealId(), "deal-555");

  // An empty body differs from an empty list: it is an error, and no voucher is handed over.
  sandbox().script("POST", kVerify, sandbox::Fault::withStatus(200, ""));
  outcome = verify("ZZ11", "B7");
  EXPECT_FALSE(outcome.get<0>());
  EXPECT_EQ(outcome.get<1>()->code(), 1000);
}

TEST_F(EMEAVoucherClientTest, RedemptionSendsTheCodesAndTakesTheReportedStatus) {
  auto voucher = verify("LH7K2P9Q", "4821").get<0>();
  ASSERT_TRUE(voucher);
  // The amounts are sent as they are set, 2500 as totalBill and 300 as tip, with no conversion.
  voucher->setAmountSpentValue(2500);
  voucher->setTipAmountValue(300);
  auto outcome = redeem(voucher);
  ASSERT_FALSE(outcome.get<1>());
  // The voucher passed in is updated in place, so whoever holds it sees the new status.
  EXPECT_EQ(outcome.get<0>(), voucher);

  const auto request = onlyRequest("POST", kRedeem);
  EXPECT_EQ(queryOf(request), withIds({}));
  EXPECT_EQ(bodyOf(request), (Json::array({{{"securityCode", "LH7K2P9Q"},
                                            {"customerCode", "4821"},
                                            {"location", "merchant-ios-" + deviceId()},
                                            {"notes", "inhaber@lindenhof.example"},
                                            {"totalBill", 2500},
                                            {"tip", 300}}})));
  EXPECT_EQ(voucher->status(), "SUCCESSFULLY_REDEEMED");
  EXPECT_TRUE(voucher->isValidStatusAfterRedemption());
  ASSERT_TRUE(voucher->usageDate());
  // The answer must not wipe what the voucher held before: the customer code and the amount spent
  // stay.
  EXPECT_EQ(voucher->secondaryCode(), "4821");
  EXPECT_EQ(voucher->amountSpentValue(), 2500);

  // Redeemed stays redeemed: the back end reports it, with the first redemption's time.
  const auto firstUse = voucher->usageDate();
  // A repeated redemption ends without an error. Only the status tells it from a first one, so a
  // caller has to read both.
  outcome = redeem(voucher);
  ASSERT_FALSE(outcome.get<1>());
  EXPECT_EQ(voucher->status(), "ALREADY_REDEEMED");
  EXPECT_TRUE(voucher->isRedeemed());
  EXPECT_EQ(voucher->usageDate(), firstUse);

  // No amounts, no customer code: only the codes, location and login name.
  auto plain = verify("LH3M8X2R").get<0>();
  ASSERT_TRUE(plain);
  ASSERT_FALSE(redeem(plain).get<1>());
  EXPECT_EQ(bodyOf(sandbox().requests("POST", kRedeem).back()),
            (Json::array({{{"securityCode", "LH3M8X2R"},
                           {"location", "merchant-ios-" + deviceId()},
                           {"notes", "inhaber@lindenhof.example"}}})));
  EXPECT_EQ(plain->status(), "SUCCESSFULLY_REDEEMED");
}

TEST_F(EMEAVoucherClientTest, ARedemptionAnswerWithoutEntriesLeavesTheVoucher) {
  auto voucher = verify("LH7K2P9Q", "4821").get<0>();
  ASSERT_TRUE(voucher);
  sandbox().script("POST", kRedeem, sandbox::Fault::withStatus(200, R"({"redemptionStatusList":[]})"));
  auto outcome = redeem(voucher);
  // No error here does not mean redeemed: the answer reported nothing, and the status still reads
  // REDEEMABLE.
  EXPECT_FALSE(outcome.get<1>());
  EXPECT_EQ(outcome.get<0>(), voucher);
  EXPECT_EQ(voucher->status(), "REDEEMABLE");
  EXPECT_EQ(voucher->mainCode(), "LH7K2P9Q");

  // A 409 is an error like any other here.
  sandbox().script("POST", kRedeem, sandbox::Fault::withStatus(409, R"({"redemption":{"sourceType":"merchant-web"}})"));
  outcome = redeem(voucher);
  EXPECT_FALSE(outcome.get<0>());
  EXPECT_EQ(statusOf(outcome.get<1>()), 409);
  // The completion gets no voucher, but the one passed in keeps its state; the redemption
  // described in the 409's body is not taken over.
  EXPECT_EQ(voucher->status(), "REDEEMABLE");
}

// Two vouchers share a code and a customer code: the back end tells them apart by the deal only,
// so a redemption without it redeems neither, and the client's redemption names the deal its
// verification named.
TEST_F(EMEAVoucherClientTest, ARedemptionNamesTheDealItsVerificationNamed) {
  // Posted raw and without a dealId. The pair matches the vouchers of deals 70415 and 70412, so
  // the answer is DUPLICATE_CODE, and the verification below still finds the first of them
  // redeemable.
  Json answer = postList("redemptions_multi", Json::array({{{"securityCode", "LHDUP002"}, {"customerCode", "3333"}}}));
  EXPECT_EQ(statuses(answer, "redemptionStatusList"), std::vector<std::string>{"DUPLICATE_CODE"});

  auto voucher = verify("LHDUP002", "3333", "70415").get<0>();
  ASSERT_TRUE(voucher);
  EXPECT_EQ(voucher->status(), "REDEEMABLE");
  // The redemption is given no deal; the dealId in the body below is the one the client kept from
  // the verification.
  auto outcome = redeem(voucher);
  ASSERT_FALSE(outcome.get<1>());
  EXPECT_EQ(bodyOf(sandbox().requests("POST", kRedeem).back()),
            (Json::array({{{"securityCode", "LHDUP002"},
                           {"customerCode", "3333"},
                           {"dealId", "70415"},
                           {"location", "merchant-ios-" + deviceId()},
                           {"notes", "inhaber@lindenhof.example"}}})));
  EXPECT_EQ(voucher->status(), "SUCCESSFULLY_REDEEMED");
  // Only that deal's voucher was redeemed.
  EXPECT_EQ(verify("LHDUP002", "3333", "70415").get<0>()->status(), "ALREADY_REDEEMED");
  // The deal is no part of a voucher's identifier, so both deals' vouchers share one. Each status
  // is therefore read straight after its own verification.
  EXPECT_EQ(verify("LHDUP002", "3333", "70412").get<0>()->status(), "REDEEMABLE");
  // The deal a verification named is the merchant's: a logout forgets it with the rest.
  auto other = verify("LHDUP002", "3333", "70412").get<0>();
  ASSERT_TRUE(other);
  // Clears the merchant's data while the test still holds the voucher, so a redemption can still
  // be sent. Its outcome does not matter here, only that its body no longer names a deal.
  MTMerchantData::shared().clearAll();
  redeem(other);
  EXPECT_FALSE(bodyOf(sandbox().requests("POST", kRedeem).back())[0].contains("dealId"));
}

TEST_F(EMEAVoucherClientTest, SeveralCodesInOneRequest) {
  // The answers keep the order of the entries. A customer code is needed only where the code alone
  // is ambiguous: LH7K2P9Q is found without one, while LHDUP001 needs its 1111.
  Json answer = postList("verifications_multi", Json::array({{{"securityCode", "LH7K2P9Q"}},
                                                             {{"securityCode", "lh5t1w6y"}},
                                                             {{"securityCode", "LHDUP001"}, {"customerCode", "1111"}},
                                                             {{"securityCode", "NOSUCH42"}}}));
  EXPECT_EQ(statuses(answer, "verificationStatusList"),
            (std::vector<std::string>{"REDEEMABLE", "ALREADY_REDEEMED", "REDEEMABLE", "CODE_DOES_NOT_EXIST"}));
  // The code was sent in lower case; it is matched regardless of case and reported in its stored
  // form.
  EXPECT_EQ(answer["verificationStatusList"][1]["securityCode"], "LH5T1W6Y");

  // Entries take effect one after the other: the third repeats the first and already finds it
  // redeemed, and the refused one between them does not stop the list.
  answer = postList("redemptions_multi", Json::array({{{"securityCode", "LH3M8X2R"}, {"location", "Kasse 2"}},
                                                     {{"securityCode", "LH2D6F8G"}, {"customerCode", "5561"}},
                                                     {{"securityCode", "LH3M8X2R"}}}));
  EXPECT_EQ(statuses(answer, "redemptionStatusList"),
            (std::vector<std::string>{"SUCCESSFULLY_REDEEMED", "PAYMENT_REFUSED", "ALREADY_REDEEMED"}));
  // The repeat reports the time of the first redemption, not a new one.
  EXPECT_EQ(answer["redemptionStatusList"][0]["usageDate"], answer["redemptionStatusList"][2]["usageDate"]);

  // What the client makes of the first entry of such an answer.
  auto voucher = verify("LH3M8X2R").get<0>();
  ASSERT_TRUE(voucher);
  EXPECT_TRUE(voucher->isRedeemed());
}

TEST_F(EMEAVoucherClientTest, OperationsTheBackEndLacksCompleteAtOnceAndSendNothing) {
  sandbox().clearRequests();
  auto api = client();
  // Made directly in the store, because a verification would send a request and spoil the count at
  // the end.
  auto stored = KVVoucher::createEntity();
  stored->setIdentifier(std::string("LH7K2P9Q_4821"));

  Completion<std::optional<Vouchers>, std::optional<DomainError>> prefixed;
  api->getVouchersWithCodePrefix("LH", 1, 10, prefixed.callback());
  Completion<std::optional<Vouchers>, std::optional<std::int64_t>, std::optional<DomainError>> paged;
  api->getVouchersPage(1, 25, "", 529, std::nullopt, paged.callback());
  Completion<std::optional<std::vector<std::shared_ptr<KVVoucherSearch>>>, std::optional<DomainError>> searched;
  EXPECT_EQ(api->getVouchersWithQuery("Lopez", searched.callback()), nullptr);
  VoucherOutcome edited;
  api->editRedeemedVoucher(stored, 100, 10, edited.callback());

  // Read before the run loop gets a turn, so the completions must have been called inside the
  // operations themselves.
  const std::optional<DomainError> errors[] = {prefixed.get<1>(), paged.get<2>(), searched.get<1>(), edited.get<1>()};
  // The sum alone could hide one completion called twice and another not at all; the loop below
  // rules that out, as an uncalled one would have no error.
  EXPECT_EQ(prefixed.calls + paged.calls + searched.calls + edited.calls, 4);
  for (const auto& error : errors) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KVError::kNotOfferedOnThisBackEnd);
    EXPECT_EQ(error->domain(), KVError::errorDomain());
    EXPECT_EQ(error->errorDescription(), "Not available");
    EXPECT_TRUE(error->localizedFailureReason());
  }
  EXPECT_FALSE(prefixed.get<0>());
  EXPECT_FALSE(paged.get<0>());
  EXPECT_FALSE(edited.get<0>());
  // The refused edit must not touch the voucher: the amount is still 0, not the 100 passed in.
  EXPECT_EQ(stored->amountSpentValue(), 0);
  foundation::RunLoop::main().drain();
  // Counted again once late work has run, to catch a second completion.
  EXPECT_EQ(prefixed.calls + paged.calls + searched.calls + edited.calls, 4);
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

TEST_F(EMEAVoucherClientTest, BlankAndDemoCodesNeverLeaveTheDevice) {
  sandbox().clearRequests();
  // Absent, empty and whitespace-only codes are treated alike, and the customer code given beside
  // them does not help.
  for (const auto& code : std::vector<std::optional<std::string>>{std::nullopt, "", "  \t"}) {
    VoucherOutcome outcome;
    // Called directly rather than through verify, whose wait would run the loop and hide a
    // completion that came late.
    client()->getVoucherWithCode(code, "4821", std::nullopt, outcome.callback());
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.get<1>()->code(), 9000);
  }
  VoucherOutcome demo;
  // Relies on the order of the demo codes: the fifth is the one answered as EXPIRED.
  client()->getVoucherWithCode(KVVoucher::demoCodes()[4], std::nullopt, std::nullopt, demo.callback());
  ASSERT_EQ(demo.calls, 1);
  auto voucher = demo.get<0>();
  ASSERT_TRUE(voucher);
  EXPECT_EQ(voucher->voucherTypeValue(), 1);
  EXPECT_EQ(voucher->status(), "EXPIRED");
  EXPECT_FALSE(voucher->retainsValueValue());

  VoucherOutcome redeemed;
  client()->redeemVoucher(voucher, redeemed.callback());
  ASSERT_EQ(redeemed.calls, 1);
  // A demo voucher is redeemed locally whatever its status, here from EXPIRED, and gets the plain
  // word redeemed instead of the back end's SUCCESSFULLY_REDEEMED.
  EXPECT_EQ(voucher->status(), "redeemed");
  foundation::RunLoop::main().drain();
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

}  // namespace
