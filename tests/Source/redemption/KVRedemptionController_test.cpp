#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVOption.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/KVRedemptionController.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Errors.h"
#include "sandbox/routes/MerchantScope.h"
#include "tests/Source/redemption/RedemptionTestSupport.h"

namespace {

using foundation::DomainError;

constexpr const char* kBreakfastDeal = "mobile/DE/deals/c3f6e4f2-7d90-4e33-9f5c-000000002101";
constexpr const char* kVerify = "v2/DE/merchants/20001/verifications_multi";

// A voucher client that answers what the test says, at once.
class ScriptedVoucherClient : public KVVoucherAPIClient {
 public:
  std::shared_ptr<KVVoucher> voucher;
  std::optional<DomainError> error;
  int calls = 0;

  void getVoucherWithCode(const std::optional<std::string>&, const std::optional<std::string>&,
                          const std::optional<std::string>&, VoucherCompletion completion) override {
    ++calls;
    completion(voucher, error);
  }
  void getVouchersWithCodePrefix(const std::optional<std::string>&, std::int32_t, std::int32_t,
                                 VouchersCompletion completion) override {
    completion(std::nullopt, error);
  }
  void getVouchersPage(std::int32_t, std::int32_t, const std::optional<std::string>&, std::int32_t,
                       const std::optional<std::string>&, VoucherPageCompletion completion) override {
    completion(std::nullopt, std::nullopt, error);
  }
  Task getVouchersWithQuery(const std::string&, VoucherSearchCompletion completion) override {
    completion(std::nullopt, error);
    return nullptr;
  }
  void redeemVoucher(const std::shared_ptr<KVVoucher>&, VoucherCompletion completion) override {
    ++calls;
    completion(voucher, error);
  }
  void editRedeemedVoucher(const std::shared_ptr<KVVoucher>&, const std::optional<std::int64_t>&,
                           const std::optional<std::int64_t>&, VoucherCompletion completion) override {
    completion(voucher, error);
  }
};

class KVRedemptionControllerTest : public RedemptionSandboxTest {
 protected:
  void SetUp() override {
    RedemptionSandboxTest::SetUp();
    delegate_ = std::make_shared<RecordingControllerDelegate>();
    controller_.setDelegate(delegate_);
  }

  // Validates and waits for the one answer.
  RecordingControllerDelegate::Call validate(const std::string& code, const std::optional<std::string>& customerCode = {},
                                             const std::optional<std::string>& dealId = {}) {
    delegate_->calls.clear();
    controller_.validateVoucherWithMainCode(code, customerCode, dealId);
    settle([&] { return !delegate_->calls.empty(); });
    EXPECT_EQ(delegate_->calls.size(), 1u);
    return delegate_->calls.empty() ? RecordingControllerDelegate::Call{} : delegate_->calls.front();
  }
  RecordingControllerDelegate::Call redeem(const std::shared_ptr<KVVoucher>& voucher) {
    delegate_->calls.clear();
    controller_.redeemVoucher(voucher);
    settle([&] { return !delegate_->calls.empty(); });
    EXPECT_EQ(delegate_->calls.size(), 1u);
    return delegate_->calls.empty() ? RecordingControllerDelegate::Call{} : delegate_->calls.front();
  }
  // The keeper's entry of the voucher's redemption for the merchant logged in (none: settled).
  static std::optional<KVUnsettledActions::Open> openRedemption(const KVVoucher& voucher) {
    return KVUnsettledActions::shared().find({KVAPI::voucherClient()->merchantId().value_or(""),
                                              KVActionKind::kRedemption, redemptionSubject(voucher)});
  }
  static std::string redemptionSubject(const KVVoucher& voucher) {
    return voucher.identifier().value_or("") + "\n" + voucher.mainCode().value_or("");
  }
  static long underlyingCode(const RecordingControllerDelegate::Call& call) {
    return call.error && call.error->underlyingError() ? call.error->underlyingError()->code() : -1;
  }

