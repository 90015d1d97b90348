// A redemption whose outcome is still open: how long the merchant can be kept waiting for it, and
// which read the record is measured against when the merchant presses again.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/KVRedemptionController.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVError.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Errors.h"
#include "sandbox/Fault.h"
#include "tests/Source/redemption/RedemptionTestSupport.h"

namespace {

// A voucher client whose redemption answers as the test says (none: never) and whose look-ups
// never answer: what a back end that stopped answering leaves the merchant with.
class UnansweringVoucherClient : public KVVoucherAPIClient {
 public:
  std::optional<foundation::DomainError> redemptionAnswer;  // none: the redemption never answers
  int redemptions = 0;
  int lookUps = 0;
  std::vector<VoucherCompletion> held;

  void getVoucherWithCode(const std::optional<std::string>&, const std::optional<std::string>&,
                          const std::optional<std::string>&, VoucherCompletion completion) override {
    ++lookUps;
    held.push_back(std::move(completion));
  }
  void getVouchersWithCodePrefix(const std::optional<std::string>&, std::int32_t, std::int32_t,
                                 VouchersCompletion completion) override {
    completion(std::nullopt, KVClientSupport::notOfferedError());
  }
  void getVouchersPage(std::int32_t, std::int32_t, const std::optional<std::string>&, std::int32_t,
                       const std::optional<std::string>&, VoucherPageCompletion completion) override {
    completion(std::nullopt, std::nullopt, KVClientSupport::notOfferedError());
  }
  Task getVouchersWithQuery(const std::string&, VoucherSearchCompletion completion) override {
    completion(std::nullopt, KVClientSupport::notOfferedError());
    return nullptr;
  }
  void redeemVoucher(const std::shared_ptr<KVVoucher>&, VoucherCompletion completion) override {
    ++redemptions;
    if (redemptionAnswer) return completion(nullptr, redemptionAnswer);
    held.push_back(std::move(completion));
  }
  void editRedeemedVoucher(const std::shared_ptr<KVVoucher>&, const std::optional<std::int64_t>&,
                           const std::optional<std::int64_t>&, VoucherCompletion completion) override {
    completion(nullptr, KVClientSupport::notOfferedError());
  }
};

class UnsettledRedemptionTest : public RedemptionSandboxTest {
 protected:
  void SetUp() override {
    RedemptionSandboxTest::SetUp();
    delegate_ = std::make_shared<RecordingControllerDelegate>();
    controller_.setDelegate(delegate_);
  }
  void TearDown() override {
    KVUnsettledActions::shared().forgetAll();
    KVBasicStore::setNilString(std::optional<std::string>(), kRedemptionLocation);
    RedemptionSandboxTest::TearDown();
  }

  // Validates against the sandbox and waits for the one answer.
  std::shared_ptr<KVVoucher> validated(const std::string& code) {
    delegate_->calls.clear();
    controller_.validateVoucherWithMainCode(code);
    settle([&] { return !delegate_->calls.empty(); });
    EXPECT_EQ(delegate_->calls.size(), 1u);
    if (delegate_->calls.empty()) return nullptr;
    EXPECT_EQ(delegate_->calls.front().kind, "validated");
    return delegate_->calls.front().voucher;
  }
  // Redeems against the sandbox and waits for the one answer.
  RecordingControllerDelegate::Call redeemed(const std::shared_ptr<KVVoucher>& voucher) {
    delegate_->calls.clear();
    controller_.redeemVoucher(voucher);
    settle([&] { return !delegate_->calls.empty(); });
    EXPECT_EQ(delegate_->calls.size(), 1u);
    return delegate_->calls.empty() ? RecordingControllerDelegate::Call{} : delegate_->calls.front();
  }
  // A voucher the fake client's redemption takes, never seen by the sandbox.
  static std::shared_ptr<KVVoucher> unansweredVoucher(const std::string& identifier) {
    auto voucher = KVVoucher::createEntity();
    voucher->setIdentifier(identifier);
    voucher->setMainCode("HELD-" + identifier);
    voucher->setVoucherType(std::int64_t{0});
    voucher->setStatus(std::string("redeemable"));
    return voucher;
  }
  static std::shared_ptr<UnansweringVoucherClient> unansweringClient() {
    auto client = std::make_shared<UnansweringVoucherClient>();
    KVAPIClientFields fields;
    fields.merchantId = "10001";
    fields.deviceId = "THIS-DEVICE";
    client->setFields(fields);
    return client;
  }

