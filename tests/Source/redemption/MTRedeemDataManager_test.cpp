/*
 * Exercises MTRedeemDataManager against the sandbox back end: stored redemption settings, camera
 * permission, local voucher look-up and the reporting of validation results. Validation cases
 * mostly go through validate(), which installs a handler, starts the request and waits for the
 * answer; takeLabels() then empties the events recorded in ga_, so the next case starts from none.
 * Settings, camera permission and the main run loop are shared by the whole process, so the
 * fixture resets the first two around the tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Redeem/MTRedeemDataManager.h"
#include "Source/shell/KVBasicStore.h"
#include "platform/foundation/Queues.h"
#include "platform/services/CameraAuthorization.h"
#include "tests/Source/redemption/RedemptionTestSupport.h"

namespace {

// Has to equal the path the client posts to after logInLindenhof(), as the scripted duplicate
// answer is attached to it.
constexpr const char* kDataManagerVerify = "v2/DE/merchants/20001/verifications_multi";

class MTRedeemDataManagerTest : public RedemptionSandboxTest {
 protected:
  void SetUp() override {
    RedemptionSandboxTest::SetUp();
    // The permission lives in a shared object, so an answer given in an earlier test would
    // otherwise decide this one.
    services::CameraAuthorization::shared().reset();
  }
  void TearDown() override {
    // Camera requests pass through this queue; waiting first keeps late work from touching the
    // permission after its reset.
    foundation::GlobalQueue::shared().waitUntilIdle();
    services::CameraAuthorization::shared().reset();
    // Stored settings outlive the data manager that wrote them. Without this clearing, the checks
    // for defaults would depend on which test ran before.
    for (const char* key : {kLastRedemptionMode, kLastRedemptionCamera, kLastRedemptionScanMode,
                            kLastRedemptionKeyboard, kAutoredeemWarning}) {
      KVBasicStore::setNilObject(std::nullopt, key);
    }
    RedemptionSandboxTest::TearDown();
  }

  // What the handler was given. Voucher and error do not exclude each other: a refused validation
  // can carry both.
  struct Answer {
    int calls = 0;
    std::shared_ptr<KVVoucher> voucher;
    std::optional<foundation::DomainError> error;
    // Taken while the handler runs. It equals the number of expected labels only if tracking came
    // before the handler call.
    std::size_t eventsSeenByHandler = 0;
  };
  // Validates and waits for the handler.
  Answer validate(const std::string& code, const std::optional<std::string>& customerCode = {}) {
    Answer answer;
    // Installed before the request starts, so no answer can come before someone listens.
    dataManager_->setVoucherValidationHandler([this, &answer](const auto& voucher, const auto& error) {
      ++answer.calls;
      answer.voucher = voucher;
      answer.error = error;
      answer.eventsSeenByHandler = ga_->events.size();
    });
    dataManager_->validateVoucherWithMainCode(code, customerCode, std::nullopt);
    settle([&] { return answer.calls > 0; });
    EXPECT_EQ(answer.calls, 1) << "every validation is answered exactly once";
    return answer;
  }
  // The labels of "REDEMPTION" / "VALIDATE_RESULT" since the last call.
  std::vector<std::string> takeLabels() {
    std::vector<std::string> labels;
    for (const auto& event : ga_->events) {
      EXPECT_EQ(event.category, "REDEMPTION");
      EXPECT_EQ(event.action, "VALIDATE_RESULT");
      EXPECT_FALSE(event.value);
      // Keeps an event without label visible in the comparison instead of losing it.
      labels.push_back(event.label.value_or("(none)"));
    }
    ga_->events.clear();
    return labels;
  }

  // Built before SetUp() and before any login, so login and platform have to be looked up at each
  // call. It is a shared_ptr so that a test can drop it while an answer is pending.
  std::shared_ptr<MTRedeemDataManager> dataManager_ = std::make_shared<MTRedeemDataManager>();
};

TEST_F(MTRedeemDataManagerTest, RedemptionSettingsDefaultsAndStoredValues) {
  // Nothing stored.
  EXPECT_EQ(dataManager_->redemptionMode(), 1);
  // Camera and scan mode read as 0 when never chosen, whereas the redemption mode already falls
  // back to 1.
  EXPECT_EQ(dataManager_->lastCameraType(), 0);
  EXPECT_EQ(dataManager_->lastScanMode(), 0);
  EXPECT_FALSE(dataManager_->autoRedeemWarningShown());
  EXPECT_TRUE(dataManager_->isUSAPI());
  // The keyboard default follows the back end, 2 for US and 1 for EMEA, and the same instance
  // changes its answer after useEMEA().
  EXPECT_EQ(dataManager_->lastKeyboardType(), 2);
  useEMEA();
  EXPECT_FALSE(dataManager_->isUSAPI());
  EXPECT_EQ(dataManager_->lastKeyboardType(), 1);

  // Stored under their keys and read back, also by a new data manager.
  dataManager_->setRedemptionMode(3);
  // The values differ from the defaults in force, for example keyboard 2 against the EMEA default
  // 1, so a setter without effect would be noticed.
  dataManager_->setCameraType(2);
  dataManager_->setScanMode(1);
  dataManager_->setKeyboardType(2);
  dataManager_->setAutoRedeemWarningShown(true);
  struct Case {
    const char* key;
    double stored;
  };
  // The flag is kept as a number too: true is read back as 1.
  const Case cases[] = {{kLastRedemptionMode, 3}, {kLastRedemptionCamera, 2}, {kLastRedemptionScanMode, 1},
                        {kLastRedemptionKeyboard, 2}, {kAutoredeemWarning, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(KVBasicStore::numberForKey(c.key), c.stored);
  }
  auto again = std::make_shared<MTRedeemDataManager>();
  EXPECT_EQ(again->redemptionMode(), 3);
  EXPECT_EQ(again->lastCameraType(), 2);
  EXPECT_EQ(again->lastScanMode(), 1);
  EXPECT_EQ(again->lastKeyboardType(), 2);  // stored wins over the platform's default
  EXPECT_TRUE(again->autoRedeemWarningShown());

  // Writing through one instance and reading through the other shows that neither keeps its own
  // copy.
  again->setCameraType(1);
  again->setScanMode(2);
  again->setKeyboardType(1);
  again->setAutoRedeemWarningShown(false);
  EXPECT_EQ(dataManager_->lastCameraType(), 1);
  EXPECT_EQ(dataManager_->lastScanMode(), 2);
  EXPECT_EQ(dataManager_->lastKeyboardType(), 1);
  EXPECT_FALSE(dataManager_->autoRedeemWarningShown());
}

TEST_F(MTRedeemDataManagerTest, RedeemByNameFollowsTheMerchantsFlag) {
  EXPECT_FALSE(dataManager_->isMerchantbyNameEnabled());  // nobody logged in
  logInOwner();
  auto merchant = configuration_->appUser()->merchantLogin();
  ASSERT_TRUE(merchant);
  // The flag is changed on the logged-in merchant itself, and the data manager follows without a
  // new login.
  merchant->setByNameEnabled(false);
  EXPECT_FALSE(dataManager_->isMerchantbyNameEnabled());
  merchant->setByNameEnabled(true);
  EXPECT_TRUE(dataManager_->isMerchantbyNameEnabled());
}

TEST_F(MTRedeemDataManagerTest, CameraAnswerArrivesOnTheMainQueue) {
  auto& camera = services::CameraAuthorization::shared();
  camera.setAnswerWhenAsked(false);
  // Empty means no answer yet, which differs from an answer of false: the first check below tests
  // for emptiness, the later one for the refusal.
  std::optional<bool> granted;
  bool onMain = false;
  dataManager_->requestAccessForVideoMediaType([&](bool answer) {
    granted = answer;
    onMain = foundation::RunLoop::main().isMainThread();
  });
  EXPECT_FALSE(granted);  // never inside the call
  // The order matters: the global queue must finish before the main loop is drained, or the answer
  // may not have been posted yet.
  foundation::GlobalQueue::shared().waitUntilIdle();
  foundation::RunLoop::main().drain();
  ASSERT_TRUE(granted);
  EXPECT_FALSE(*granted);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(camera.statusForVideo(), services::CameraAuthorizationStatus::Denied);
  // Asked once; an empty callback is fine.
  dataManager_->requestAccessForVideoMediaType({});
  foundation::GlobalQueue::shared().waitUntilIdle();
  foundation::RunLoop::main().drain();
  EXPECT_EQ(camera.promptCount(), 1);
}

TEST_F(MTRedeemDataManagerTest, LocalLookUpByMainCodeAndCustomerCode) {
  auto voucher = KVVoucher::createEntity();
  voucher->setMainCode(std::string("LH7K2P9Q"));
  voucher->setSecondaryCode(std::string("4821"));
  // Without a customer code the main code alone decides; with one, it must equal the secondary
  // code as well, so "9999" finds nothing.
  EXPECT_EQ(dataManager_->getVoucherWithMainCode("LH7K2P9Q", std::nullopt, nullptr), voucher);
  EXPECT_EQ(dataManager_->getVoucherWithMainCode("LH7K2P9Q", std::string("4821"), nullptr), voucher);
  EXPECT_FALSE(dataManager_->getVoucherWithMainCode("LH7K2P9Q", std::string("9999"), nullptr));
  EXPECT_FALSE(dataManager_->getVoucherWithMainCode("lh7k2p9q", std::nullopt, nullptr));  // exact
}

TEST_F(MTRedeemDataManagerTest, EachUSValidationResultIsReportedBeforeTheHandlerHearsOfIt) {
  logInOwner();
  struct Case {
    const char* code;
    // True means no error. Used and expired vouchers count as valid here, because their state
    // could be told.
    bool valid;
    std::vector<std::string> labels;
  };
  // In the last code the hex escape ends at the hyphen, which is no hex digit, so exactly one
  // control character is inserted.
  const Case cases[] = {
      {"BDB-1001-REDM", true, {"VALID"}},
      {"BDB-2001-USED", true, {"USED"}},
      {"BDB-3001-EXPD", true, {"EXPIRED"}},
      {"BDB-3002-KEEP", true, {"VALID"}},  // expired but still redeemable
      // No voucher with the code: 8000 without voucher.
      {"NOSUCH-1", false, {"VOUCHER_ERROR"}},
      // A refunded voucher has no state the screens show: 8000 with the voucher.
      {"BDB-4001-RFND", false, {"VOUCHER_ERROR"}},
      // A code without readable text: refused by the client before any request, as a code
      // that does not exist (not as a failure of the network).
      {"   ", false, {"NOT_FOUND"}},
      // Control characters: refused before any request, as a code that does not exist.
      {"BDB-1001\x1b-REDM", false, {"NOT_FOUND"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto answer = validate(c.code);
    EXPECT_EQ(!answer.error, c.valid);
    EXPECT_EQ(answer.eventsSeenByHandler, c.labels.size());
    EXPECT_EQ(takeLabels(), c.labels);
  }
  // A failing server is labelled apart from an unknown code: NET_ERROR, not VOUCHER_ERROR.
  sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
  EXPECT_TRUE(validate("BDB-1001-REDM").error);
  EXPECT_EQ(takeLabels(), std::vector<std::string>{"NET_ERROR"});
}

TEST_F(MTRedeemDataManagerTest, EachEMEAValidationResultIsReported) {
  logInLindenhof();
  struct Case {
    const char* code;
    std::optional<std::string> customerCode;
    long errorCode;  // 0: valid
    std::vector<std::string> labels;
  };
  // Code 8000 covers both an unknown code and a voucher error, so only the label separates them.
  const Case cases[] = {
      {"LH7K2P9Q", "4821", 0, {"VALID"}},
      {"LH5T1W6Y", "7730", 0, {"USED"}},
      {"LH9B4N7C", "1204", 0, {"EXPIRED"}},
      {"LH6P2Q9R", "8894", 0, {}},  // a payment problem: shown, no event
      {"NOSUCH42", std::nullopt, 8000, {"NOT_FOUND"}},
      {"LH1S5T3V", "9905", 8000, {"VOUCHER_ERROR"}},
      {"LHDUP001", std::nullopt, 8100, {"DUPLICATED_CODE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto answer = validate(c.code, c.customerCode);
    EXPECT_EQ(answer.error ? answer.error->code() : 0, c.errorCode);
    EXPECT_TRUE(answer.voucher);
    EXPECT_EQ(takeLabels(), c.labels);
  }
  // The status is a duplicate again, but a customer code was given this time, which turns 8100
  // into 8200 and changes the label.
  sandbox().script("POST", kDataManagerVerify, sandbox::Fault::withStatus(200, R"({"verificationStatusList":[
      {"securityCode":"LHDUP001","customerCode":"1111","merchantVoucherStatus":"DUPLICATE_CODE"}]})"));
  EXPECT_EQ(validate("LHDUP001", "1111").error->code(), 8200);
  EXPECT_EQ(takeLabels(), std::vector<std::string>{"DUPLICATED_CUST_CODE"});
}

TEST_F(MTRedeemDataManagerTest, DemoCodesAreReportedAfterTheSimulatedSecond) {
  logInOwner();
  foundation::RunLoop::main().useManualClock();
  int calls = 0;
  dataManager_->setVoucherValidationHandler([&](const auto&, const auto&) { ++calls; });
  dataManager_->validateVoucherWithMainCode(KVVoucher::demoCodes()[1], std::nullopt, std::nullopt);
  // With the manual clock, time moves only here: 0.99 s leaves the answer pending, and the next
  // 0.01 s completes the second.
  foundation::RunLoop::main().advance(0.99);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(ga_->events.empty());
  foundation::RunLoop::main().advance(0.01);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(takeLabels(), std::vector<std::string>{"USED"});
  EXPECT_EQ(clientRequestCount(), 0u);
}

TEST_F(MTRedeemDataManagerTest, AnswersAfterTheDataManagerIsGoneReachNobody) {
  logInOwner();
  foundation::RunLoop::main().useManualClock();
  int calls = 0;
  dataManager_->setVoucherValidationHandler([&](const auto&, const auto&) { ++calls; });
  dataManager_->validateVoucherWithMainCode(KVVoucher::demoCodes()[0], std::nullopt, std::nullopt);
  // Holding the controller keeps it alive after the data manager is gone, so the pending demo
  // answer still has an owner when the second is over.
  auto controller = dataManager_->redemptionController();
  dataManager_.reset();
  // The controller refers to its delegate weakly; a strong reference would keep the data manager
  // alive and the handler would be called.
  EXPECT_TRUE(controller->delegate().expired());
  foundation::RunLoop::main().advance(1.0);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(ga_->events.empty());
}

}  // namespace