  KVRedemptionController controller_;
  std::shared_ptr<RecordingControllerDelegate> delegate_;
};

TEST_F(KVRedemptionControllerTest, USValidationResults) {
  logInOwner();
  struct Case {
    const char* code;
    const char* kind;
    bool withVoucher;
    long errorCode;       // 0: none
    long underlyingCode;  // -1: none
  };
  const Case cases[] = {
      {"BDB-1001-REDM", "validated", true, 0, -1},
      {"BDB-2001-USED", "validated", true, 0, -1},
      {"BDB-3001-EXPD", "validated", true, 0, -1},
      // A refunded or cancelled US voucher is no payment problem: refused with its own state.
      {"BDB-4001-RFND", "failValidate", true, 8000, 9},
      {"BDB-5002-CNCL", "failValidate", true, 8000, 10},
      {"BDB-6001-SUSP", "failValidate", true, 8000, 7},
      // Nobody has this code: the client's error, without voucher.
      {"NOSUCH-CODE", "failValidate", false, 8000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto call = validate(c.code);
    EXPECT_EQ(call.kind, c.kind);
    EXPECT_EQ(call.voucher != nullptr, c.withVoucher);
    EXPECT_EQ(call.error ? call.error->code() : 0, c.errorCode);
    EXPECT_EQ(underlyingCode(call), c.underlyingCode);
  }
  // The deals came with the vouchers: no deal request.
  EXPECT_TRUE(sandbox().requests("GET", "v2/deals").empty());
  for (const auto& request : sandbox().requests()) EXPECT_EQ(request.path.find("v2/deals/"), std::string::npos);

  const auto used = validate("BDB-2001-USED").voucher;
  ASSERT_TRUE(used);
  EXPECT_TRUE(used->isRedeemed());
  ASSERT_TRUE(used->usageDate());
  EXPECT_NEAR(used->usageDate()->timeIntervalSince1970(), foundation::Date::now().timeIntervalSince1970() - 86400, 120);
  const auto suspended = validate("BDB-6001-SUSP");
  ASSERT_TRUE(suspended.error && suspended.error->underlyingError());
  EXPECT_EQ(suspended.error->underlyingError()->errorDescription(), "This voucher is suspended.");
}

TEST_F(KVRedemptionControllerTest, EMEAValidationResults) {
  logInLindenhof();
  struct Case {
    const char* code;
    std::optional<std::string> customerCode;
    const char* kind;
    long errorCode;
    long underlyingCode;
  };
  const Case cases[] = {
      {"LH5T1W6Y", "7730", "validated", 0, -1},   // already redeemed
      {"LH9B4N7C", "1204", "validated", 0, -1},   // expired
      {"LH6P2Q9R", "8894", "validated", 0, -1},   // payment refunded
      {"LH1S5T3V", "9905", "failValidate", 8000, 7},
      {"NOSUCH42", std::nullopt, "failValidate", 8000, 1},
      {"LHDUP001", std::nullopt, "failValidate", 8100, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto call = validate(c.code, c.customerCode);
    EXPECT_EQ(call.kind, c.kind);
    EXPECT_TRUE(call.voucher);  // the EMEA back end answers every code with a voucher
    EXPECT_EQ(call.error ? call.error->code() : 0, c.errorCode);
    EXPECT_EQ(underlyingCode(call), c.underlyingCode);
  }
  // A duplicate found with a customer code.
  sandbox().script("POST", kVerify, sandbox::Fault::withStatus(200, R"({"verificationStatusList":[
      {"securityCode":"LHDUP001","customerCode":"1111","merchantVoucherStatus":"DUPLICATE_CODE"}]})"));
  const auto call = validate("LHDUP001", "1111");
  EXPECT_EQ(call.kind, "failValidate");
  ASSERT_TRUE(call.error);
  EXPECT_EQ(call.error->code(), 8200);
  EXPECT_EQ(call.error->domain(), KVError::errorDomain());
}

TEST_F(KVRedemptionControllerTest, AValidVoucherWaitsForItsDealButNeverFailsForIt) {
  logInLindenhof();
  auto call = validate("LH7K2P9Q", "4821");
  EXPECT_EQ(call.kind, "validated");
  EXPECT_EQ(sandbox().requests("GET", kBreakfastDeal).size(), 1u);

  // The deal fetch fails: still valid.
  KVDeal::deleteAll();
  sandbox().clearRequests();
  sandbox().script("GET", kBreakfastDeal, sandbox::Fault::withStatus(503));
  call = validate("LH7K2P9Q", "4821");
  EXPECT_EQ(call.kind, "validated");
  EXPECT_FALSE(call.error);
  EXPECT_EQ(sandbox().requests("GET", kBreakfastDeal).size(), 1u);
}

TEST_F(KVRedemptionControllerTest, ATransportFailureReachesTheDelegateWithoutVoucher) {
  logInOwner();
  sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
  const auto call = validate("BDB-1001-REDM");
  EXPECT_EQ(call.kind, "failValidate");
  EXPECT_FALSE(call.voucher);
  ASSERT_TRUE(call.error);
  EXPECT_EQ(net::statusCode(*call.error), 503);
}

TEST_F(KVRedemptionControllerTest, DemoCodesAreAnsweredAfterOneSecondWithoutARequest) {
  logInOwner();
  foundation::RunLoop::main().useManualClock();
  sandbox().clearRequests();
  const auto& codes = KVVoucher::demoCodes();
  for (const auto& code : codes) {
    SCOPED_TRACE(code);
    delegate_->calls.clear();
    controller_.validateVoucherWithMainCode(code);
    foundation::RunLoop::main().drain();
    foundation::RunLoop::main().advance(0.999);
    EXPECT_TRUE(delegate_->calls.empty());
    foundation::RunLoop::main().advance(0.001);
    ASSERT_EQ(delegate_->calls.size(), 1u);
    EXPECT_EQ(delegate_->calls[0].kind, "validated");  // every demo voucher has a state to show
    ASSERT_TRUE(delegate_->calls[0].voucher);
    EXPECT_TRUE(delegate_->calls[0].voucher->demoVoucherValue());
    foundation::RunLoop::main().advance(5);
    EXPECT_EQ(delegate_->calls.size(), 1u);
  }
  EXPECT_EQ(clientRequestCount(), 0u);

  // The answer goes to the delegate of the moment; none, and it is dropped.
  delegate_->calls.clear();
  controller_.validateVoucherWithMainCode(codes[0]);
  auto later = std::make_shared<RecordingControllerDelegate>();
  controller_.setDelegate(later);
  foundation::RunLoop::main().advance(1.0);
  EXPECT_TRUE(delegate_->calls.empty());
  EXPECT_EQ(later->calls.size(), 1u);
  controller_.validateVoucherWithMainCode(codes[0]);
  later.reset();
  foundation::RunLoop::main().advance(1.0);
  EXPECT_TRUE(delegate_->calls.empty());
}

TEST_F(KVRedemptionControllerTest, USRedemptionAndTheAlreadyRedeemedAnswer) {
  logInOwner();
  auto voucher = validate("BDB-1001-REDM").voucher;
  ASSERT_TRUE(voucher);
  voucher->setAmountSpentValue(2500);
  voucher->setTipAmountValue(300);
  auto call = redeem(voucher);
  EXPECT_EQ(call.kind, "redeemed");
  EXPECT_EQ(call.voucher, voucher);

  call = redeem(voucher);
  EXPECT_EQ(call.kind, "failRedeem");
  EXPECT_EQ(call.voucher, voucher);
  ASSERT_TRUE(call.error);
  EXPECT_EQ(net::statusCode(*call.error), 409);
  EXPECT_TRUE(voucher->isRedeemed());
  EXPECT_EQ(voucher->sourceType(), "merchant-mobile");
}

TEST_F(KVRedemptionControllerTest, EMEARedemptionWithAStatusThatIsNoRedemption) {
  logInLindenhof();
  auto voucher = validate("LH3M8X2R").voucher;
  ASSERT_TRUE(voucher);
  auto call = redeem(voucher);
  EXPECT_EQ(call.kind, "redeemed");
  // Redeemed before: the back end says so in the status, which is no redemption.
  call = redeem(voucher);
  EXPECT_EQ(call.kind, "failRedeem");
  EXPECT_EQ(call.voucher, voucher);
  ASSERT_TRUE(call.error);
  EXPECT_EQ(call.error->code(), 10000);
  EXPECT_EQ(call.error->errorDescription(), "This voucher has already been redeemed.");
}

// A redirect in answer to a redemption is a failed redemption, whatever its target would answer.
TEST_F(KVRedemptionControllerTest, ARedirectedRedemptionIsNoRedemption) {
  sandbox().route("GET", "moved", sandbox::Server::RouteOptions{sandbox::Server::Access::Public, false},
                  [](sandbox::Call&, sandbox::Reply& reply) {
                    reply.json(200, {{"redemptionStatusList", {{{"merchantVoucherStatus", "SUCCESSFULLY_REDEEMED"}}}},
                                     {"status", "redeemed"}});
                  });
  auto check = [&](const std::shared_ptr<KVVoucher>& voucher, const std::string& path) {
    for (const int status : {301, 302, 303}) {
      SCOPED_TRACE(status);
      sandbox().clearRequests();
      sandbox().script("POST", path, sandbox::Fault::redirect(status, baseURL() + "moved"));
      auto call = redeem(voucher);
      EXPECT_EQ(call.kind, "failRedeem");
      ASSERT_TRUE(call.error);
      EXPECT_EQ(net::statusCode(*call.error), status);
      EXPECT_FALSE(voucher->isRedeemed());
      EXPECT_FALSE(voucher->isValidStatusAfterRedemption());
      EXPECT_TRUE(sandbox().requests("GET", "moved").empty());
      EXPECT_EQ(sandbox().requests("POST", path).size(), 1u);
    }
    // The back end never redeemed it: the redemption can still be made.
    EXPECT_EQ(redeem(voucher).kind, "redeemed");
  };
  logInOwner();
  auto us = validate("BDB-1001-REDM").voucher;
  ASSERT_TRUE(us);
  check(us, "v2/merchant_vouchers/vouchers/" + us->identifier().value_or("") + "/redemption");
  logInLindenhof();
  auto emea = validate("LH3M8X2R").voucher;
  ASSERT_TRUE(emea);
  check(emea, "v2/DE/merchants/20001/redemptions_multi");
}

// The voucher presented again on another screen while its redemption is out, and redeemed there
// too: nothing is sent, and that screen is told the first redemption's answer once it comes (the
// voucher redeemed), not "not known" at once. US and EMEA.
TEST_F(KVRedemptionControllerTest, ASecondRedemptionWhileTheFirstIsOutSendsNothingAndIsToldItsAnswer) {
  struct Market {
    std::string code;
    std::function<std::string(const KVVoucher&)> redemptionPath;
  };
  const Market markets[] = {
      {"BDB-1001-REDM",
       [](const KVVoucher& v) { return "v2/merchant_vouchers/vouchers/" + v.identifier().value_or("") + "/redemption"; }},
      {"LH3M8X2R", [](const KVVoucher&) { return std::string("v2/DE/merchants/20001/redemptions_multi"); }},
  };
  for (const auto& market : markets) {
    SCOPED_TRACE(market.code);
    if (market.code == "LH3M8X2R") {
      logInLindenhof();
    } else {
      logInOwner();
    }
    auto voucher = validate(market.code).voucher;
    ASSERT_TRUE(voucher);
    const std::string path = market.redemptionPath(*voucher);
    KVRedemptionController other;
    auto otherDelegate = std::make_shared<RecordingControllerDelegate>();
    other.setDelegate(otherDelegate);
    sandbox().clearRequests();
    sandbox().script("POST", path, sandbox::Fault::delay(0.3));
    delegate_->calls.clear();
    controller_.redeemVoucher(voucher);
    foundation::RunLoop::main().drain();
    other.redeemVoucher(voucher);
    foundation::RunLoop::main().drain();
    EXPECT_TRUE(otherDelegate->calls.empty()) << "nothing told before the first answer";
    settle([&] { return !otherDelegate->calls.empty() && !delegate_->calls.empty(); });
    finishRequestsInFlight();
    EXPECT_EQ(sandbox().requests("POST", path).size(), 1u) << "sent once";
    ASSERT_EQ(delegate_->calls.size(), 1u);
    EXPECT_EQ(delegate_->calls.front().kind, "redeemed");
    ASSERT_EQ(otherDelegate->calls.size(), 1u);
    EXPECT_EQ(otherDelegate->calls.front().kind, "redeemed");
    ASSERT_TRUE(otherDelegate->calls.front().voucher);
    EXPECT_TRUE(otherDelegate->calls.front().voucher->isValidStatusAfterRedemption());
  }
}

// One tap sends one redemption. When its answer is lost, the back end is asked for the voucher's
// state, and that is what the merchant is told.
TEST_F(KVRedemptionControllerTest, ALostRedemptionAnswerIsSettledByTheVouchersState) {
  struct Market {
    std::string code;
    std::function<std::string(const KVVoucher&)> redemptionPath;
    std::string stateMethod;
    std::string statePath;
  };
  const Market markets[] = {
      {"BDB-1001-REDM",
       [](const KVVoucher& v) { return "v2/merchant_vouchers/vouchers/" + v.identifier().value_or("") + "/redemption"; },
       "GET", "v2/merchant_vouchers"},
      {"LH3M8X2R", [](const KVVoucher&) { return std::string("v2/DE/merchants/20001/redemptions_multi"); }, "POST",
       kVerify},
  };
  for (const auto& market : markets) {
    SCOPED_TRACE(market.code);
    if (market.code == "LH3M8X2R") {
      logInLindenhof();
    } else {
      logInOwner();
    }
    auto voucher = validate(market.code).voucher;
    ASSERT_TRUE(voucher);
    const std::string path = market.redemptionPath(*voucher);

    // Lost before the back end acted, and the state cannot be asked either: the outcome is not
    // known, and said so around the loss.
    sandbox().clearRequests();
    sandbox().script("POST", path, sandbox::Fault::drop());
    sandbox().script(market.stateMethod, market.statePath, sandbox::Fault::withStatus(503));
    auto call = redeem(voucher);
    EXPECT_EQ(call.kind, "failRedeem");
    ASSERT_TRUE(call.error);
    EXPECT_EQ(call.error->code(), KVError::kOutcomeUnknown);
    EXPECT_EQ(underlyingCode(call), net::kErrorNetworkConnectionLost);
    EXPECT_EQ(sandbox().requests("POST", path).size(), 1u);
    EXPECT_EQ(sandbox().requests(market.stateMethod, market.statePath).size(), 1u);

    // Lost before the back end acted: the voucher is still redeemable, so it was not redeemed,
    // and the merchant reads that (not the loss, nor that the result is not known). The press
    // before it still open, the record is looked up first too.
    sandbox().clearRequests();
    sandbox().script("POST", path, sandbox::Fault::drop());
    call = redeem(voucher);
    EXPECT_EQ(call.kind, "failRedeem");
    ASSERT_TRUE(call.error);
    EXPECT_EQ(call.error->code(), KVRedemptionController::kNotRedeemedErrorCode);
    EXPECT_EQ(call.error->errorDescription(), KVLocalizedString("redemption_not_redeemed_title"));
    EXPECT_FALSE(voucher->isRedeemed());
    EXPECT_EQ(sandbox().requests("POST", path).size(), 1u);
    EXPECT_EQ(sandbox().requests(market.stateMethod, market.statePath).size(), 2u);

    // Lost after the back end redeemed it: the merchant's redemption is reported as made, never
    // as one made before. The EMEA record holds a date alone, after the press: it cannot tell
    // whose, and says what it holds. Read as not redeemed, the presses before stay open: looked
    // up first again.
    sandbox().clearRequests();
    sandbox().script("POST", path, sandbox::Fault::dropAfterHandling());
    call = redeem(voucher);
    ASSERT_TRUE(call.voucher);
    if (market.code == "LH3M8X2R") {
      EXPECT_EQ(call.kind, "failRedeem");
      ASSERT_TRUE(call.error);
      EXPECT_EQ(call.error->code(), KVRedemptionController::kRedemptionUnclearErrorCode);
      EXPECT_TRUE(call.voucher->isRedeemed());
    } else {
      EXPECT_EQ(call.kind, "redeemed");
      EXPECT_FALSE(call.error);
      EXPECT_TRUE(call.voucher->isValidStatusAfterRedemption());
    }
    EXPECT_EQ(sandbox().requests("POST", path).size(), 1u);
    EXPECT_EQ(sandbox().requests(market.stateMethod, market.statePath).size(), 2u);
  }
}

// A gateway's 502/503/504 says nothing of what the back end behind it did: the redemption it
// answered is settled by the voucher's state, like a lost answer, and one the back end made is
// the merchant's redemption, sent once.
TEST_F(KVRedemptionControllerTest, AGatewaysStatusAfterTheBackEndRedeemedIsTheRedemptionMade) {
  struct Case {
    bool emea;
    std::string code;
    int status;
  };
  const Case cases[] = {{false, "BDB-1001-REDM", 502}, {false, "BDB-1002-REDM", 503},
                        {false, "BDB-1003-REDM", 504}, {true, "LH3M8X2R", 504}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code + " " + std::to_string(c.status));
    if (c.emea) {
      logInLindenhof();
    } else {
      logInOwner();
    }
    auto voucher = validate(c.code).voucher;
    ASSERT_TRUE(voucher);
    const std::string path = c.emea ? std::string("v2/DE/merchants/20001/redemptions_multi")
                                    : "v2/merchant_vouchers/vouchers/" + voucher->identifier().value_or("") + "/redemption";
    const std::string stateMethod = c.emea ? "POST" : "GET";
    const std::string statePath = c.emea ? std::string(kVerify) : std::string("v2/merchant_vouchers");
    sandbox().clearRequests();
    sandbox().script("POST", path, sandbox::Fault::statusAfterHandling(c.status));
    auto call = redeem(voucher);
    ASSERT_TRUE(call.voucher);
    if (c.emea) {
      // A date alone, after the press: whose, the record cannot tell.
      EXPECT_EQ(call.kind, "failRedeem");
      ASSERT_TRUE(call.error);
      EXPECT_EQ(call.error->code(), KVRedemptionController::kRedemptionUnclearErrorCode);
      EXPECT_TRUE(call.voucher->isRedeemed());
    } else {
      EXPECT_EQ(call.kind, "redeemed");
      EXPECT_FALSE(call.error);
      EXPECT_TRUE(call.voucher->isValidStatusAfterRedemption());
    }
    EXPECT_EQ(sandbox().requests("POST", path).size(), 1u);
    EXPECT_EQ(sandbox().requests(stateMethod, statePath).size(), 1u);
  }
}

// A redemption the record holds counts as this press's only when its source, its location (the
// text this press sent, naming this device) and its time (not before the press) say so; another
// channel's or another device's is a redemption made elsewhere, with the record's time and source
// on the voucher; one at a location text the merchant stored (other devices may store it too)
// cannot be told from this press's. A record dated before the read that found the voucher not
// redeemed shows the back end's clocks disagreeing, never a redemption made before: this
// device's, or at a stored text, nobody can tell; this device's a day before is its earlier
// redemption. A stored text names no device: dated between that read and the press, within what
// the back end's clocks may disagree by, nobody can tell either, nor 5 minutes before the press
// after that read; 11 minutes before the press, it is another's. A press that only the look-up
// places (the read's Date unreadable) cannot call even a record a day older another's. The press's
// 504 never reached the back end: whatever the record holds is not its. The same whether the back
// end's clock is the device's, behind it or ahead of it: times are the back end's, on the manual
// clock.
TEST_F(KVRedemptionControllerTest, WhoseRedemptionTheRecordHoldsDecidesTheOutcome) {
  enum class Told { kRedeemed, kElsewhere, kUnclear };
  struct Case {
    const char* name;
    const char* source;
    std::optional<std::string> location;  // none: the text this press sends
    std::int64_t secondsFromPress;  // by the back end's clock
    std::optional<std::string> storedLocation;
    Told told;
    const char* says = "";  // what the message says of the place, when the record cannot tell
    double readBeforePress = 0;  // seconds from the read that found it not redeemed to the press
    bool readUndated = false;  // that read's Date cannot be read: the look-up alone places the press
  };
  const char* disagree = "The server's own times do not agree";
  const Case cases[] = {
      {"this device, after the press", "merchant-mobile", std::nullopt, 0, std::nullopt, Told::kRedeemed},
      {"this device, a minute before", "merchant-mobile", std::nullopt, -60, std::nullopt, Told::kUnclear, disagree},
      {"this device, before the voucher was read as not redeemed", "merchant-mobile", std::nullopt, -10, std::nullopt,
       Told::kUnclear, disagree},
      {"this device, between the read and the press", "merchant-mobile", std::nullopt, -6, std::nullopt,
       Told::kUnclear, disagree, 10},
      {"this device, a day before", "merchant-mobile", std::nullopt, -86400, std::nullopt, Told::kElsewhere},
      {"the merchant website", "merchant-web", std::nullopt, 0, std::nullopt, Told::kElsewhere},
      {"another device", "merchant-mobile", "merchant-ios-OTHER-DEVICE", 0, std::nullopt, Told::kElsewhere},
      {"another device, before the read", "merchant-mobile", "merchant-ios-OTHER-DEVICE", -60, std::nullopt,
       Told::kElsewhere},
      {"a stored location", "merchant-mobile", "Front desk", 0, "Front desk", Told::kUnclear, "at “Front desk”"},
      {"a stored location, before the read", "merchant-mobile", "Front desk", -60, "Front desk", Told::kUnclear,
       "at “Front desk”"},
      {"a stored location, between the read and the press", "merchant-mobile", "Front desk", -6, "Front desk",
       Told::kUnclear, "at “Front desk”", 10},
      {"a stored location, 5 min before the press, after the read", "merchant-mobile", "Front desk", -300,
       "Front desk", Told::kUnclear, "at “Front desk”", 360},
      {"a stored location, 11 min before the press, after the read", "merchant-mobile", "Front desk", -660,
       "Front desk", Told::kElsewhere, "", 720},
      // One placement of the press may be the wrong one: a record long before it is not enough.
      {"a stored location, a day before, the press placed once", "merchant-mobile", "Front desk", -86400,
       "Front desk", Told::kUnclear, "at “Front desk”", 0, true},
      {"a stored location, a day before", "merchant-mobile", "Front desk", -86400, "Front desk", Told::kElsewhere},
      // A stored empty text sends no location: the record names no place.
      {"a stored empty location", "merchant-mobile", "", 0, "", Told::kUnclear, "with no location"},
  };
  const TableVoucher table{false, "BDB-1002-REDM", "5a1f0c3e-0002-4b6e-8c1a-000001000102"};
  startDeviceAndBackEndClocksAtNow();
  logInOwner();
  for (const double backEndClock : {0.0, -3.0, -60.0, -600.0, 30.0, 600.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", back end " + std::to_string(static_cast<int>(backEndClock)) + " s");
      settle(1.0);
      runBackEndClockFromDevice(backEndClock);
      KVBasicStore::setNilString(c.storedLocation, kRedemptionLocation);
      redeemableAgain(table);
      if (c.readUndated) sandbox().script(table.lookUpMethod(), table.lookUpPath(), sandbox::Fault::datedAs("not a date"));
      auto voucher = validate(table.code).voucher;
      ASSERT_TRUE(voucher);
      ASSERT_FALSE(voucher->isRedeemed());
      if (c.readBeforePress > 0) settle(c.readBeforePress);
      const std::int64_t at = sandbox::nowSeconds() + c.secondsFromPress;
      const std::string location = c.location.value_or(KVAPI::voucherClient()->deviceLocation());
      sandbox().data().update([&](foundation::Json& data) {
        for (auto& entry : data["vouchers"]) {
          if (entry.value("uuid", "") != table.uuid) continue;
          entry["redemption"] = {
              {"status", "redeemed"}, {"redeemedAt", sandbox::formatZ(at)}, {"sourceType", c.source}, {"location", location}};
        }
      });
      sandbox().clearRequests();
      sandbox().script("POST", table.redemptionPath(), sandbox::Fault::withStatus(504));
      const auto call = redeem(voucher);
      EXPECT_EQ(sandbox().requests("GET", table.lookUpPath()).size(), 1u) << "the record, asked once";
      ASSERT_TRUE(call.voucher);
      switch (c.told) {
        case Told::kRedeemed:
          EXPECT_EQ(call.kind, "redeemed");
          EXPECT_FALSE(call.error);
          break;
        case Told::kElsewhere:
          EXPECT_EQ(call.kind, "failRedeem");
          ASSERT_TRUE(call.error);
          EXPECT_EQ(call.error->code(), KVRedemptionController::kRedeemedElsewhereErrorCode);
          EXPECT_TRUE(KVRedemptionController::wasRedeemedBefore(call.voucher, *call.error)) << "told as redeemed before";
          EXPECT_EQ(call.voucher->sourceType(), std::optional<std::string>(c.source));
          EXPECT_EQ(call.voucher->usageDate(), foundation::Date::fromTimeIntervalSince1970(static_cast<double>(at)));
          break;
        case Told::kUnclear:
          EXPECT_EQ(call.kind, "failRedeem");
          ASSERT_TRUE(call.error);
          EXPECT_EQ(call.error->code(), KVRedemptionController::kRedemptionUnclearErrorCode);
          EXPECT_TRUE(KVRedemptionController::isUnclearRedemption(*call.error));
          EXPECT_FALSE(KVRedemptionController::wasRedeemedBefore(call.voucher, *call.error));
          EXPECT_NE(call.error->localizedFailureReason().value_or("").find(c.says), std::string::npos)
              << call.error->localizedFailureReason().value_or("");
          EXPECT_EQ(call.error->localizedFailureReason().value_or("").find("“”"), std::string::npos);
          break;
      }
    }
  }
  KVBasicStore::setNilString(std::optional<std::string>(), kRedemptionLocation);
}