  KVRedemptionController controller_;
  std::shared_ptr<RecordingControllerDelegate> delegate_;
};

// Nothing holds the merchant past the bounds the back end's requests are given. Each bound is the
// number of seconds as written here: a test that asks the code for it would wait for ever along
// with it. Just under the bound nothing is told; at it the merchant hears what that way says: a
// check whose look-up never answers, and a press made while the same redemption is out, that the
// outcome is not known; a redemption whose answer never comes whole ends as timed out and is
// settled by the record (the back end made it: the redemption made).
TEST_F(UnsettledRedemptionTest, AnActionThatIsOutIsToldByItsWrittenBound) {
  enum class Way { kCheckNeverAnswers, kAnswerTricklesIn, kPressWhileOut };
  struct Case {
    const char* name;
    Way way;
    double bound;  // seconds of the manual clock, as written
    const char* told;
    long errorCode;  // 0: none
  };
  const Case cases[] = {
      {"the record's look-up never answers: the check's deadline", Way::kCheckNeverAnswers, 30, "failRedeem",
       KVError::kOutcomeUnknown},
      {"the redemption's answer trickles in: the request's whole deadline", Way::kAnswerTricklesIn, 90, "redeemed", 0},
      {"a press while the same redemption is out: the bound of a send and its checks", Way::kPressWhileOut, 150,
       "failRedeem", KVError::kOutcomeUnknown},
  };
  startDeviceAndBackEndClocksAtNow();
  logInOwner();
  KVBasicStore::setNilString(std::optional<std::string>(), kRedemptionLocation);
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KVUnsettledActions::shared().forgetAll();
    sandbox().clearRequests();
    // Who hears the bound: the merchant who pressed, or the one who pressed again meanwhile.
    auto heard = std::make_shared<RecordingControllerDelegate>();
    KVRedemptionController again;
    again.setDelegate(heard);
    std::shared_ptr<UnansweringVoucherClient> client;
    TableVoucher table{false, "BDB-1001-REDM", "5a1f0c3e-0001-4b6e-8c1a-000001000101"};
    if (c.way == Way::kAnswerTricklesIn) {
      controller_.setClientProviders([] { return KVAPI::voucherClient(); }, [] { return KVAPI::dealClient(); });
      redeemableAgain(table);
      auto voucher = validated(table.code);
      ASSERT_TRUE(voucher);
      // The back end redeems it, and its answer comes a byte now and then, never whole.
      sandbox().script("POST", table.redemptionPath(), sandbox::Fault::trickleAfterHandling(0.05, 400));
      delegate_->calls.clear();
      heard = delegate_;
      controller_.redeemVoucher(voucher);
      ASSERT_TRUE(waitFor([&] { return !sandbox().requests("POST", table.redemptionPath()).empty(); }));
    } else {
      client = unansweringClient();
      controller_.setClientProviders([client] { return client; }, [] { return nullptr; });
      again.setClientProviders([client] { return client; }, [] { return nullptr; });
      auto voucher = unansweredVoucher("held-" + std::to_string(++serial));
      delegate_->calls.clear();
      if (c.way == Way::kCheckNeverAnswers) {
        client->redemptionAnswer = net::makeError(net::kErrorTimedOut, "timed out");
        heard = delegate_;
        controller_.redeemVoucher(voucher);
        foundation::RunLoop::main().drain();
        ASSERT_EQ(client->lookUps, 1) << "the record asked";
      } else {
        controller_.redeemVoucher(voucher);
        foundation::RunLoop::main().drain();
        again.redeemVoucher(voucher);
        foundation::RunLoop::main().drain();
        ASSERT_EQ(client->redemptions, 1) << "sent once";
      }
    }
    settle(c.bound - 1);
    EXPECT_TRUE(heard->calls.empty()) << "told a second before the bound";
    settle(1);
    if (c.way == Way::kAnswerTricklesIn) {
      // The record's look-up goes out at the bound and answers at once.
      EXPECT_TRUE(waitFor([&] { return !heard->calls.empty(); })) << "not told at the bound";
    }
    ASSERT_EQ(heard->calls.size(), 1u) << "told once, at the bound";
    EXPECT_EQ(heard->calls.front().kind, c.told);
    if (c.errorCode != 0) {
      ASSERT_TRUE(heard->calls.front().error);
      EXPECT_EQ(heard->calls.front().error->code(), c.errorCode);
    } else {
      EXPECT_FALSE(heard->calls.front().error);
    }
    if (client) {
      EXPECT_EQ(client->redemptions, 1) << "never sent again";
      client->held.clear();
    } else {
      EXPECT_EQ(sandbox().requests("POST", table.redemptionPath()).size(), 1u) << "sent once";
    }
    heard->calls.clear();
    delegate_->calls.clear();
  }
}

