#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/KVBookingAPIClient.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/KVImpactReportAPIClient.h"
#include "Source/backend/KVMerchantAPIClient.h"
#include "Source/backend/KVMessageAPIClient.h"
#include "Source/backend/KVPaymentAPIClient.h"
#include "Source/backend/KVPlaceAPIClient.h"
#include "Source/backend/KVPushAPIClient.h"
#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/KVReviewsAPIClient.h"
#include "Source/backend/KVSalesAPIClient.h"
#include "Source/backend/KVVoucherAPIClient.h"
#include "Source/backend/model/KVBooking.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/KVCountryBlocker.h"
#include "Source/shell/KVGroundControlManager.h"
#include "Source/uikit/Alert.h"
#include "platform/foundation/Date.h"
#include "platform/net/DataTask.h"
#include "platform/ui/Application.h"
#include "tests/Source/backend/clients_deals_growth/ClientTestSupport.h"
#include "tests/support/RaiseBlock.h"

namespace {

using foundation::Json;

// Every request of every client leaves by the one door: while a block holds the application
// (here the required update kept from an earlier run, before its alert is up) none of them
// reaches the marketplace; each goes once when the block is lifted, and its caller hears its
// answer then, once. What a completion writes it shares with the test: a failed assertion ends
// the test while a request may still be under way, and the fixture lets it finish.
class RequestDoorTest : public ClientFamilyTest {
 protected:
  void SetUp() override {
    ClientFamilyTest::SetUp();
    KVRequestDoor::reset();
  }
  void TearDown() override {
    keepRequiredUpdate(false);
    KVRequestDoor::reset();
    ClientFamilyTest::TearDown();
  }

  struct Ask {
    const char* what;
    const char* method;
    // A part of the path the stand-in hears.
    const char* path;
    std::function<void(std::function<void()> done)> send;
  };

  std::vector<Ask> asks(const std::string& user, const std::string& password, bool emea,
                        const std::shared_ptr<KVBooking>& booking) {
    auto merchant = currentMerchant();
    std::vector<Ask> all = {
        {"auth: a login", "POST", "oauth/access_token",
         [user, password](auto done) {
           KVAPI::authClient()->authenticateUser(user, foundation::Secret(password), [done](auto&&...) { done(); });
         }},
        {"merchant: the accounts", "GET", "accounts",
         [user, password](auto done) {
           KVAPI::merchantClient()->getMerchantAccounts(user, foundation::Secret(password), [done](auto&&...) { done(); });
         }},
        {"merchant: the features", "GET", "features",
         [merchant](auto done) {
           KVAPI::merchantClient()->getMerchantFeaturesForMerchant(merchant, [done](auto&&...) { done(); });
         }},
        {"reviews", "GET", "", [](auto done) { KVAPI::reviewsClient()->getReviewsPage(1, 10, 0, [done](auto&&...) { done(); }); }},
        {"deals", "GET", "deals",
         [](auto done) { KVAPI::dealClient()->getDealsPage(1, 10, std::nullopt, [done](auto&&...) { done(); }); }},
        // The EMEA back end looks a code up by POST.
        {"vouchers: a look-up", emea ? "POST" : "GET", "",
         [](auto done) {
           KVAPI::voucherClient()->getVoucherWithCode(std::string("BDB-1001-REDM"), std::nullopt, std::nullopt,
                                                      [done](auto&&...) { done(); });
         }},
        {"messages", "GET", "messages",
         [](auto done) { KVAPI::messageClient()->getMessagesPage(1, 10, [done](auto&&...) { done(); }); }},
        {"push: a registration", "POST", "registration",
         [](auto done) {
           KVAPI::pushClient()->registerPushForChannels({"PAYMENT"}, "0506", [done](auto&&...) { done(); });
         }},
        {"payments", "GET", "payments",
         [](auto done) { KVAPI::paymentClient()->getPaymentsPage(1, 10, [done](auto&&...) { done(); }); }},
        {"sales", "GET", "",
         [](auto done) {
           const auto now = foundation::Date::now();
           KVAPI::salesClient()->getDailySalesSummaryFrom(now.addingTimeInterval(-7 * 86400.0), now,
                                                          [done](auto&&...) { done(); });
         }},
        {"places", "GET", "places",
         [merchant](auto done) { KVAPI::placeClient()->getPlacesByMerchant(merchant, [done](auto&&...) { done(); }); }},
        {"impact report", "GET", "",
         [](auto done) { KVAPI::impactReportClient()->getReportForAllDealsWithCompletion([done](auto&&...) { done(); }); }},
    };
    if (booking) {
      all.push_back({"bookings: a reply", "PUT", "reservation_requests", [booking](auto done) {
                       KVAPI::bookingClient()->modifyBooking(booking, KVBookingAPIClient::kActionConfirm, std::nullopt,
                                                             [done](auto&&...) { done(); });
                     }});
      all.push_back({"bookings: the pending ones", "GET", "reservation_requests", [](auto done) {
                       KVAPI::bookingClient()->getPendingBookingsLast90DaysWithOnCompletion([done](auto&&...) { done(); });
                     }});
    }
    return all;
  }