// A voucher client whose answers carry no time of the back end's: the redemption's answer is lost
// (timed out), the look-up finds the record it is given.
class TimelessVoucherClient : public ScriptedVoucherClient {
 public:
  std::shared_ptr<KVVoucher> record;
  int lookUps = 0;

  void getVoucherWithCode(const std::optional<std::string>&, const std::optional<std::string>&,
                          const std::optional<std::string>&, VoucherCompletion completion) override {
    ++lookUps;
    completion(record, std::nullopt);
  }
  void redeemVoucher(const std::shared_ptr<KVVoucher>& voucher, VoucherCompletion completion) override {
    ++calls;
    completion(voucher, net::makeError(net::kErrorTimedOut, "timed out"));
  }
};

// Nothing places the press on the back end's clock (no answer said the back end's time): a record
// of this device's, dated a moment after the press by this machine's clock, cannot say whose it
// is; one dated long before cannot either, without a time of the back end's to read it against.
// A record of another device's is another's at any time.
TEST_F(KVRedemptionControllerTest, WithoutTheBackEndsTimeTheRecordCannotTellWhose) {
  struct Case {
    const char* name;
    const char* location;  // nothing: this device's
    double secondsFromNow;
    long code;
    const char* says;  // part of the message
  };
  const std::string unplaced = "The server did not say its own time";
  const Case cases[] = {
      {"this device, now", nullptr, 0, KVRedemptionController::kRedemptionUnclearErrorCode, unplaced.c_str()},
      {"this device, an hour before", nullptr, -3600, KVRedemptionController::kRedemptionUnclearErrorCode,
       unplaced.c_str()},
      {"another device", "merchant-ios-OTHER-DEVICE", 0, KVRedemptionController::kRedeemedElsewhereErrorCode,
       "through the merchant app"},
  };
  KVBasicStore::setNilString(std::optional<std::string>(), kRedemptionLocation);
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = std::make_shared<TimelessVoucherClient>();
    KVAPIClientFields fields;
    fields.deviceId = "THIS-DEVICE";
    client->setFields(fields);
    controller_.setClientProviders([client] { return client; }, [] { return nullptr; });
    const std::string identifier = "timeless-" + std::to_string(++serial);
    auto voucher = KVVoucher::createEntity();
    voucher->setIdentifier(identifier);
    voucher->setMainCode(std::string("TIMELESS-") + std::to_string(serial));
    voucher->setVoucherType(std::int64_t{0});
    voucher->setStatus(std::string("redeemable"));
    auto record = KVVoucher::createEntity();
    record->setIdentifier(identifier + "-record");
    record->setVoucherType(std::int64_t{0});
    record->setStatus(std::string("redeemed"));
    record->setSourceType(std::string("merchant-mobile"));
    record->setRedemptionLocation(std::string(c.location ? c.location : client->deviceLocation()));
    record->setUsageDate(foundation::Date::now().addingTimeInterval(c.secondsFromNow));
    client->record = record;
    delegate_->calls.clear();
    controller_.redeemVoucher(voucher);
    ASSERT_EQ(delegate_->calls.size(), 1u);
    EXPECT_EQ(client->lookUps, 1);
    EXPECT_EQ(delegate_->calls[0].kind, "failRedeem");
    ASSERT_TRUE(delegate_->calls[0].error);
    EXPECT_EQ(delegate_->calls[0].error->code(), c.code);
    const std::string told = delegate_->calls[0].error->errorDescription().value_or("") + " " +
                             delegate_->calls[0].error->localizedFailureReason().value_or("");
    EXPECT_NE(told.find(c.says), std::string::npos) << told;
  }
}