// Two presses of one voucher whose outcome stays open: the record is read against the earliest
// press and the read that came before it, the two kept together. A read made for a later press
// came from a node whose clock runs 30 s ahead (as do the look-ups after it): set against the
// earliest press, it would place that press half a minute after the merchant made it, after the
// redemption the record holds. This device's redemption, from the press on by the earliest
// press's own read: the redemption made.
TEST_F(UnsettledRedemptionTest, TheEarliestOpenPressIsPlacedByItsOwnRead) {
  const TableVoucher table{false, "BDB-1003-REDM", "5a1f0c3e-0003-4b6e-8c1a-000001000103"};
  const double ahead = 30;
  startDeviceAndBackEndClocksAtNow();
  logInOwner();
  KVBasicStore::setNilString(std::optional<std::string>(), kRedemptionLocation);
  redeemableAgain(table);

  // The first read, by a node in time; the press ten seconds later never reaches the back end,
  // whose record then reads not redeemed: the press stays open.
  auto voucher = validated(table.code);
  ASSERT_TRUE(voucher);
  ASSERT_FALSE(voucher->isRedeemed());
  settle(10);
  sandbox().clearRequests();
  sandbox().script("POST", table.redemptionPath(), sandbox::Fault::withStatus(504));
  auto call = redeemed(voucher);
  EXPECT_EQ(call.kind, "failRedeem");
  ASSERT_TRUE(call.error);
  EXPECT_EQ(call.error->code(), KVRedemptionController::kNotRedeemedErrorCode);
  ASSERT_TRUE(KVUnsettledActions::shared().find(
      {KVAPI::voucherClient()->merchantId().value_or(""), KVActionKind::kRedemption,
       voucher->identifier().value_or("") + "\n" + voucher->mainCode().value_or("")}))
      << "the first press kept open";

  // Read again and pressed again: the read, the record looked up first and the look-up after the
  // press all come from the node ahead; the back end redeems it and a gateway loses the answer.
  settle(5);
  sandbox().script(table.lookUpMethod(), table.lookUpPath(), sandbox::Fault::datedApart(ahead), 3);
  voucher = validated(table.code);
  ASSERT_TRUE(voucher);
  ASSERT_FALSE(voucher->isRedeemed());
  settle(5);
  sandbox().script("POST", table.redemptionPath(), sandbox::Fault::statusAfterHandling(504));
  call = redeemed(voucher);
  EXPECT_EQ(call.kind, "redeemed") << (call.error ? call.error->localizedFailureReason().value_or("") : "");
  EXPECT_FALSE(call.error);
  ASSERT_TRUE(call.voucher);
  EXPECT_TRUE(call.voucher->isValidStatusAfterRedemption());
  EXPECT_EQ(sandbox().requests("POST", table.redemptionPath()).size(), 2u);
  EXPECT_EQ(sandbox().requests(table.lookUpMethod(), table.lookUpPath()).size(), 4u)
      << "the first press's look-up, the read, the look-up first, the look-up after the press";
  const auto held = redemptionHeld(table);
  EXPECT_TRUE(held.held);
  EXPECT_EQ(held.location, KVAPI::voucherClient()->deviceLocation());
}

}  // namespace
