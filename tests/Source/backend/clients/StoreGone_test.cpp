/*
 * Checks what the backend clients report when the object store disappears, both while a request is
 * in flight and before a request is made. A table of named operations covers the client families;
 * each operation starts one call and routes its answer into a shared Ending. The first test runs
 * every table entry against a freshly built, logged-in store, removes that store and then waits
 * for the answer. The second calls one client after the store is gone. Both depend on the
 * fixture's configuration_, which has to be let go and recreated in step with the store.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Source/backend/KVBookingAPIClient.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/KVImpactReportAPIClient.h"
#include "Source/backend/KVMerchantAPIClient.h"
#include "Source/backend/KVMessageAPIClient.h"
#include "Source/backend/KVPaymentAPIClient.h"
#include "Source/backend/KVPlaceAPIClient.h"
#include "Source/backend/KVReviewsAPIClient.h"
#include "Source/backend/KVSalesAPIClient.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "platform/store/Stack.h"
#include "tests/support/BackendSandboxFixture.h"

namespace {

using foundation::DomainError;
using foundation::Secret;

// How an operation ended: how often, with or without a result, with which error.
struct Ending {
  // Counts completions instead of just flagging one, because a second call would overwrite result
  // and error and otherwise go unnoticed.
  int calls = 0;
  bool result = false;
  std::optional<DomainError> error;
  // Each completion lambda reduces its own answer type to a single flag: a non-null pointer or an
  // optional that holds a value counts as a result. An empty page would therefore still count as
  // one.
  void operator()(bool withResult, const std::optional<DomainError>& failure) {
    ++calls;
    result = withResult;
    error = failure;
  }
};

// One operation of a client family, started with what a screen would hand it. Its completion
// shares the ending it writes: a failed assertion may end the test before the answer comes.
struct Operation {
  const char* name;
  std::function<void(const std::shared_ptr<Ending>&)> start;
};

class StoreGoneTest : public BackendSandboxFixture {
 protected:
  // Needs a logged-in user, since it dereferences appUser() and both login fields. The merchant
  // and dashboard info captured here come from the current store, so a list built before a
  // teardown must not be reused after the next setup.
  std::vector<Operation> operations() {
    auto user = configuration_->appUser();
    auto merchant = user->merchantLogin();
    auto info = KVDashboardInfo::createEntity();
    // The range given to bookings and sales is 1702592000 - 1700000000 = 2592000 seconds, which is
    // exactly 30 days.
    const auto from = foundation::Date::fromTimeIntervalSince1970(1700000000);
    const auto to = foundation::Date::fromTimeIntervalSince1970(1702592000);
    const std::string name = *user->loginName();
    const std::string password = *user->loginPassword();
    return {
        {"log in",
         [name, password](const std::shared_ptr<Ending>& e) {
           // The leading bool of this completion is ignored; only the presence of a user decides
           // whether there was a result.
           KVAPI::authClient()->authenticateUser(name, Secret(password),
                                                 [e](bool, const auto& u, const auto& error) { (*e)(u != nullptr, error); });
         }},
        {"merchant accounts",
         [name, password](const std::shared_ptr<Ending>& e) {
           KVAPI::merchantClient()->getMerchantAccounts(name, Secret(password),
                                                        [e](const auto& u, const auto& error) { (*e)(u != nullptr, error); });
         }},
        {"merchant features",
         [merchant](const std::shared_ptr<Ending>& e) {
           KVAPI::merchantClient()->getMerchantFeaturesForMerchant(
               merchant, [e](const auto& m, const auto& error) { (*e)(m != nullptr, error); });
         }},
        {"reviews page",
         [](const std::shared_ptr<Ending>& e) {
           KVAPI::reviewsClient()->getReviewsPage(1, 10, 0, [e](const auto& r, const auto& error) { (*e)(r.has_value(), error); });
         }},
        {"reviews summary",
         [info](const std::shared_ptr<Ending>& e) {
           KVAPI::reviewsClient()->getReviewsForDashboard(info, [e](const auto& i, const auto& error) { (*e)(i != nullptr, error); });
         }},
        {"deals page",
         [](const std::shared_ptr<Ending>& e) {
           KVAPI::dealClient()->getDealsPage(1, 10, std::nullopt,
                                             [e](const auto& d, const auto& error) { (*e)(d.has_value(), error); });
         }},
        {"deals summary",
         [info](const std::shared_ptr<Ending>& e) {
           KVAPI::dealClient()->getSummaryForDashboard(info, [e](const auto& i, const auto& error) { (*e)(i != nullptr, error); });
         }},
        {"vouchers page",
         [](const std::shared_ptr<Ending>& e) {
           // This completion has a middle argument between the vouchers and the error, which is
           // skipped here.
           KVAPI::voucherClient()->getVouchersPage(
               1, 25, std::nullopt, 0, std::nullopt,
               [e](const auto& v, const auto&, const auto& error) { (*e)(v.has_value(), error); });
         }},
        {"voucher search",
         [](const std::shared_ptr<Ending>& e) {
           KVAPI::voucherClient()->getVouchersWithQuery("blue", [e](const auto& v, const auto& error) { (*e)(v.has_value(), error); });
         }},
        {"messages page",
         [](const std::shared_ptr<Ending>& e) {
           KVAPI::messageClient()->getMessagesPage(1, 10, [e](const auto& m, const auto& error) { (*e)(m.has_value(), error); });
         }},
        {"payments page",
         [](const std::shared_ptr<Ending>& e) {
           KVAPI::paymentClient()->getPaymentsPage(1, 10, [e](const auto& p, const auto& error) { (*e)(p.has_value(), error); });
         }},
        {"last payment",
         [info](const std::shared_ptr<Ending>& e) {
           KVAPI::paymentClient()->getLastPaymentForDashboard(info,
                                                              [e](const auto& i, const auto& error) { (*e)(i != nullptr, error); });
         }},
        {"booking stats",
         [](const std::shared_ptr<Ending>& e) {
           KVAPI::bookingClient()->getBookingsStatsWithOnCompletion(
               [e](const auto& s, const auto& error) { (*e)(s != nullptr, error); });
         }},
        {"bookings",
         [from, to](const std::shared_ptr<Ending>& e) {
           KVAPI::bookingClient()->getBookingsFrom(from, to, {"pending"}, std::nullopt,
                                                   [e](const auto& b, const auto& error) { (*e)(b.has_value(), error); });
         }},
        {"sales",
         [from, to](const std::shared_ptr<Ending>& e) {
           KVAPI::salesClient()->getDailySalesSummaryFrom(from, to,
                                                          [e](const auto& s, const auto& error) { (*e)(s.has_value(), error); });
         }},
        {"places",
         [merchant](const std::shared_ptr<Ending>& e) {
           KVAPI::placeClient()->getPlacesByMerchant(merchant,
                                                     [e](const auto& p, const auto& error) { (*e)(p.has_value(), error); });
         }},
        {"impact report",
         [](const std::shared_ptr<Ending>& e) {
           KVAPI::impactReportClient()->getReportForAllDealsWithCompletion(
               [e](const auto& r, const auto& error) { (*e)(r != nullptr, error); });
         }},
    };
  }
};

// The store is torn down (and, in the second round, at once replaced by an empty one) while each
// operation's request is under way: every handler completes once, with an error and no result,
// and the new store stays empty.
TEST_F(StoreGoneTest, AnswersForAStoreThatIsGoneCompleteWithAnErrorAndTouchNothing) {
  // The list can only be built after a login, so the lambda logs in once just to learn its size.
  // The entities captured in that temporary list are released when the lambda returns, before the
  // loop takes down the store.
  const std::size_t count = [this] {
    logIn("owner@bluedoor.example", "bluedoor-demo");
    return operations().size();
  }();
  // With the 17 operations listed above, the two rounds make 34 runs, each with its own store and
  // login.
  for (const bool replaced : {false, true}) {
    for (std::size_t i = 0; i < count; ++i) {
      // configuration_ is an entity of the store about to go, so it is released before cleanUp()
      // and created again only once the new store is up.
      configuration_.reset();
      KVModel::cleanUp();
      ASSERT_TRUE(KVModel::setUpInMemoryStore());
      configuration_ = KVConfiguration::createEntity();
      configuration_->setClient_id(std::string(kClientId));
      useUS();
      logIn("owner@bluedoor.example", "bluedoor-demo");
      // Copied by value because the vector is a temporary that dies at the end of this statement.
      // Rebuilding the list gives the operation entities of this run's store, and the fixed order
      // keeps index i on the same operation.
      const Operation operation = operations()[i];
      SCOPED_TRACE(std::string(operation.name) + (replaced ? ", store replaced" : ", store torn down"));
      // Drops the requests made by the login, so the count checked below belongs to the operation
      // alone.
      sandbox().clearRequests();

      auto ending = std::make_shared<Ending>();
      operation.start(ending);
      // Proves the answer is still outstanding when the store goes; an operation that had already
      // completed would not exercise the teardown at all.
      ASSERT_EQ(ending->calls, 0) << "completed before its answer";
      configuration_.reset();
      KVModel::cleanUp();
      if (replaced) {
        ASSERT_TRUE(KVModel::setUpInMemoryStore());
      }

      ASSERT_TRUE(waitFor([ending] { return ending->calls > 0; }));
      // The wait stops at the first completion, so the remaining queued work is run to let a
      // duplicate one show up in the count.
      foundation::RunLoop::main().drain();
      // Shows that the error came from handling an answer, not from a refusal before sending as in
      // the next test.
      EXPECT_GT(sandbox().requestCount(), 0u);
      EXPECT_EQ(ending->calls, 1);
      EXPECT_FALSE(ending->result);
      EXPECT_TRUE(ending->error);
      if (ending->error) {
        // The same reason is expected in both rounds: a new store being present must not make a
        // handler for the old one succeed. The surrounding check is needed because EXPECT_TRUE
        // carries on after a failure and an empty optional must not be dereferenced.
        EXPECT_EQ(ending->error->userInfo().value("reason", ""), "no object store");
      }
      if (replaced) {
        // Zero is only a valid expectation because nothing, not even configuration_, has been
        // created in the replacement store by this point.
        EXPECT_EQ(KVManagedObject::currentContext()->registeredObjectCount(), 0u);
      }
    }
  }
}

TEST_F(StoreGoneTest, WithoutAStoreNothingIsSent) {
  logIn("owner@bluedoor.example", "bluedoor-demo");
  // The client is fetched while the store still exists, so the missing store is first met in the
  // call itself.
  auto client = KVAPI::reviewsClient();
  configuration_.reset();
  KVModel::cleanUp();
  sandbox().clearRequests();
  auto ending = std::make_shared<Ending>();
  client->getReviewsPage(1, 10, 0, [ending](const auto& r, const auto& error) { (*ending)(r.has_value(), error); });
  // No run loop turn comes before this check, so the completion must have run synchronously inside
  // getReviewsPage.
  ASSERT_EQ(ending->calls, 1) << "refused before the call returns";
  EXPECT_FALSE(ending->result);
  ASSERT_TRUE(ending->error);
  EXPECT_EQ(ending->error->userInfo().value("reason", ""), "no object store");
  // The condition never holds, so this waits out the whole 0.2 limit and gives a wrongly sent
  // request time to reach the sandbox before the count is read.
  waitFor([] { return false; }, 0.2);
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

}  // namespace