// A press read as not redeemed stays open: the next press is checked against it. The merchant
// stores a location text in between: the record holding the second press's text is one of the
// open presses', though a stored text cannot say which device.
TEST_F(KVRedemptionControllerTest, APressReadAsNotRedeemedStaysOpenForTheNextPress) {
  const TableVoucher table{false, "BDB-1003-REDM", "5a1f0c3e-0003-4b6e-8c1a-000001000103"};
  logInOwner();
  KVBasicStore::setNilString(std::optional<std::string>(), kRedemptionLocation);
  redeemableAgain(table);
  auto voucher = validate(table.code).voucher;
  ASSERT_TRUE(voucher);
  sandbox().clearRequests();
  sandbox().script("POST", table.redemptionPath(), sandbox::Fault::withStatus(504));
  auto call = redeem(voucher);
  EXPECT_EQ(call.kind, "failRedeem");
  ASSERT_TRUE(call.error);
  EXPECT_EQ(call.error->code(), KVRedemptionController::kNotRedeemedErrorCode);

  KVBasicStore::setNilString(std::string("Front desk"), kRedemptionLocation);
  sandbox().script("POST", table.redemptionPath(), sandbox::Fault::statusAfterHandling(504));
  call = redeem(voucher);
  EXPECT_EQ(call.kind, "failRedeem");
  ASSERT_TRUE(call.error);
  EXPECT_EQ(call.error->code(), KVRedemptionController::kRedemptionUnclearErrorCode);
  const auto held = redemptionHeld(table);
  EXPECT_TRUE(held.held);
  EXPECT_EQ(held.location, "Front desk");
  EXPECT_EQ(sandbox().requests("POST", table.redemptionPath()).size(), 2u);
  KVBasicStore::setNilString(std::optional<std::string>(), kRedemptionLocation);
}