  std::shared_ptr<KVMerchant> currentMerchant() {
    auto configuration = KVConfigurationManager::sharedMananger().configuration();
    auto user = configuration ? configuration->appUser() : nullptr;
    return user ? user->merchantLogin() : nullptr;
  }

  std::shared_ptr<KVBooking> aPendingBooking() {
    auto listed = std::make_shared<Outcome<std::shared_ptr<KVBooking>>>();
    KVAPI::bookingClient()->getPendingBookingsLast90DaysWithOnCompletion([listed](const auto& bookings, const auto& error) {
      ++listed->calls;
      listed->error = error;
      if (bookings && !bookings->empty()) listed->result = bookings->front();
    });
    EXPECT_TRUE(waitFor([listed] { return listed->done(); }));
    return listed->result;
  }

  // The EMEA back end offers no bookings: nothing is sent for them there.
  void everyClientWaitsForTheLift(const std::string& user, const std::string& password, bool emea) {
    auto booking = emea ? nullptr : aPendingBooking();
    if (!emea) {
      ASSERT_TRUE(booking) << "the demo merchant has a pending booking";
    }
    for (const auto& ask : asks(user, password, emea, booking)) {
      SCOPED_TRACE(ask.what);
      sandbox().clearRequests();
      keepRequiredUpdate(true);
      ASSERT_TRUE(KVRequestDoor::isClosed());
      auto calls = std::make_shared<int>(0);
      ask.send([calls] { ++*calls; });
      EXPECT_EQ(KVRequestDoor::heldCount(), 1u) << "asked once, waiting at the door";
      EXPECT_EQ(net::DataTask::runningTaskCount(), 0u) << "nothing left";
      foundation::RunLoop::main().drain();
      EXPECT_EQ(*calls, 0) << "nothing is told while it waits";
      EXPECT_EQ(sandbox().requestCount(), 0u);

      keepRequiredUpdate(false);
      EXPECT_EQ(KVRequestDoor::heldCount(), 0u);
      ASSERT_TRUE(waitFor([calls] { return *calls > 0; }));
      ASSERT_TRUE(waitFor([] { return net::DataTask::runningTaskCount() == 0; }));
      foundation::RunLoop::main().drain();
      EXPECT_EQ(*calls, 1);
      const auto heard = sandbox().requests();
      ASSERT_EQ(heard.size(), 1u) << "once after the lift";
      EXPECT_EQ(heard[0].method, ask.method);
      EXPECT_NE(heard[0].path.find(ask.path), std::string::npos) << heard[0].path;
    }
  }
};

TEST_F(RequestDoorTest, EveryUSClientsRequestWaitsForTheLiftAndThenGoesOnce) {
  logInUS();
  everyClientWaitsForTheLift("owner@bluedoor.example", "bluedoor-demo", false);
}

TEST_F(RequestDoorTest, EveryEMEAClientsRequestWaitsForTheLiftAndThenGoesOnce) {
  logInEMEA();
  everyClientWaitsForTheLift("inhaber@lindenhof.example", "lindenhof-demo", true);
}

// Requests asked under a block all go after the lift, each once (two connections: they may reach
// the back end in either order); one its caller cancelled meanwhile goes nowhere; one whose login
// ended meanwhile (a logout) is never sent and its caller hears so once.
TEST_F(RequestDoorTest, WaitingRequestsGoOnceButNotWhenCancelledOrTheirLoginEnded) {
  logInUS();
  sandbox().clearRequests();
  keepRequiredUpdate(true);
  auto answered = std::make_shared<std::vector<std::string>>();
  KVAPI::messageClient()->getMessagesPage(1, 10, [answered](auto&&...) { answered->push_back("messages"); });
  KVAPI::paymentClient()->getPaymentsPage(1, 10, [answered](auto&&...) { answered->push_back("payments"); });
  ASSERT_EQ(KVRequestDoor::heldCount(), 2u);
  keepRequiredUpdate(false);
  ASSERT_TRUE(waitFor([answered] { return answered->size() == 2; }));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(answered->size(), 2u);
  const auto heard = sandbox().requests();
  ASSERT_EQ(heard.size(), 2u);
  const auto count = [&heard](const char* part) {
    return std::count_if(heard.begin(), heard.end(),
                         [part](const auto& request) { return request.path.find(part) != std::string::npos; });
  };
  EXPECT_EQ(count("messages"), 1);
  EXPECT_EQ(count("payments"), 1);

  // Cancelled by its caller while it waited.
  sandbox().clearRequests();
  keepRequiredUpdate(true);
  auto client = KVAPI::messageClient();
  // A GET of the client's own whose success and failure both count.
  const auto get = [&client](const std::shared_ptr<Outcome<bool>>& outcome) {
    return client->GET(client->createKVAPIPath()("v2/merchants"), [outcome](auto&&...) { ++outcome->calls; },
                       [outcome](const auto&, const foundation::DomainError& failed) {
                         ++outcome->calls;
                         outcome->error = failed;
                       });
  };
  auto cancelled = std::make_shared<Outcome<bool>>();
  auto task = get(cancelled);
  ASSERT_TRUE(task);
  task->cancel();
  ASSERT_TRUE(waitFor([cancelled] { return cancelled->done(); }));
  keepRequiredUpdate(false);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(cancelled->calls, 1);
  EXPECT_EQ(sandbox().requestCount(), 0u);

  // A logout while it waited: the login it was asked for has ended.
  keepRequiredUpdate(true);
  auto loggedOut = std::make_shared<Outcome<bool>>();
  get(loggedOut);
  KVTokenRenewal::shared().logOut();
  keepRequiredUpdate(false);
  ASSERT_TRUE(waitFor([loggedOut] { return loggedOut->done(); }));
  foundation::RunLoop::main().drain();
  EXPECT_EQ(loggedOut->calls, 1);
  ASSERT_TRUE(loggedOut->error);
  EXPECT_EQ(loggedOut->error->code(), KVTokenRenewal::loggedOutError().code());
  EXPECT_EQ(sandbox().requestCount(), 0u);
}

// A start restores a stored login of the blocked country before any window is made: the country
// block is decided for it at once, but its alert has nowhere to come up (that waits for the
// activation) and no required update is kept. The decision alone keeps the login's requests at
// the door, however long, and the log-out that ends the login drops them unsent.
TEST_F(RequestDoorTest, ACountryBlockDecidedBeforeItsAlertIsUpHoldsTheLoginsRequestsUntilItEnds) {
  logInUS();
  // The stored login's country is the blocked one; its server is still the sandbox, so that a
  // request let through would be heard.
  useServer("US_SANDBOX", "IL", KVCountryBlocker::kBlockedAPICountryCode);
  ASSERT_FALSE(ui::Application::shared().keyWindow()) << "a start before its first window";
  ASSERT_TRUE(KVConfigurationManager::sharedMananger().autologin());
  ASSERT_TRUE(KVCountryBlocker::applies());
  ASSERT_FALSE(KVApplicationBlock::isUp()) << "its alert is neither shown nor in line";
  ASSERT_EQ(Alert::numberOfWaitingAlerts(), 0u);
  ASSERT_FALSE(KVGroundControlManager::keptBlockApplies());

  auto& loop = foundation::RunLoop::main();
  loop.useManualClock(loop.now());
  sandbox().clearRequests();
  auto outcome = std::make_shared<Outcome<bool>>();
  KVAPI::messageClient()->getMessagesPage(1, 10, [outcome](const auto& messages, const auto& error) {
    ++outcome->calls;
    outcome->result = messages.has_value();
    outcome->error = error;
  });
  EXPECT_TRUE(KVRequestDoor::isClosed());
  EXPECT_EQ(KVRequestDoor::heldCount(), 1u) << "waiting at the door";
  EXPECT_EQ(net::DataTask::runningTaskCount(), 0u);
  // Past a whole exchange's deadline: waiting is not a failure, and nothing lets it out.
  loop.advance(KVAPIClient::kRequestDeadline + 1);
  loop.drain();
  EXPECT_EQ(outcome->calls, 0) << "nothing is told while it waits";
  EXPECT_EQ(KVRequestDoor::heldCount(), 1u);
  EXPECT_EQ(sandbox().requestCount(), 0u);

  // The log-out ends the login the block held; its request was made for that login.
  KVAPI::authClient()->logout();
  ASSERT_TRUE(waitFor([outcome] { return outcome->done(); }));
  loop.drain();
  EXPECT_FALSE(KVRequestDoor::isClosed());
  EXPECT_EQ(KVRequestDoor::heldCount(), 0u);
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->result);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->code(), KVTokenRenewal::loggedOutError().code());
  EXPECT_EQ(sandbox().requestCount(), 0u) << "dropped, never sent";
  loop.useSystemClock();
}

// A kept required update that this version is not older than, or that cannot be read, holds
// nothing: requests go at once.
TEST_F(RequestDoorTest, OnlyAKeptRequiredUpdateThatAppliesClosesTheDoor) {
  struct Case {
    const char* what;
    Json kept;
    bool closed;
  };
  const Case cases[] = {
      {"a newer version", Json{{"version", "99.0.0"}}, true},
      {"this version", Json{{"version", "3.4.1"}}, false},
      {"an older version", Json{{"version", "1.0.0"}}, false},
      {"a version that cannot be read", Json{{"version", "99.0"}}, false},
      {"no version", Json::object(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(KVBasicStore::setNilObject(c.kept, kRequiredUpdateBlock));
    EXPECT_EQ(KVRequestDoor::isClosed(), c.closed);
  }
}

}  // namespace