// When neither the answer nor the voucher's state says what became of a redemption, the merchant
// is told that the outcome is not known (never that it failed). Their retry looks the record up
// first; read before it is up to date (not redeemed) it is sent, refused as already redeemed, and
// that refusal is checked against the back end and is the redemption they made: the record is
// read against the first press, the earlier on this machine's clock, however long the merchant
// took, wherever the wall clock stepped in between, and however long the machine slept (the back
// end's clock runs on meanwhile).
TEST_F(KVRedemptionControllerTest, AnUnknownRedemptionIsToldSoAndALaterRefusalIsCheckedFirst) {
  struct Between {
    const char* name;
    double wallStep;
    double slept;
  };
  const Between cases[] = {{"the wall clock set back a minute", -60, 0}, {"the machine asleep two hours", 0, 7200}};
  startDeviceAndBackEndClocksAtNow();
  logInOwner();
  for (const auto& between : cases) {
    SCOPED_TRACE(between.name);
    auto voucher = validate("BDB-1004-REDM").voucher;
    ASSERT_TRUE(voucher);
    const TableVoucher table{false, "BDB-1004-REDM", voucher->identifier().value_or("")};
    const std::string path = table.redemptionPath();
    sandbox().clearRequests();
    sandbox().script("POST", path, sandbox::Fault::statusAfterHandling(504));
    sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
    auto call = redeem(voucher);
    EXPECT_EQ(call.kind, "failRedeem");
    ASSERT_TRUE(call.error);
    EXPECT_EQ(call.error->domain(), KVError::errorDomain());
    EXPECT_EQ(call.error->code(), KVError::kOutcomeUnknown);
    EXPECT_EQ(call.error->errorDescription(), std::optional<std::string>("Result not known"));
    ASSERT_TRUE(call.error->underlyingError());
    EXPECT_EQ(net::statusCode(*call.error->underlyingError()), 504);

    // Half a minute later, and a wall clock step or a sleep meanwhile, the merchant tries again:
    // the record, not up to date yet, reads not redeemed; the back end refuses, having made the
    // first one.
    settle(30.0);
    foundation::RunLoop::main().stepWallClock(between.wallStep);
    foundation::RunLoop::main().machineSleeps(between.slept);
    if (between.slept > 0) keepBackEndClockWithDevice();
    sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(200, table.staleLookUp()));
    call = redeem(voucher);
    EXPECT_EQ(call.kind, "redeemed");
    EXPECT_FALSE(call.error);
    ASSERT_TRUE(call.voucher);
    EXPECT_TRUE(call.voucher->isValidStatusAfterRedemption());
    EXPECT_EQ(sandbox().requests("POST", path).size(), 2u);
    EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 3u);

    // Settled: a further refusal is the back end's own, told as it is.
    call = redeem(voucher);
    EXPECT_EQ(call.kind, "failRedeem");
    ASSERT_TRUE(call.error);
    EXPECT_EQ(net::statusCode(*call.error), 409);
    EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 3u);
    redeemableAgain(table);
  }
}

// A redemption left not known is kept by the one keeper of such actions, whatever controller
// sent it: the next press, from another screen's controller, looks the record up before sending
// anything, and the record holding this device's redemption settles it with the one request the
// back end had. US: the redemption made; EMEA, whose record holds a date alone: told as it holds it.
TEST_F(KVRedemptionControllerTest, ThePressAfterOneNotKnownLooksTheRecordUpFirst) {
  struct Market {
    TableVoucher voucher;
    const char* told;
    long errorCode;
  };
  const Market markets[] = {
      {{false, "BDB-1002-REDM", "5a1f0c3e-0002-4b6e-8c1a-000001000102"}, "redeemed", 0},
      {{true, "LH3M8X2R", ""}, "failRedeem", KVRedemptionController::kRedemptionUnclearErrorCode},
  };
  for (const auto& market : markets) {
    SCOPED_TRACE(market.voucher.code);
    if (market.voucher.emea) {
      logInLindenhof();
    } else {
      logInOwner();
    }
    redeemableAgain(market.voucher);
    auto voucher = validate(market.voucher.code).voucher;
    ASSERT_TRUE(voucher);
    const std::string path = market.voucher.redemptionPath();
    sandbox().clearRequests();
    sandbox().script("POST", path, sandbox::Fault::statusAfterHandling(504));
    sandbox().script(market.voucher.lookUpMethod(), market.voucher.lookUpPath(), sandbox::Fault::withStatus(503));
    auto call = redeem(voucher);
    EXPECT_EQ(call.kind, "failRedeem");
    ASSERT_TRUE(call.error);
    EXPECT_EQ(call.error->code(), KVError::kOutcomeUnknown);
    EXPECT_TRUE(openRedemption(*voucher)) << "kept open while not known";

    KVRedemptionController another;
    auto anotherDelegate = std::make_shared<RecordingControllerDelegate>();
    another.setDelegate(anotherDelegate);
    another.redeemVoucher(voucher);
    settle([&] { return !anotherDelegate->calls.empty(); });
    ASSERT_EQ(anotherDelegate->calls.size(), 1u);
    const auto& second = anotherDelegate->calls.front();
    EXPECT_EQ(second.kind, market.told);
    if (market.errorCode != 0) {
      ASSERT_TRUE(second.error);
      EXPECT_EQ(second.error->code(), market.errorCode);
    } else {
      EXPECT_FALSE(second.error);
      ASSERT_TRUE(second.voucher);
      EXPECT_TRUE(second.voucher->isValidStatusAfterRedemption());
    }
    EXPECT_EQ(sandbox().requests("POST", path).size(), 1u) << "looked up first, never sent again";
    EXPECT_EQ(sandbox().requests(market.voucher.lookUpMethod(), market.voucher.lookUpPath()).size(), 2u);
    EXPECT_FALSE(openRedemption(*voucher)) << "settled by the record";
  }
}

// Another merchant's open redemption of a voucher with the same codes is that merchant's alone:
// this merchant's press sends at once, its own entry is kept and settled apart, and the other's
// stays as it was.
TEST_F(KVRedemptionControllerTest, OneMerchantsOpenRedemptionNeverTouchesAnothers) {
  logInOwner();
  auto voucher = validate("BDB-1004-REDM").voucher;
  ASSERT_TRUE(voucher);
  const std::string path = "v2/merchant_vouchers/vouchers/" + voucher->identifier().value_or("") + "/redemption";
  const KVActionKey others{"another-merchant", KVActionKind::kRedemption, redemptionSubject(*voucher)};
  ASSERT_NE(others.merchant, KVAPI::voucherClient()->merchantId().value_or(""));
  KVUnsettledActions::shared().keep(others, std::string("the other merchant's press"),
                                    KVError::errorWithCode(KVError::kOutcomeUnknown));
  sandbox().clearRequests();
  sandbox().script("POST", path, sandbox::Fault::statusAfterHandling(504));
  sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
  auto call = redeem(voucher);
  ASSERT_TRUE(call.error);
  EXPECT_EQ(call.error->code(), KVError::kOutcomeUnknown);
  EXPECT_EQ(sandbox().requests("POST", path).size(), 1u) << "sent at once, nothing looked up first";
  EXPECT_TRUE(openRedemption(*voucher));

  call = redeem(voucher);
  EXPECT_EQ(call.kind, "redeemed");
  EXPECT_EQ(sandbox().requests("POST", path).size(), 1u);
  EXPECT_FALSE(openRedemption(*voucher));
  const auto other = KVUnsettledActions::shared().find(others);
  ASSERT_TRUE(other) << "the other merchant's stays open";
  const auto* sent = std::any_cast<std::string>(&other->sent);
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, "the other merchant's press");
}

TEST_F(KVRedemptionControllerTest, AnAnswerWithNeitherVoucherNorErrorStillEnds) {
  auto client = std::make_shared<ScriptedVoucherClient>();
  controller_.setClientProviders([client] { return client; }, [] { return nullptr; });

  controller_.validateVoucherWithMainCode("ANY");
  ASSERT_EQ(delegate_->calls.size(), 1u);
  EXPECT_EQ(delegate_->calls[0].kind, "failValidate");
  EXPECT_FALSE(delegate_->calls[0].voucher);
  EXPECT_EQ(delegate_->calls[0].error->code(), 1000);

  delegate_->calls.clear();
  controller_.redeemVoucher(nullptr);
  ASSERT_EQ(delegate_->calls.size(), 1u);
  EXPECT_EQ(delegate_->calls[0].kind, "failRedeem");
  EXPECT_FALSE(delegate_->calls[0].voucher);
  EXPECT_EQ(delegate_->calls[0].error->code(), 10000);
  EXPECT_FALSE(delegate_->calls[0].error->errorDescription());

  // An error wins over a voucher that came with it.
  client->voucher = KVVoucher::createEntity();
  client->voucher->setStatus(std::string("REDEEMABLE"));
  client->error = KVError::errorWithCode(7000);
  delegate_->calls.clear();
  controller_.validateVoucherWithMainCode("ANY");
  ASSERT_EQ(delegate_->calls.size(), 1u);
  EXPECT_FALSE(delegate_->calls[0].voucher);
  EXPECT_EQ(delegate_->calls[0].error->code(), 7000);
  // A failed redemption keeps the voucher that came back.
  delegate_->calls.clear();
  controller_.redeemVoucher(nullptr);
  ASSERT_EQ(delegate_->calls.size(), 1u);
  EXPECT_EQ(delegate_->calls[0].voucher, client->voucher);
}

TEST_F(KVRedemptionControllerTest, CodesWithControlCharactersAreRefusedWithoutARequest) {
  logInOwner();
  sandbox().clearRequests();
  struct Case {
    std::string code;
    std::optional<std::string> customerCode;
    std::optional<std::string> dealId;
  };
  const Case cases[] = {
      {"BDB-1001\n-REDM", std::nullopt, std::nullopt},
      {std::string("BDB\0", 4), std::nullopt, std::nullopt},
      {"BDB-1001-REDM", "12\t3", std::nullopt},
      {"BDB-1001-REDM", std::nullopt, "70\x7F"},
      {"BDB-\xFF", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    delegate_->calls.clear();
    controller_.validateVoucherWithMainCode(c.code, c.customerCode, c.dealId);
    ASSERT_EQ(delegate_->calls.size(), 1u);
    EXPECT_EQ(delegate_->calls[0].kind, "failValidate");
    EXPECT_FALSE(delegate_->calls[0].voucher);
    EXPECT_EQ(delegate_->calls[0].error->code(), 9000);
  }
  foundation::RunLoop::main().drain();
  EXPECT_EQ(clientRequestCount(), 0u);
}

TEST_F(KVRedemptionControllerTest, CodesNeverReachALogLine) {
  logInOwner();
  captureLog();
  validate("ZQX-SECRET-1");
  validate("BDB-1001-REDM");
  expectNowhere("ZQX-SECRET-1");
  expectNowhere("BDB-1001-REDM");
}

}  // namespace
