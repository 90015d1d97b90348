#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <functional>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/model/KVBooking.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/bookings/MTBookingModules.h"
#include "Source/bookings/Module/MTBookingDataManager.h"
#include "Source/bookings/Pending/KVBookingPendingController.h"
#include "Source/bookings/Pending/KVBookingReplyStore.h"
#include "Source/shell/KVAppDelegate.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/KVQuitFlush.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/backend/KVAuthAPIClient.h"
#include "Source/backend/KVRequestDoor.h"
#include "platform/net/DataTask.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVBasicStore.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/ui/Application.h"
#include "tests/Source/bookings/BookingTestSupport.h"
#include "tests/support/RaiseBlock.h"
#include "tests/support/ScopedLogSink.h"
#include "tests/support/UnsureOutcome.h"

namespace {

using Action = KVBookingControllerAction;

// An accept of a request on each idiom's screens.
struct AcceptOnIdiom {
  const char* name;
  const char* booking;
  bool tablet;
};
constexpr AcceptOnIdiom kAcceptOnEachIdiom[] = {{"phone", "rr-10001-03", false}, {"tablet", "rr-10001-04", true}};

class PendingQueueTest : public BookingSandboxTest {
 protected:
  void SetUp() override {
    BookingSandboxTest::SetUp();
    auto done = std::make_shared<bool>(false);
    queue().updateRemoteBookings([done](bool success, const auto& error) {
      EXPECT_TRUE(success);
      EXPECT_FALSE(error);
      *done = true;
    });
    ASSERT_TRUE(waitFor([done] { return *done; }));
  }
  static KVBookingPendingController& queue() { return KVBookingPendingController::bookingController(); }
  static std::string statusOf(const std::string& id) {
    auto booking = KVBooking::fetchWithIdentifier(id);
    return booking ? booking->status().value_or("") : "gone";
  }
  // Queues a reply; UI positions and answers are written down.
  void perform(int type, const std::string& id, double delay) {
    queue().performAction(
        Action(type), id, delay, [this, id](long index) { ui.push_back(id + "@" + std::to_string(index)); },
        [this, id](bool success, const auto& error) {
          if (error && KVBookingPendingController::isNoFailure(*error)) {
            answers.push_back(id + " kept");
            return;
          }
          answers.push_back(id + (success ? " ok" : " failed " + std::to_string(error ? error->code() : 0)));
        });
  }

  // The pending listing, as the inbox, a push or an activation asks for it. The answer may come
  // after a wait that gave up: it writes what it shares.
  void refresh() {
    auto done = std::make_shared<bool>(false);
    queue().updateRemoteBookings([done](bool success, const auto&) {
      EXPECT_TRUE(success);
      *done = true;
    });
    ASSERT_TRUE(waitFor([done] { return *done; }));
  }
  // What the disk says of the replies (the writer has finished).
  static std::string keptFile() {
    EXPECT_TRUE(KVBookingReplyStore::shared().waitForWrites());
    auto bytes = foundation::Files::read(KVBookingReplyStore::filePath());
    return bytes ? bytes.value() : std::string();
  }
  // Every PUT the back end received, whatever its path.
  static std::size_t allPuts() {
    std::size_t count = 0;
    for (const auto& request : sandbox().requests()) count += request.method == "PUT" ? 1 : 0;
    return count;
  }
  // Settings, Log out, as the phone's settings do it: the token goes, the merchant's data is
  // cleared and the login screen would show.
  void logOut() {
    if (auto auth = KVAPI::authClient()) auth->logout();
    if (auto user = configuration_->appUser()) {
      user->setToken(std::nullopt);
      user->setLoginPassword(std::nullopt);
    }
    MTNotificationManager::postUserDidSignOutNotification();
  }
  // A login in the same run, up to the dashboard.
  void logInAgain(const std::string& user, const std::string& password) {
    ASSERT_TRUE(logIn(user, password));
    KVAPI::refreshConfiguration();
    MTNotificationManager::postMerchantDidChangeNotification();
    MTNotificationManager::postDashboardReadyNotification();
  }
  static std::size_t notices() { return services::LocalNotificationCenter::shared().presented().size(); }
  // The tablet's reply, as its cards send it.
  static void tabletReply(int type, const std::string& id) {
    MTBookingDataManager manager;
    if (type == Action::kTypeAccept) {
      manager.confirmBooking(id, std::nullopt, [](const auto&, const auto&) {}, {});
    } else {
      manager.declineBooking(id, [](const auto&, const auto&) {}, {});
    }
  }
  // An accept as each idiom sends it: the tablet's card at once (its answer written to `heard`,
  // which the completion shares: a failed assertion may end the test before it comes), the
  // phone's card after its undo time (its answer written to `answers`).
  void accept(const std::string& id, bool tablet, const std::shared_ptr<std::vector<std::string>>& heard) {
    if (tablet) {
      MTBookingDataManager manager;
      manager.confirmBooking(id, std::nullopt,
                             [heard](const auto&, const auto& error) {
                               heard->push_back(error ? "failed " + std::to_string(error->code()) : "ok");
                             },
                             {});
      return;
    }
    perform(Action::kTypeAccept, id, 0.4);
    advance(0.5);
    advance(1.0);
  }
  // A second at a time, for up to two of the longest retry delays, with the look-ups, the sends
  // and their notes on disk let through at each: whether `settled` came.
  bool retriedUntil(const std::function<bool()>& settled) {
    for (int second = 0; second < 2 * KVBookingPendingController::kMaxRetryDelay && !settled(); ++second) {
      advance(1.0);
      for (int step = 0; step < 3; ++step) {
        if (!waitFor([] { return net::DataTask::runningTaskCount() == 0; })) return false;
        if (!KVBookingReplyStore::shared().waitForWrites()) return false;
        foundation::RunLoop::main().drain();
      }
    }
    return settled();
  }
  // Every PUT's body for the request.
  std::vector<std::string> putBodies(const std::string& id) {
    std::vector<std::string> bodies;
    for (const auto& request : puts(id)) bodies.push_back(body(request).dump());
    return bodies;
  }

  std::vector<std::string> ui;
  std::vector<std::string> answers;
};

TEST_F(PendingQueueTest, TheInboxOrderIsTheSortedPendingList) {
  std::vector<std::string> ids;
  for (const auto& booking : queue().sortedPendingBookings()) ids.push_back(booking->identifier().value_or(""));
  EXPECT_EQ(ids, (std::vector<std::string>{"rr-10001-03", "rr-10001-08", "rr-10001-04", "rr-10001-01", "rr-10001-02",
                                           "rr-10001-11", "rr-10001-05"}));
  EXPECT_EQ(queue().bookingForIndex(6), queue().bookingWithId("rr-10001-05"));
  EXPECT_FALSE(queue().bookingForIndex(7));
  EXPECT_EQ(queue().indexForBookingId("rr-unknown"), KVBookingPendingController::kNotFound);
}

TEST_F(PendingQueueTest, UndoWithinTheDelaySendsNothing) {
  perform(Action::kTypeAccept, "rr-10001-01", 3.4);
  advance(2.0);
  perform(Action::kTypeUndo, "rr-10001-01", 0);
  EXPECT_TRUE(queue().actionBookings().empty());
  advance(5.0);
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(puts("rr-10001-01").empty());
  EXPECT_TRUE(ui.empty());
  EXPECT_EQ(statusOf("rr-10001-01"), "requested");
  EXPECT_FALSE(queue().hasEvalTimer());  // the first tick on an empty queue stops it
}

TEST_F(PendingQueueTest, ADueReplyIsAppliedAtTheNextTickAndSentOneSecondLater) {
  perform(Action::kTypeAccept, "rr-10001-01", 3.4);
  advance(3.45);
  EXPECT_TRUE(ui.empty());  // 3.4 s falls between two ticks
  advance(0.1);
  ASSERT_EQ(ui, (std::vector<std::string>{"rr-10001-01@3"}));
  EXPECT_EQ(statusOf("rr-10001-01"), "confirmed");
  EXPECT_TRUE(queue().actionBookings().empty());
  advance(0.9);
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(puts("rr-10001-01").empty());
  advance(0.1);
  ASSERT_TRUE(waitFor([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"rr-10001-01 ok"}));
  ASSERT_EQ(puts("rr-10001-01").size(), 1u);
  EXPECT_EQ(body(puts("rr-10001-01")[0]), (foundation::Json{{"status", "confirmed"}}));
  EXPECT_FALSE(queue().bookingWithId("rr-10001-01")->backupStatus());
}

// The reply's delay (the time to undo it) runs on the monotonic clock: a step of the wall clock
// while it waits neither sends it at once nor holds it longer.
TEST_F(PendingQueueTest, AWallClockStepMovesNoReplysDelay) {
  const struct {
    double wallStep;
    const char* id;
  } rows[] = {{60, "rr-10001-01"}, {-60, "rr-10001-02"}, {86400, "rr-10001-03"}, {-86400, "rr-10001-05"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "wall step " << row.wallStep);
    ui.clear();
    answers.clear();
    const std::string status = statusOf(row.id);
    perform(Action::kTypeAccept, row.id, 3.4);
    advance(1.0);
    foundation::RunLoop::main().stepWallClock(row.wallStep);
    advance(2.0);
    EXPECT_TRUE(ui.empty()) << "applied before its delay";
    EXPECT_EQ(statusOf(row.id), status);
    advance(0.55);
    ASSERT_EQ(ui.size(), 1u) << "not applied at its delay";
    EXPECT_EQ(statusOf(row.id), "confirmed");
    advance(1.0);
    ASSERT_TRUE(waitFor([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers, (std::vector<std::string>{std::string(row.id) + " ok"}));
    EXPECT_EQ(puts(row.id).size(), 1u);
  }
}

// The merchant's first reply holds the booking: a second one while it waits is refused, and the
// first goes when it falls due.
TEST_F(PendingQueueTest, DeclineThenAcceptKeepsTheDeclineCountedFromTheDecline) {
  perform(Action::kTypeDecline, "rr-10001-05", 3.4);
  advance(2.0);
  EXPECT_FALSE(queue().performAction(Action(Action::kTypeAccept), "rr-10001-05", 3.4, {}, {}));
  EXPECT_EQ(queue().actionBookings().size(), 1u);
  advance(1.0);
  EXPECT_TRUE(ui.empty());
  advance(0.5);
  EXPECT_EQ(ui.size(), 1u);
  advance(1.0);
  ASSERT_TRUE(waitFor([&] { return answers.size() == 1; }));
  ASSERT_EQ(puts("rr-10001-05").size(), 1u);
  EXPECT_EQ(body(puts("rr-10001-05")[0]), (foundation::Json{{"status", "merchant_declined"}}));
}

TEST_F(PendingQueueTest, FlushOrUndoWithoutAQueuedReplyAndRepliesToAnsweredBookingsChangeNothing) {
  perform(Action::kTypeFlush, "rr-10001-01", 0);
  perform(Action::kTypeUndo, "rr-10001-01", 0);
  perform(Action::kTypeAccept, "rr-10001-10", 0.4);  // seen already
  perform(Action::kTypeAccept, "rr-10001-06", 0.4);  // confirmed
  perform(Action::kTypeAccept, "rr-unknown", 0.4);
  // The caller hears each refusal (a card then shows the stored booking instead of a reply).
  const auto refused = [](int type, const std::string& id) {
    return !queue().performAction(Action(type), id, 0.4, {}, [](bool, const auto&) {});
  };
  EXPECT_TRUE(refused(Action::kTypeAccept, "rr-10001-10"));
  EXPECT_TRUE(refused(Action::kTypeDecline, "rr-10001-06"));
  EXPECT_TRUE(refused(Action::kTypeAcknowledge, "rr-unknown"));
  EXPECT_TRUE(refused(Action::kTypeFlush, "rr-10001-01"));
  EXPECT_TRUE(queue().actionBookings().empty());
  EXPECT_FALSE(queue().hasEvalTimer());
  advance(3.0);
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(ui.empty());
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(sandbox().requests("PUT", requestPath("rr-10001-01")).size() + puts("rr-10001-10").size() +
                puts("rr-10001-06").size(),
            0u);
}

TEST_F(PendingQueueTest, ARefusedSendRestoresTheBooking) {
  sandbox().script("PUT", requestPath("rr-10001-04"), sandbox::Fault::withStatus(500));
  perform(Action::kTypeAccept, "rr-10001-04", 0.4);
  advance(0.5);
  EXPECT_EQ(statusOf("rr-10001-04"), "confirmed");
  EXPECT_EQ(queue().pendingBookingsCount(), 6);
  advance(1.0);
  ASSERT_TRUE(waitFor([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"rr-10001-04 failed 11000"}));
  EXPECT_EQ(statusOf("rr-10001-04"), "reschedule");
  EXPECT_FALSE(queue().bookingWithId("rr-10001-04")->merchantSeenValue());
  EXPECT_EQ(queue().pendingBookingsCount(), 7);
}

TEST_F(PendingQueueTest, ARefusedAcknowledgeOnlyClearsTheSeenFlag) {
  sandbox().script("PUT", requestPath("rr-10001-08"), sandbox::Fault::withStatus(409));
  perform(Action::kTypeAcknowledge, "rr-10001-08", 0.4);
  advance(0.5);
  EXPECT_TRUE(queue().bookingWithId("rr-10001-08")->merchantSeenValue());
  EXPECT_EQ(statusOf("rr-10001-08"), "user_declined");
  advance(1.0);
  ASSERT_TRUE(waitFor([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"rr-10001-08 failed 12000"}));
  EXPECT_FALSE(queue().bookingWithId("rr-10001-08")->merchantSeenValue());
  EXPECT_EQ(statusOf("rr-10001-08"), "user_declined");
  EXPECT_EQ(body(puts("rr-10001-08")[0]), (foundation::Json{{"merchant_seen", "true"}}));
}

TEST_F(PendingQueueTest, LeavingTheInboxAppliesEveryWaitingReplyWithoutUIAndSendsThemLater) {
  perform(Action::kTypeAccept, "rr-10001-01", 3.4);
  perform(Action::kTypeDecline, "rr-10001-05", 3.4);
  queue().performAllPendingActionsWithoutUIupdate();
  EXPECT_FALSE(queue().hasEvalTimer());
  EXPECT_TRUE(queue().actionBookings().empty());
  EXPECT_EQ(statusOf("rr-10001-01"), "confirmed");
  EXPECT_EQ(statusOf("rr-10001-05"), "merchant_declined");
  EXPECT_TRUE(ui.empty());
  EXPECT_TRUE(puts("rr-10001-01").empty());
  advance(1.0);
  ASSERT_TRUE(waitFor([&] { return answers.size() == 2; }));
  EXPECT_EQ(puts("rr-10001-01").size(), 1u);
  EXPECT_EQ(body(puts("rr-10001-05").at(0)), (foundation::Json{{"status", "merchant_declined"}}));
}

TEST_F(PendingQueueTest, ASendForABookingNoLongerStoredFailsWithoutARequest) {
  perform(Action::kTypeDecline, "rr-10001-01", 0.4);
  advance(0.5);
  queue().bookingWithId("rr-10001-01")->deleteEntity();
  advance(1.0);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(answers, (std::vector<std::string>{"rr-10001-01 failed 13000"}));
  EXPECT_TRUE(sandbox().requests("PUT", requestsPath()).empty());
  EXPECT_TRUE(puts("rr-10001-01").empty());
}

TEST_F(PendingQueueTest, AFailedRefreshKeepsTheStoredBookings) {
  sandbox().script("GET", requestsPath(), sandbox::Fault::withStatus(503));
  auto done = std::make_shared<bool>(false);
  queue().updateRemoteBookings([done](bool success, const auto& error) {
    EXPECT_FALSE(success);
    EXPECT_TRUE(error);
    *done = true;
  });
  ASSERT_TRUE(waitFor([done] { return *done; }));
  EXPECT_EQ(queue().pendingBookingsCount(), 7);
}

TEST_F(PendingQueueTest, AListingNeverBringsBackABookingWhoseReplyIsOpen) {
  perform(Action::kTypeAccept, "rr-10001-01", 0.4);
  perform(Action::kTypeAcknowledge, "rr-10001-08", 0.4);
  perform(Action::kTypeDecline, "rr-10001-05", 3.4);
  advance(0.5);  // the accept and the acknowledge are applied; their sends wait a second
  ASSERT_EQ(ui.size(), 2u);
  // The listing reaches the back end first: there all three still wait for an answer.
  refresh();
  auto accepted = queue().bookingWithId("rr-10001-01");
  ASSERT_TRUE(accepted);
  EXPECT_EQ(statusOf("rr-10001-01"), "confirmed");
  EXPECT_TRUE(accepted->merchantSeenValue());
  EXPECT_EQ(accepted->backupStatus(), "requested");
  EXPECT_TRUE(queue().bookingWithId("rr-10001-08")->merchantSeenValue());
  EXPECT_EQ(queue().pendingBookingsCount(), 5);
  EXPECT_EQ(queue().indexForBookingId("rr-10001-01"), KVBookingPendingController::kNotFound);
  // The waiting decline is still the merchant's to undo, and its booking still pending.
  EXPECT_EQ(queue().actionBookings().size(), 1u);
  EXPECT_NE(queue().indexForBookingId("rr-10001-05"), KVBookingPendingController::kNotFound);

  advance(1.0);
  ASSERT_TRUE(waitFor([&] { return answers.size() == 2; }));
  // Both go out together, each on its own connection: either may be answered first.
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, (std::vector<std::string>{"rr-10001-01 ok", "rr-10001-08 ok"}));
  refresh();  // answered on the back end: no longer listed, and not pending here either
  EXPECT_EQ(queue().pendingBookingsCount(), 5);
  advance(3.0);
  ASSERT_TRUE(waitFor([&] { return answers.size() == 3; }));
  EXPECT_EQ(puts("rr-10001-01").size(), 1u);
  EXPECT_EQ(puts("rr-10001-08").size(), 1u);
  ASSERT_EQ(puts("rr-10001-05").size(), 1u);
  EXPECT_EQ(body(puts("rr-10001-05")[0]), (foundation::Json{{"status", "merchant_declined"}}));
  refresh();
  EXPECT_EQ(queue().pendingBookingsCount(), 4);
}

TEST_F(PendingQueueTest, ARefusedReplyBringsItsBookingBackEvenWhenAListingNoLongerHadIt) {
  sandbox().script("PUT", requestPath("rr-10001-04"), sandbox::Fault::withStatus(500));
  perform(Action::kTypeAccept, "rr-10001-04", 0.4);
  advance(0.5);
  // A listing without it (as if the back end had answered it already) keeps it the merchant's.
  sandbox().script("GET", requestsPath(), sandbox::Fault::withStatus(200, R"({"reservation_requests": []})"));
  refresh();
  EXPECT_EQ(queue().pendingBookingsCount(), 0);
  ASSERT_TRUE(queue().bookingWithId("rr-10001-04"));
  advance(1.0);
  ASSERT_TRUE(waitFor([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"rr-10001-04 failed 11000"}));
  EXPECT_EQ(statusOf("rr-10001-04"), "reschedule");
  EXPECT_EQ(queue().pendingBookingsCount(), 1);
}

TEST_F(PendingQueueTest, AtQuitEveryOpenReplyIsSentAtOnceAndNoneTwice) {
  // An acknowledge already on its way (its answer takes a moment), a decline applied whose send
  // waits its second, and an accept still within its undo time.
  sandbox().script("PUT", requestPath("rr-10001-08"), sandbox::Fault::delay(0.3));
  perform(Action::kTypeAcknowledge, "rr-10001-08", 0.4);
  advance(0.5);
  advance(1.0);
  perform(Action::kTypeDecline, "rr-10001-05", 0.4);
  advance(0.5);
  perform(Action::kTypeAccept, "rr-10001-01", 3.4);
  EXPECT_TRUE(puts("rr-10001-05").empty());
  EXPECT_TRUE(puts("rr-10001-01").empty());

  quit();
  ASSERT_TRUE(waitFor([&] {
    return puts("rr-10001-01").size() + puts("rr-10001-05").size() + puts("rr-10001-08").size() == 3;
  }));
  EXPECT_EQ(body(puts("rr-10001-01").at(0)), (foundation::Json{{"status", "confirmed"}}));
  EXPECT_EQ(body(puts("rr-10001-05").at(0)), (foundation::Json{{"status", "merchant_declined"}}));
  EXPECT_EQ(body(puts("rr-10001-08").at(0)), (foundation::Json{{"merchant_seen", "true"}}));
  EXPECT_EQ(queue().heldCount(), 0u);
  // What was scheduled before the quit sends nothing more.
  advance(10.0);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(puts("rr-10001-01").size() + puts("rr-10001-05").size() + puts("rr-10001-08").size(), 3u);
  EXPECT_EQ(answers.size(), 3u);
}

// A reply the card showed as made reaches the back end once at the next start, whether this run
// ended with the back end out of reach or was killed before the reply's delay ran out.
TEST_F(PendingQueueTest, AReplyThisRunCouldNotSendIsSentOnceAtTheNextStart) {
  struct Case {
    const char* name;
    const char* booking;
    bool quit;  // a quit with the back end down; else the process is killed a second after the tap
  };
  std::size_t sent = 0;
  for (const Case c : {Case{"quit with the back end down", "rr-10001-01", true},
                       Case{"killed a second after", "rr-10001-02", false}}) {
    SCOPED_TRACE(c.name);
    refresh();
    perform(Action::kTypeAccept, c.booking, 3.4);
    EXPECT_NE(keptFile().find(c.booking), std::string::npos) << "kept from the tap on";
    if (c.quit) {
      backEndReachable(false);
      quit();
    } else {
      advance(1.0);
    }
    EXPECT_EQ(allPuts(), sent);
    EXPECT_NE(keptFile().find(c.booking), std::string::npos);

    nextStart();  // the back end is up again
    ASSERT_TRUE(waitFor([&] { return puts(c.booking).size() == 1; }));
    EXPECT_EQ(body(puts(c.booking)[0]), (foundation::Json{{"status", "confirmed"}}));
    ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
    EXPECT_EQ(keptFile().find(c.booking), std::string::npos) << "settled by the answer";
    // Answered: neither a later try nor another start sends it again.
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    nextStart();
    advance(2.0);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(allPuts(), ++sent);
  }
}

// Within a run, a send that finds no back end stays made and goes again once it is back; a
// reply refused then is told by the background notice.
TEST_F(PendingQueueTest, ASendWithoutAnAnswerGoesAgainLaterAndARefusalIsNoticed) {
  services::LocalNotificationCenter::shared().reset();
  perform(Action::kTypeDecline, "rr-10001-05", 0.4);
  backEndReachable(false);
  advance(0.5);
  advance(1.0);
  ASSERT_TRUE(waitFor([&] { return queue().inFlightCount() == 0; }));
  foundation::RunLoop::main().drain();
  EXPECT_TRUE(answers.empty()) << "no answer, no refusal";
  EXPECT_EQ(statusOf("rr-10001-05"), "merchant_declined");
  EXPECT_NE(keptFile().find("rr-10001-05"), std::string::npos);
  backEndReachable(true);
  advance(KVBookingPendingController::kFirstRetryDelay);
  ASSERT_TRUE(waitFor([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"rr-10001-05 ok"}));
  EXPECT_EQ(puts("rr-10001-05").size(), 1u);
  EXPECT_EQ(keptFile().find("rr-10001-05"), std::string::npos);

  // A kept reply the back end refuses at the next start: noticed, and forgotten.
  perform(Action::kTypeAccept, "rr-10001-01", 3.4);
  sandbox().script("PUT", requestPath("rr-10001-01"), sandbox::Fault::withStatus(409));
  nextStart();
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-01").size() == 1; }));
  ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
  advance(1.0);
  foundation::RunLoop::main().drain();
  ASSERT_EQ(services::LocalNotificationCenter::shared().presented().size(), 1u);
  EXPECT_FALSE(services::LocalNotificationCenter::shared().presented()[0].alertBody.value_or("").empty());
  EXPECT_EQ(keptFile().find("rr-10001-01"), std::string::npos);
  services::LocalNotificationCenter::shared().reset();
}

// Replies belong to the merchant they were made for: another merchant's login neither sends them
// nor drops them, and their own merchant's next login sends them.
TEST_F(PendingQueueTest, KeptRepliesWaitForTheirOwnMerchant) {
  perform(Action::kTypeAccept, "rr-10001-01", 3.4);
  nextStart("manager@harbour.example", "harbour-demo");
  advance(5.0);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(allPuts(), 0u);
  EXPECT_NE(keptFile().find("rr-10001-01"), std::string::npos);
  nextStart();
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-01").size() == 1; }));
}

// A file of replies that cannot be read is moved aside, never overwritten unseen; the replies
// made from then on are kept in a new one.
TEST_F(PendingQueueTest, AnUnreadableFileOfRepliesIsMovedAside) {
  const auto path = KVBookingReplyStore::filePath();
  ASSERT_TRUE(foundation::Files::writeAtomically(path, "{\"replies\": [ truncated"));
  KVBookingReplyStore::shared().reloadForTesting();
  perform(Action::kTypeDecline, "rr-10001-05", 3.4);
  auto aside = path;
  aside += ".corrupt";
  auto kept = foundation::Files::read(aside);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept.value(), "{\"replies\": [ truncated");
  EXPECT_NE(keptFile().find("rr-10001-05"), std::string::npos);
  std::error_code ignored;
  std::filesystem::remove(aside, ignored);
}

// The back end took a reply but its answer never reached the application (the connection closed
// first, or the process was killed before it read it). Asked before anything goes again, the back
// end holds what the reply asked for, so the reply is done: one PUT, no refusal, no notice, no
// rollback. A reply the back end did not take is checked, sent again, and its refusal meanwhile
// is still reported.
TEST_F(PendingQueueTest, AReplyTakenWithoutItsAnswerIsDoneWhenTheRequestHoldsIt) {
  struct Case {
    const char* name;
    const char* booking;
    bool taken;   // the back end acts before the answer is lost
    bool killed;  // the process ended after its send, before the answer: the next start finds it
                  // kept as attempted
    std::size_t sends;
    std::size_t checks;
    bool declinedElsewhere = false;  // after the kill, another device declined the request
  };
  MTBookingModules::registerModules();
  for (const Case c : {Case{"answer lost in this run", "rr-10001-03", true, false, 1, 1},
                       Case{"killed after the back end acted", "rr-10001-01", true, true, 0, 1},
                       Case{"killed before the back end acted", "rr-10001-02", false, true, 1, 1},
                       // No longer waiting for a reply: refused without a send.
                       Case{"killed before the back end acted, declined elsewhere", "rr-10001-05", false, true, 0, 1,
                            true},
                       // Checked after the lost answer, before its send again, and after its 409.
                       Case{"not taken, then refused meanwhile", "rr-10001-04", false, false, 2, 3}}) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    answers.clear();
    refresh();
    const std::string before = backEndStatus(c.booking);
    const std::size_t putsBefore = puts(c.booking).size();
    std::size_t checks = confirmedChecks();
    if (c.killed) {
      // What a kill leaves: the reply kept as attempted, and the back end as the send left it.
      foundation::Json kept{{"merchant", kBlueDoorUUID}, {"booking", c.booking}, {"type", Action::kTypeAccept},
                            {"attempted", true}};
      KVBookingReplyStore::shared().reloadForTesting();
      ASSERT_TRUE(foundation::Files::writeAtomically(
          KVBookingReplyStore::filePath(), foundation::Json{{"replies", foundation::Json::array({kept})}}.dump(), 0600));
      if (c.taken) answeredElsewhere(c.booking, "confirmed");
      if (c.declinedElsewhere) declinedElsewhere(c.booking);
      nextStart();
    } else {
      sandbox().script("PUT", requestPath(c.booking),
                       c.taken ? sandbox::Fault::dropAfterHandling() : sandbox::Fault::drop());
      perform(Action::kTypeAccept, c.booking, 0.4);
      advance(0.5);
      advance(1.0);
      ASSERT_TRUE(waitFor([&] { return puts(c.booking).size() == 1 && queue().inFlightCount() == 0; }));
      EXPECT_EQ(backEndStatus(c.booking), c.taken ? "confirmed" : before);
    }
    if (!c.taken && !c.killed) {
      // Meanwhile the request was answered elsewhere: a real refusal.
      sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::withStatus(409, R"({"error": "conflict"})"));
      EXPECT_TRUE(answers.empty()) << "no answer is no refusal";
      advance(KVBookingPendingController::kFirstRetryDelay);
    }
    ASSERT_TRUE(waitFor([&] { return puts(c.booking).size() == putsBefore + c.sends && queue().heldCount() == 0; }));
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(puts(c.booking).size(), putsBefore + c.sends) << "sent only while the request waits for it";
    EXPECT_EQ(confirmedChecks(), checks + c.checks) << "the request's state was asked for";
    EXPECT_EQ(keptFile().find(c.booking), std::string::npos);
    if (c.declinedElsewhere) {
      EXPECT_EQ(notices(), 1u) << "told at the start that found it answered otherwise";
      EXPECT_EQ(queue().indexForBookingId(c.booking), KVBookingPendingController::kNotFound);
      EXPECT_EQ(backEndStatus(c.booking), "merchant_declined");
    } else if (c.taken || c.killed) {
      if (!c.killed) {
        EXPECT_EQ(answers, (std::vector<std::string>{std::string(c.booking) + " ok"}));
        EXPECT_EQ(statusOf(c.booking), "confirmed");
      }
      EXPECT_EQ(notices(), 0u);
      EXPECT_EQ(queue().indexForBookingId(c.booking), KVBookingPendingController::kNotFound);
      EXPECT_EQ(backEndStatus(c.booking), "confirmed");
    } else {
      EXPECT_EQ(answers, (std::vector<std::string>{std::string(c.booking) + " failed 12000"}));
      EXPECT_EQ(statusOf(c.booking), "reschedule") << "rolled back";
      EXPECT_EQ(backEndStatus(c.booking), before);
    }
  }
}

// A logout never drops a kept reply: it waits on disk, goes neither while logged out nor at
// another merchant's login, and goes exactly once at its own merchant's next login, whether it was
// kept through a quit with the back end down, on its way at the logout, or refused for its token
// (a re-login under way) just before the logout.
TEST_F(PendingQueueTest, ALogoutKeepsAReplyForTheMerchantsNextLogin) {
  struct Case {
    const char* name;
    const char* booking;
    int kind;  // 0 quit with the back end down, 1 on its way at the logout, 2 refused for its token
  };
  for (const Case c : {Case{"kept through a quit with the back end down", "rr-10001-01", 0},
                       Case{"on its way at the logout", "rr-10001-02", 1},
                       Case{"refused for its token just before the logout", "rr-10001-05", 2}}) {
    SCOPED_TRACE(c.name);
    forgetKeptReplies();
    nextStart();
    answers.clear();
    refresh();
    const std::size_t putsBefore = allPuts();
    if (c.kind == 0) {
      perform(Action::kTypeAccept, c.booking, 3.4);
      backEndReachable(false);
      quit();
      nextStart("owner@bluedoor.example", "bluedoor-demo", false);
      ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 1 && queue().inFlightCount() == 0; }));
      logOut();
      backEndReachable(true);
    } else {
      if (c.kind == 1) {
        sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::drop(0.3));
      } else {
        // The token is refused; the re-login it starts is still under way at the logout.
        sandbox().expireAllTokens();
        sandbox().script("POST", "v2/oauth/access_token", sandbox::Fault::delay(1.5));
      }
      perform(Action::kTypeAccept, c.booking, 0.4);
      advance(0.5);
      advance(1.0);
      ASSERT_TRUE(waitFor([&] {
        return puts(c.booking).size() == 1 &&
               (c.kind == 1 || !sandbox().requests("POST", "v2/oauth/access_token").empty());
      }));
      logOut();
      ASSERT_TRUE(waitFor([&] { return answers.size() == 1; }));
      EXPECT_EQ(answers, (std::vector<std::string>{std::string(c.booking) + " kept"}));
    }
    const std::size_t putsAtLogout = allPuts();
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(allPuts(), putsAtLogout) << "nothing goes while logged out";
    EXPECT_NE(keptFile().find(c.booking), std::string::npos);

    logInAgain("manager@harbour.example", "harbour-demo");
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(allPuts(), putsAtLogout) << "nor for another merchant";
    EXPECT_NE(keptFile().find(c.booking), std::string::npos);
    logOut();

    logInAgain("owner@bluedoor.example", "bluedoor-demo");
    ASSERT_TRUE(waitFor([&] { return allPuts() == putsAtLogout + 1 && queue().heldCount() == 0; }));
    EXPECT_EQ(body(puts(c.booking).back()), (foundation::Json{{"status", "confirmed"}}));
    EXPECT_EQ(backEndStatus(c.booking), "confirmed");
    EXPECT_EQ(keptFile().find(c.booking), std::string::npos);
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(allPuts(), putsAtLogout + 1);
    EXPECT_LE(putsAtLogout - putsBefore, 1u);
  }
}

// Kept replies of an earlier run go one at a time, in the order they were made.
TEST_F(PendingQueueTest, KeptRepliesGoOneAtATimeInTheirOrderAtTheNextStart) {
  const std::vector<std::string> order{"rr-10001-05", "rr-10001-01", "rr-10001-02"};
  for (const auto& id : order) perform(Action::kTypeDecline, id, 3.4);
  sandbox().script("PUT", requestPath(order[0]), sandbox::Fault::delay(0.2));
  nextStart();
  std::size_t most = 0;
  ASSERT_TRUE(waitFor([&] {
    most = std::max(most, queue().inFlightCount());
    return allPuts() == 3 && queue().heldCount() == 0;
  }));
  EXPECT_EQ(most, 1u) << "never two on their way";
  std::vector<std::string> sent;
  for (const auto& request : sandbox().requests()) {
    if (request.method == "PUT") sent.push_back(request.components.back());
  }
  EXPECT_EQ(sent, order);
  EXPECT_EQ(keptFile(), R"({"replies":[]})");
}

// Every reply's completion runs exactly once; a reply that waits on disk for its merchant (nobody,
// or another merchant, is logged in when it falls due) is not reported as failed.
TEST_F(PendingQueueTest, AReplyLeftForALaterLoginCompletesOnceAsKept) {
  struct Case {
    const char* name;
    bool otherMerchant;  // else nobody is logged in
  };
  for (const Case c : {Case{"another merchant logged in", true}, Case{"nobody logged in", false}}) {
    SCOPED_TRACE(c.name);
    forgetKeptReplies();
    nextStart();
    answers.clear();
    refresh();
    perform(Action::kTypeAccept, "rr-10001-01", 0.4);
    advance(0.5);
    if (c.otherMerchant) {
      ASSERT_TRUE(logIn("manager@harbour.example", "harbour-demo"));
    } else {
      // Logged out as the settings do it, without the clearing that lets go of the reply first.
      if (auto auth = KVAPI::authClient()) auth->logout();
      configuration_->appUser()->setToken(std::nullopt);
    }
    advance(1.0);
    ASSERT_TRUE(waitFor([&] { return !answers.empty(); }));
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(answers, (std::vector<std::string>{"rr-10001-01 kept"}));
    EXPECT_EQ(allPuts(), 0u);
    EXPECT_EQ(queue().heldCount(), 0u);
    EXPECT_NE(keptFile().find("rr-10001-01"), std::string::npos);
  }
}

// Sets or clears the folder's immutable flag (nothing in it can be renamed); false when the file
// system or the user may not.
bool setImmutableFolder(const std::filesystem::path& folder, bool on) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

// An unreadable file of replies is moved aside under a name no earlier one holds. When even the
// move fails, it is never written over in this run, and a reply made then is told it could not
// be kept (it goes all the same).
TEST_F(PendingQueueTest, AnUnreadableFileIsMovedAsideUnderAFreeNameOrLeftUnwritten) {
  const auto path = KVBookingReplyStore::filePath();
  const std::filesystem::path aside = path.string() + ".corrupt";
  const std::filesystem::path second = path.string() + ".corrupt.2";
  ASSERT_TRUE(foundation::Files::writeAtomically(aside, "earlier"));
  ASSERT_TRUE(foundation::Files::writeAtomically(path, "{\"replies\": [ second"));
  KVBookingReplyStore::shared().reloadForTesting();
  perform(Action::kTypeDecline, "rr-10001-05", 3.4);
  EXPECT_EQ(foundation::Files::read(aside).valueOr(""), "earlier") << "an earlier one keeps its place";
  EXPECT_EQ(foundation::Files::read(second).valueOr(""), "{\"replies\": [ second");
  EXPECT_NE(keptFile().find("rr-10001-05"), std::string::npos);

  ASSERT_TRUE(foundation::Files::writeAtomically(path, "{\"replies\": [ third"));
  KVBookingReplyStore::shared().reloadForTesting();
  if (!setImmutableFolder(path.parent_path(), true)) GTEST_SKIP() << "the folder cannot be made immutable here";
  const auto mine = KVBookingReplyStore::shared().replies(kBlueDoorUUID);  // read now: the move fails
  setImmutableFolder(path.parent_path(), false);
  EXPECT_TRUE(mine.empty());
  bool notKept = false;
  ASSERT_TRUE(queue().performAction(Action(Action::kTypeAccept), "rr-10001-01", 0.4, {}, [](bool, const auto&) {},
                                    [&] { notKept = true; }));
  ASSERT_TRUE(waitFor([&] { return notKept; }));
  EXPECT_FALSE(KVBookingReplyStore::shared().waitForWrites());
  EXPECT_EQ(foundation::Files::read(path).valueOr(""), "{\"replies\": [ third") << "never written over unread";
  EXPECT_FALSE(foundation::Files::exists(std::filesystem::path(path.string() + ".corrupt.3")));
  advance(0.5);
  advance(1.0);
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-01").size() == 1; })) << "sent all the same";
  std::error_code ignored;
  std::filesystem::remove(aside, ignored);
  std::filesystem::remove(second, ignored);
}

// A file holding more replies than the bound keeps the first ones and says how many it dropped.
TEST_F(PendingQueueTest, RepliesPastTheBoundAreDroppedWithALogLine) {
  foundation::Json list = foundation::Json::array();
  for (int i = 0; i < 1003; ++i) {
    list.push_back({{"merchant", "another-merchant"}, {"booking", "rr-" + std::to_string(i)}, {"type", 3}});
  }
  ASSERT_TRUE(foundation::Files::writeAtomically(KVBookingReplyStore::filePath(),
                                                 foundation::Json{{"replies", list}}.dump()));
  KVBookingReplyStore::shared().reloadForTesting();
  std::vector<std::string> lines;
  ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  const auto kept = KVBookingReplyStore::shared().replies("another-merchant");
  capture.end();
  ASSERT_EQ(kept.size(), 1000u);
  EXPECT_EQ(kept.back().bookingId, "rr-999");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("3 beyond the first 1000") != std::string::npos;
  })) << "a log line for the dropped replies";
}

// A quit that cannot keep a reply on disk (the back end out of reach, the disk full) tries the
// file once more and says so, in the log and to the merchant, instead of ending as if it were kept.
TEST_F(PendingQueueTest, AQuitThatCannotKeepAReplyOnDiskSaysSo) {
  services::LocalNotificationCenter::shared().reset();
  KVBookingReplyStore::shared().setFailWritesForTesting(true);
  perform(Action::kTypeAccept, "rr-10001-01", 3.4);
  backEndReachable(false);
  std::vector<std::string> lines;
  ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  quit();
  capture.end();
  KVBookingReplyStore::shared().setFailWritesForTesting(false);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("booking replies without an answer not kept on disk: 1") != std::string::npos;
  }));
  EXPECT_EQ(allPuts(), 0u);
  ASSERT_EQ(notices(), 1u) << "the merchant hears the reply is lost";
  EXPECT_EQ(services::LocalNotificationCenter::shared().presented().front().alertBody,
            KVLocalizedString("bookings_replies_lost_at_quit"));
  services::LocalNotificationCenter::shared().reset();
}

// Whatever state the merchant's reply is in, the queue holds it as the booking's one reply: a
// second one, from the phone's inbox or the tablet's card, is refused and sends nothing, the kept
// record stays the first reply's, and a login while the first is out does not send it again.
TEST_F(PendingQueueTest, ASecondReplyForABookingTheQueueHoldsIsRefusedInEveryState) {
  enum class Held { kWaiting, kApplied, kOnItsWay, kTriedAgain, kLetGoStillOut, kLetGoEndedUnanswered, kKeptOnDisk };
  struct Case {
    const char* name;
    const char* booking;
    Held held;
    std::size_t puts;  // PUTs of the first reply, all of them an accept
  };
  MTBookingModules::registerModules();
  services::LocalNotificationCenter::shared().reset();
  // One more request waiting for its reply than the demo merchant has unseen.
  sandbox().data().update([](foundation::Json& all) {
    for (auto& booking : all["bookings"]) {
      if (booking.value("id", std::string()) == "rr-10001-10") booking["merchantSeen"] = false;
    }
  });
  for (const Case c : {Case{"waiting for its undo time", "rr-10001-01", Held::kWaiting, 1},
                       Case{"applied, its send waiting", "rr-10001-05", Held::kApplied, 1},
                       Case{"on its way", "rr-10001-03", Held::kOnItsWay, 1},
                       Case{"tried again after no answer", "rr-10001-04", Held::kTriedAgain, 2},
                       // Its request ends without an answer once its merchant is back, or before
                       // (a slow login); either way its resend waits for the retry.
                       Case{"let go at a logout while out, its merchant back", "rr-10001-11", Held::kLetGoStillOut, 2},
                       Case{"let go at a logout, no answer before its merchant is back", "rr-10001-10",
                            Held::kLetGoEndedUnanswered, 2},
                       Case{"kept on disk from an earlier run", "rr-10001-02", Held::kKeptOnDisk, 1}}) {
    SCOPED_TRACE(c.name);
    answers.clear();
    refresh();
    if (c.held == Held::kOnItsWay) {
      sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::delay(0.6));
    } else if (c.held == Held::kLetGoStillOut) {
      sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::drop(0.6));
    } else if (c.held == Held::kLetGoEndedUnanswered) {
      sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::drop(0.2));
      sandbox().script("POST", "v2/oauth/access_token", sandbox::Fault::delay(0.8));
    } else if (c.held == Held::kTriedAgain) {
      sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::drop());
    }
    // One of them is the tablet's, which goes at once.
    const double delay = c.held == Held::kLetGoEndedUnanswered          ? KVBookingPendingController::kAtOnce
                         : c.held == Held::kWaiting || c.held == Held::kKeptOnDisk ? 3.4
                                                                                    : 0.4;
    perform(Action::kTypeAccept, c.booking, delay);
    switch (c.held) {
      case Held::kWaiting: advance(2.0); break;
      case Held::kApplied: advance(0.5); break;
      case Held::kOnItsWay:
        advance(0.5);
        advance(1.0);
        ASSERT_TRUE(waitFor([&] { return puts(c.booking).size() == 1; }));
        break;
      case Held::kTriedAgain:
        advance(0.5);
        advance(1.0);
        ASSERT_TRUE(waitFor([&] { return puts(c.booking).size() == 1 && queue().inFlightCount() == 0; }));
        break;
      case Held::kLetGoStillOut:
      case Held::kLetGoEndedUnanswered:
        advance(0.5);
        advance(1.0);
        ASSERT_TRUE(waitFor([&] { return puts(c.booking).size() == 1; }));
        logOut();
        logInAgain("owner@bluedoor.example", "bluedoor-demo");
        refresh();
        // Whatever the login sent has reached the stand-in once nothing is out.
        ASSERT_TRUE(waitFor([&] { return queue().inFlightCount() == 0; }));
        EXPECT_EQ(puts(c.booking).size(), 1u) << "the login does not send it again";
        break;
      case Held::kKeptOnDisk:
        // A new start, before the dashboard sends what was kept.
        queue().reset();
        KVBookingReplyStore::shared().reloadForTesting();
        break;
    }
    ASSERT_FALSE(queue().performAction(Action(Action::kTypeDecline), c.booking, 3.4, {}, {}));
    tabletReply(Action::kTypeDecline, c.booking);
    foundation::RunLoop::main().drain();
    const auto kept = KVBookingReplyStore::shared().replies(kBlueDoorUUID);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].type, Action::kTypeAccept) << "the first reply's record stays";
    if (c.held == Held::kKeptOnDisk) queue().resendKeptReplies();
    advance(3.0);
    advance(1.0);
    ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0 || queue().inFlightCount() == 0; }));
    advance(KVBookingPendingController::kFirstRetryDelay);
    ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(putBodies(c.booking), std::vector<std::string>(c.puts, R"({"status":"confirmed"})"));
    EXPECT_EQ(backEndStatus(c.booking), "confirmed");
    EXPECT_EQ(notices(), 0u);
  }
}

// A refusal that comes when nobody can hear it (the merchant logged out while the accept was out,
// or the application quit before its answer) is kept with the merchant's replies and told at the
// merchant's next login or start, once.
TEST_F(PendingQueueTest, ARefusalNobodyHeardIsToldAtTheNextLoginOrStart) {
  struct Case {
    const char* name;
    const char* booking;
    bool quit;  // else a logout while the accept is out
  };
  MTBookingModules::registerModules();
  for (const Case c : {Case{"logged out while out", "rr-10001-03", false},
                       Case{"quit before the answer", "rr-10001-04", true}}) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    forgetKeptReplies();
    nextStart();
    answers.clear();
    refresh();
    declinedElsewhere(c.booking);
    sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::delay(0.3));
    if (c.quit) {
      perform(Action::kTypeAccept, c.booking, 3.4);
      quit();
      ASSERT_TRUE(waitFor([&] { return queue().inFlightCount() == 0; }));
    } else {
      perform(Action::kTypeAccept, c.booking, 0.4);
      advance(0.5);
      advance(1.0);
      ASSERT_TRUE(waitFor([&] { return puts(c.booking).size() == 1; }));
      logOut();
      ASSERT_TRUE(waitFor([&] { return queue().inFlightCount() == 0; }));
    }
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(notices(), 0u) << "nobody to tell yet";
    EXPECT_EQ(puts(c.booking).size(), 1u);
    EXPECT_NE(keptFile().find(c.booking), std::string::npos) << "kept for telling";

    if (c.quit) {
      nextStart();
    } else {
      logInAgain("owner@bluedoor.example", "bluedoor-demo");
    }
    // A refusal that came while nobody was logged in is checked first.
    ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
    advance(1.0);
    foundation::RunLoop::main().drain();
    ASSERT_EQ(notices(), 1u);
    EXPECT_EQ(services::LocalNotificationCenter::shared().presented()[0].alertBody.value_or(""),
              KVLocalizedString("bookings_error_conflict"));
    EXPECT_EQ(keptFile().find(c.booking), std::string::npos) << "told once";
    nextStart();
    advance(2.0);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(notices(), 1u);
    EXPECT_EQ(puts(c.booking).size(), 1u);
    EXPECT_EQ(backEndStatus(c.booking), "merchant_declined");
  }
  services::LocalNotificationCenter::shared().reset();
}

// A gateway answers 504 for an accept the back end took: nothing is told as failed, the booking
// stays accepted, and the check of the unknown outcome finds it done: sent once, on the phone and
// on the tablet.
TEST_F(PendingQueueTest, AGatewayTimeOutAfterTheBackEndActedIsNoFailure) {
  for (const auto& c : kAcceptOnEachIdiom) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    answers.clear();
    refresh();
    const std::size_t checks = confirmedChecks();
    sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::statusAfterHandling(504));
    auto heard = std::make_shared<std::vector<std::string>>();
    accept(c.booking, c.tablet, heard);
    ASSERT_TRUE(waitFor([&] { return puts(c.booking).size() == 1 && queue().heldCount() == 0; }));
    foundation::RunLoop::main().drain();
    EXPECT_EQ(backEndStatus(c.booking), "confirmed");
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    if (c.tablet) {
      EXPECT_EQ(*heard, (std::vector<std::string>{"ok"}));
    } else {
      EXPECT_EQ(answers, (std::vector<std::string>{std::string(c.booking) + " ok"}));
    }
    EXPECT_EQ(confirmedChecks(), checks + 1) << "the unknown outcome was checked";
    EXPECT_EQ(puts(c.booking).size(), 1u) << "not sent again";
    EXPECT_EQ(statusOf(c.booking), "confirmed");
    EXPECT_EQ(notices(), 0u);
  }
}

// A reply whose answer could not tell, with a block that came as that answer did: the look-up of
// the booking waits at the door unsent however long the block holds, and nothing is told meanwhile;
// once lifted, the look-up decides. The booking confirmed by the first send is the merchant's
// success with nothing sent again; still requested, the reply goes once more.
TEST_F(PendingQueueTest, AReplysLookUpHeldByABlockDecidesAfterTheLift) {
  // A request of its own for each idiom and case.
  const char* const phoneBookings[] = {"rr-10001-01", "rr-10001-02", "rr-10001-03"};
  const char* const tabletBookings[] = {"rr-10001-04", "rr-10001-05", "rr-10001-11"};
  static_assert(std::size(feature_testing::kHeldLookUpCases) == std::size(phoneBookings));
  for (const bool tablet : {false, true}) {
    for (std::size_t i = 0; i < std::size(feature_testing::kHeldLookUpCases); ++i) {
      const auto& held = feature_testing::kHeldLookUpCases[i];
      const AcceptOnIdiom c{tablet ? "tablet" : "phone", tablet ? tabletBookings[i] : phoneBookings[i], tablet};
      SCOPED_TRACE(std::string(c.name) + ": " + held.name);
      answers.clear();
      refresh();
      sandbox().clearRequests();
      sandbox().script("PUT", requestPath(c.booking), held.fault);
      auto blocker = BlockAtAnswer::install("PUT", requestPath(c.booking));
      auto heard = std::make_shared<std::vector<std::string>>();
      accept(c.booking, c.tablet, heard);
      ASSERT_TRUE(waitFor([&] { return blocker->raised() == 1 && net::DataTask::runningTaskCount() == 0; }));
      blocker->uninstall();
      foundation::RunLoop::main().drain();
      EXPECT_EQ(puts(c.booking).size(), 1u);
      EXPECT_EQ(KVRequestDoor::heldCount(), 1u) << "its look-up waits at the door";
      for (double waited = 0; waited < held.heldSeconds; waited += 10) {
        advance(10);
        foundation::RunLoop::main().drain();
      }
      EXPECT_EQ(sandbox().requests("GET", requestsPath()).size(), 0u) << "no look-up under the block";
      EXPECT_EQ(KVRequestDoor::heldCount(), 1u) << "the same look-up still waits: its check has not given up";
      EXPECT_TRUE(answers.empty() && heard->empty()) << "nothing told while it waits";
      // A check that gave up would leave its look-up at the door all the same, the reply put back
      // for a later try: the reply is still out, its check open, waiting for that look-up.
      const auto reply = queue().replyFor(c.booking);
      ASSERT_TRUE(reply) << "the reply is held";
      EXPECT_TRUE(reply->isOut()) << "still on its way";
      EXPECT_TRUE(reply->checking) << "its check is still open";

      keepRequiredUpdate(false);
      const std::size_t sends = held.done ? 1 : 2;
      ASSERT_TRUE(retriedUntil([&] { return puts(c.booking).size() == sends && queue().heldCount() == 0; }));
      advance(KVBookingPendingController::kMaxRetryDelay);
      foundation::RunLoop::main().drain();
      EXPECT_EQ(puts(c.booking).size(), sends);
      if (held.done) {
        EXPECT_EQ(sandbox().requests("GET", requestsPath()).size(), 1u) << "its one look-up decided, after the lift";
      }
      EXPECT_EQ(backEndStatus(c.booking), "confirmed");
      if (c.tablet) {
        EXPECT_EQ(*heard, (std::vector<std::string>{"ok"}));
      } else {
        EXPECT_EQ(answers, (std::vector<std::string>{std::string(c.booking) + " ok"}));
      }
      EXPECT_EQ(notices(), 0u);
    }
  }
}

// A block that comes while a reply waits for its retry (its send got a gateway's 504: the back end
// may have acted) holds all of it: no retry, no look-up, no send at the quit. Once lifted the
// reply is looked up and sent once; one that a quit under the block left is kept and goes once at
// the next start.
TEST_F(PendingQueueTest, UnderABlockNoReplyRetryOrLookUpGoesAndTheReplyGoesOnceAfterTheLift) {
  for (const auto& c : kAcceptOnEachIdiom) {
    SCOPED_TRACE(c.name);
    answers.clear();
    refresh();
    sandbox().clearRequests();
    sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::withStatus(504));
    auto heard = std::make_shared<std::vector<std::string>>();
    accept(c.booking, c.tablet, heard);
    // Looked up (still requested at the back end) and left for its retry.
    ASSERT_TRUE(waitFor([&] {
      auto reply = queue().replyFor(c.booking);
      return puts(c.booking).size() == 1 && reply && reply->state == KVActionBooking::State::kUnanswered &&
             net::DataTask::runningTaskCount() == 0;
    }));
    foundation::RunLoop::main().drain();
    EXPECT_EQ(backEndStatus(c.booking), "requested");

    keepRequiredUpdate(true);
    const std::size_t before = sandbox().requestCount();
    for (int i = 0; i < 4; ++i) {
      advance(KVBookingPendingController::kMaxRetryDelay);
      foundation::RunLoop::main().drain();
    }
    EXPECT_EQ(sandbox().requestCount(), before) << "no retry and no look-up under the block";
    EXPECT_EQ(KVRequestDoor::heldCount(), 0u) << "no retry started a look-up to wait at the door";
    EXPECT_TRUE(answers.empty() && heard->empty()) << "nothing told while it waits";

    keepRequiredUpdate(false);
    // Its next retry (within a minute) looks it up and sends it a second after.
    ASSERT_TRUE(retriedUntil([&] { return puts(c.booking).size() == 2 && queue().heldCount() == 0; }));
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(puts(c.booking).size(), 2u) << "once after the lift";
    EXPECT_EQ(backEndStatus(c.booking), "confirmed");
    if (c.tablet) {
      EXPECT_EQ(*heard, (std::vector<std::string>{"ok"}));
    } else {
      EXPECT_EQ(answers, (std::vector<std::string>{std::string(c.booking) + " ok"}));
    }
  }

  // A quit under the block sends nothing and keeps the reply on disk; the next start sends it once.
  perform(Action::kTypeAccept, "rr-10001-01", 3.4);
  keepRequiredUpdate(true);
  quit();
  foundation::RunLoop::main().drain();
  EXPECT_EQ(KVRequestDoor::heldCount(), 1u) << "sent by the quit, held at the door";
  KVRequestDoor::reset();  // the process ends
  EXPECT_TRUE(puts("rr-10001-01").empty());
  EXPECT_NE(keptFile().find("rr-10001-01"), std::string::npos);
  EXPECT_EQ(notices(), 0u) << "nothing lost, nothing to tell";
  keepRequiredUpdate(false);
  nextStart();
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-01").size() == 1 && queue().heldCount() == 0; }));
  advance(KVBookingPendingController::kMaxRetryDelay);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(puts("rr-10001-01").size(), 1u);
  EXPECT_EQ(keptFile().find("rr-10001-01"), std::string::npos);
}

// An accept the back end took behind a gateway's 504, whose check could not tell either (the
// look-up answered 503), is left not known: the process-wide keeper of such actions holds it, as
// the file holds it attempted. Before anything goes again (its retry in this run, or the next
// start, which hands the file's attempted replies to the keeper), the booking is looked up: it
// holds the accept, so nothing is sent again and the reply leaves the keeper and the file.
TEST_F(PendingQueueTest, AReplyLeftNotKnownIsLookedUpThroughTheKeeperBeforeAnySendAgain) {
  struct Case {
    const char* name;
    const char* booking;
    bool restart;  // else tried again in the same run
  };
  for (const Case c : {Case{"tried again in this run", "rr-10001-03", false},
                       Case{"at the next start", "rr-10001-04", true}}) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    answers.clear();
    refresh();
    const KVActionKey key{kBlueDoorUUID, KVActionKind::kBookingReply, c.booking};
    EXPECT_FALSE(KVUnsettledActions::shared().find(key));
    sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::statusAfterHandling(504));
    sandbox().script("GET", requestsPath(), sandbox::Fault::withStatus(503));
    const std::size_t checks = confirmedChecks();
    perform(Action::kTypeAccept, c.booking, 0.4);
    advance(0.5);
    advance(1.0);
    ASSERT_TRUE(waitFor([&] { return puts(c.booking).size() == 1 && queue().inFlightCount() == 0; }));
    foundation::RunLoop::main().drain();
    EXPECT_EQ(backEndStatus(c.booking), "confirmed");
    EXPECT_TRUE(answers.empty()) << "not known is no failure";
    auto open = KVUnsettledActions::shared().find(key);
    ASSERT_TRUE(open) << "left not known: the keeper holds it";
    const auto* sent = std::any_cast<KVBookingReplyStore::Reply>(&open->sent);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->type, Action::kTypeAccept);
    EXPECT_EQ(sent->bookingId, c.booking);
    EXPECT_NE(keptFile().find(R"("attempted":true)"), std::string::npos) << "and the file, for a restart";

    if (c.restart) {
      nextStart();
      EXPECT_TRUE(KVUnsettledActions::shared().find(key)) << "handed to the keeper from the file at the start";
    } else {
      advance(KVBookingPendingController::kFirstRetryDelay);
    }
    ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(puts(c.booking).size(), 1u) << "looked up, not sent again";
    EXPECT_EQ(confirmedChecks(), checks + 2) << "the check that could not tell, then the look-up";
    EXPECT_FALSE(KVUnsettledActions::shared().find(key)) << "settled: gone from the keeper";
    EXPECT_EQ(keptFile().find(c.booking), std::string::npos) << "and from the file";
    if (!c.restart) {
      EXPECT_EQ(answers, (std::vector<std::string>{std::string(c.booking) + " ok"}));
    }
    EXPECT_EQ(notices(), 0u);
  }
}

// One merchant's reply left not known stays that merchant's alone: another merchant's login
// neither looks it up, sends it nor settles it, and its own merchant's next login looks it up
// before anything goes.
TEST_F(PendingQueueTest, AReplyLeftNotKnownNeverTouchesAnotherMerchantsEntry) {
  const KVActionKey key{kBlueDoorUUID, KVActionKind::kBookingReply, "rr-10001-01"};
  sandbox().script("PUT", requestPath("rr-10001-01"), sandbox::Fault::statusAfterHandling(504));
  sandbox().script("GET", requestsPath(), sandbox::Fault::withStatus(503));
  perform(Action::kTypeAccept, "rr-10001-01", 0.4);
  advance(0.5);
  advance(1.0);
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-01").size() == 1 && queue().inFlightCount() == 0; }));
  foundation::RunLoop::main().drain();
  ASSERT_TRUE(KVUnsettledActions::shared().find(key));
  logOut();

  logInAgain("manager@harbour.example", "harbour-demo");
  const std::string other = KVBookingPendingController::loggedInMerchant();
  ASSERT_FALSE(other.empty());
  ASSERT_NE(other, kBlueDoorUUID);
  const std::size_t asked = sandbox().requests("GET", requestsPath()).size();
  const std::size_t checks = confirmedChecks();
  advance(KVBookingPendingController::kMaxRetryDelay);
  foundation::RunLoop::main().drain();
  EXPECT_FALSE(KVUnsettledActions::shared().find({other, KVActionKind::kBookingReply, "rr-10001-01"}));
  auto open = KVUnsettledActions::shared().find(key);
  ASSERT_TRUE(open) << "the first merchant's entry untouched";
  const auto* sent = std::any_cast<KVBookingReplyStore::Reply>(&open->sent);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->merchant, kBlueDoorUUID);
  EXPECT_EQ(sandbox().requests("GET", requestsPath()).size(), asked) << "nothing of it looked up for another merchant";
  EXPECT_EQ(puts("rr-10001-01").size(), 1u);
  logOut();

  logInAgain("owner@bluedoor.example", "bluedoor-demo");
  ASSERT_TRUE(waitFor([&] { return !KVUnsettledActions::shared().find(key) && queue().heldCount() == 0; }));
  advance(KVBookingPendingController::kMaxRetryDelay);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(confirmedChecks(), checks + 1) << "looked up at its own merchant's login";
  EXPECT_EQ(puts("rr-10001-01").size(), 1u) << "and not sent again";
  EXPECT_EQ(backEndStatus("rr-10001-01"), "confirmed");
  EXPECT_EQ(keptFile().find("rr-10001-01"), std::string::npos);
}

// Hundreds of kept replies the back end refuses at the next start are told in one notice that
// counts them, once they have all been answered.
TEST_F(PendingQueueTest, ManyRefusedKeptRepliesAreToldInOneNotice) {
  constexpr std::size_t kReplies = 150;
  foundation::Json list = foundation::Json::array();
  for (std::size_t i = 0; i < kReplies; ++i) {
    list.push_back({{"merchant", kBlueDoorUUID}, {"booking", "rr-gone-" + std::to_string(i)}, {"type", 3}});
  }
  KVBookingReplyStore::shared().reloadForTesting();
  ASSERT_TRUE(foundation::Files::writeAtomically(KVBookingReplyStore::filePath(),
                                                 foundation::Json{{"replies", list}}.dump(), 0600));
  services::LocalNotificationCenter::shared().reset();
  nextStart();
  // They go one after the other, each a real request: waited for one by one, so that a busy
  // machine makes the wait longer but never too short. Time goes on meanwhile.
  const auto allAnswered = [&] { return KVBookingReplyStore::shared().count() == 0 && queue().heldCount() == 0; };
  while (!allAnswered()) {
    const std::size_t sent = allPuts();
    ASSERT_TRUE(waitFor([&] {
      advance(0.25);
      return allPuts() > sent || allAnswered();
    })) << "no reply went out after " << sent;
  }
  EXPECT_EQ(allPuts(), kReplies);
  advance(1.0);
  foundation::RunLoop::main().drain();
  ASSERT_EQ(notices(), 1u);
  EXPECT_EQ(services::LocalNotificationCenter::shared().presented()[0].alertBody.value_or(""),
            KVLocalizedFormat("bookings_replies_refused_count", {std::to_string(kReplies)}));
  services::LocalNotificationCenter::shared().reset();
}

// The file of replies is read part by part and entry by entry: an entry of the wrong shape is
// skipped with a log line and never ends the process, a part that cannot be read (too deep, too
// large) is set aside without the other, and one refusal kept five times is told once. The good
// kept reply goes once; the good refusal is told.
TEST_F(PendingQueueTest, AFileOfRepliesIsReadPartByPartAndEntryByEntry) {
  const std::string reply =
      foundation::Json{{"merchant", kBlueDoorUUID}, {"booking", "rr-10001-01"}, {"type", Action::kTypeAccept}}.dump();
  const std::string refusal =
      foundation::Json{{"merchant", kBlueDoorUUID}, {"booking", "rr-10001-99"}, {"type", 3}, {"reason", "x"}}.dump();
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "[";
  for (int i = 0; i < 600; ++i) deep += "]";
  std::string many;
  for (int i = 0; i < 22000; ++i) {
    many += (i == 0 ? "" : ",") + foundation::Json{{"merchant", "another-merchant"}, {"booking", "rr-" + std::to_string(i)},
                                                   {"type", 3}, {"reason", "refused"}}.dump();
  }
  struct Case {
    const char* name;
    std::string refused;  // the "refused" part as written
    bool setAside;        // the file is moved aside, and what could be read of it written anew
    bool told;            // the good refusal is told at the start
    const char* logged;   // a log line that says what was left out
  };
  const Case cases[] = {
      {"a number or null for the merchant or the booking",
       R"([{"merchant":5,"booking":"rr-10001-01","type":3,"reason":"x"},{"merchant":null,"booking":"rr-1"},)"
       R"({"merchant":")" + std::string(kBlueDoorUUID) + R"(","booking":7},"text",)" + refusal + "]",
       false, true, "entries of \"refused\""},
      {"nested deeper than the bound", "[" + refusal + "," + deep + "]", true, false, "\"refused\" part set aside"},
      {"larger than a part can be", "[" + many + "]", true, false, "\"refused\" part set aside"},
      {"one refusal five times", "[" + refusal + "," + refusal + "," + refusal + "," + refusal + "," + refusal + "]",
       false, true, ""},
  };
  MTBookingModules::registerModules();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    forgetKeptReplies();
    sandbox().reset();
    const auto path = KVBookingReplyStore::filePath();
    const std::filesystem::path aside = path.string() + ".corrupt";
    std::error_code ignored;
    std::filesystem::remove(aside, ignored);
    KVBookingReplyStore::shared().reloadForTesting();
    ASSERT_TRUE(foundation::Files::writeAtomically(path, R"({"replies":[)" + reply + R"(],"refused":)" + c.refused + "}",
                                                   0600));
    std::vector<std::string> lines;
    ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
    nextStart();
    ASSERT_TRUE(waitFor([&] { return puts("rr-10001-01").size() == 1 && queue().heldCount() == 0; }));
    advance(1.0);
    foundation::RunLoop::main().drain();
    capture.end();
    EXPECT_EQ(backEndStatus("rr-10001-01"), "confirmed");
    EXPECT_EQ(foundation::Files::exists(aside), c.setAside);
    if (c.logged[0] != '\0') {
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.find(c.logged) != std::string::npos; }))
          << "a log line for what was left out";
    }
    if (c.told) {
      ASSERT_EQ(notices(), 1u);
      EXPECT_EQ(services::LocalNotificationCenter::shared().presented()[0].alertBody.value_or(""), "x")
          << "one refusal, told as itself";
    } else {
      EXPECT_EQ(notices(), 0u);
    }
    EXPECT_TRUE(KVBookingReplyStore::shared().refusals(kBlueDoorUUID).empty());
    nextStart();
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(puts("rr-10001-01").size(), 1u) << "sent once over two starts";
    EXPECT_EQ(notices(), c.told ? 1u : 0u);
    std::filesystem::remove(aside, ignored);
  }
  services::LocalNotificationCenter::shared().reset();
}

// A refusal stays on disk until the merchant has been told it: a kill before the notice (kept
// from an earlier run and read at the start, or heard in this run) leaves it to be told at the
// next start, once.
TEST_F(PendingQueueTest, ARefusalKilledBeforeItsNoticeIsToldAtTheNextStart) {
  struct Case {
    const char* name;
    bool keptEarlier;  // else refused in this run
  };
  MTBookingModules::registerModules();
  for (const Case c : {Case{"kept by an earlier run", true}, Case{"heard in this run", false}}) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    forgetKeptReplies();
    nextStart();
    answers.clear();
    if (c.keptEarlier) {
      KVBookingReplyStore::shared().reloadForTesting();
      ASSERT_TRUE(foundation::Files::writeAtomically(
          KVBookingReplyStore::filePath(),
          foundation::Json{{"replies", foundation::Json::array()},
                           {"refused", foundation::Json::array({{{"merchant", kBlueDoorUUID},
                                                                 {"booking", "rr-10001-04"},
                                                                 {"type", 3},
                                                                 {"reason", "x"}}})}}
              .dump(),
          0600));
      nextStart();
      foundation::RunLoop::main().drain();
    } else {
      refresh();
      sandbox().script("PUT", requestPath("rr-10001-04"), sandbox::Fault::withStatus(500));
      // Heard with no screen to tell it: the application's notice gathers it for a second.
      queue().performAction(Action(Action::kTypeAccept), "rr-10001-04", KVBookingPendingController::kAtOnce, {}, {});
      ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
    }
    EXPECT_EQ(notices(), 0u) << "killed before the notice";
    nextStart();
    advance(1.0);
    foundation::RunLoop::main().drain();
    ASSERT_EQ(notices(), 1u);
    EXPECT_EQ(KVBookingReplyStore::shared().refusals(kBlueDoorUUID).size(), 0u) << "told: no longer kept";
    nextStart();
    advance(2.0);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(notices(), 1u) << "told once";
  }
  services::LocalNotificationCenter::shared().reset();
}

// At a quit, a refusal not told yet (heard within the notice's gathering second) and a refusal
// heard during the quit's last sends are kept on disk when the process ends, and told at the
// next start, once.
TEST_F(PendingQueueTest, RefusalsTheQuitLeavesUntoldAreToldAtTheNextStart) {
  struct Case {
    const char* name;
    bool duringQuit;  // else heard just before the quit
  };
  MTBookingModules::registerModules();
  for (const Case c : {Case{"heard just before the quit", false}, Case{"heard during the quit's last sends", true}}) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    forgetKeptReplies();
    nextStart();
    refresh();
    const std::size_t sent = puts("rr-10001-04").size();
    sandbox().script("PUT", requestPath("rr-10001-04"), sandbox::Fault::withStatus(500));
    if (c.duringQuit) {
      perform(Action::kTypeAccept, "rr-10001-04", 3.4);
      quit();
    } else {
      perform(Action::kTypeAccept, "rr-10001-04", 0.4);
      advance(0.5);
      advance(1.0);
      ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
      quit();
    }
    ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
    EXPECT_EQ(notices(), 0u) << "nothing told in the ending run";
    EXPECT_EQ(puts("rr-10001-04").size(), sent + 1);
    // The process ends with the quit: only the disk is left.
    nextStart();
    advance(1.0);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(notices(), 1u);
    nextStart();
    advance(2.0);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(notices(), 1u) << "told once";
  }
  services::LocalNotificationCenter::shared().reset();
}

// A refusal the queue makes itself reads as the back end's own would: a reply found answered
// meanwhile without a send as a 409 ("This booking was changed in the meantime…"), on the card
// (its caller's alert: the error's title and message), in the application's notice, and at the
// next start, including one kept by an earlier version in a developer's words.
TEST_F(PendingQueueTest, ARefusalMadeHereIsToldInTheMerchantsWords) {
  enum class Path { kFoundAtTheNextStart, kFoundOnATryInThisRun, kKeptByAnEarlierVersion };
  struct Case {
    const char* name;
    const char* booking;
    Path path;
    const char* reason;  // what an earlier version kept
    const char* told;    // the key of the message
  };
  MTBookingModules::registerModules();
  const std::string title = KVLocalizedString("bookings_error_title");
  for (const Case c : {Case{"answered meanwhile, found at the next start", "rr-10001-05", Path::kFoundAtTheNextStart, "",
                            "bookings_error_conflict"},
                       Case{"answered meanwhile, found when tried again", "rr-10001-03", Path::kFoundOnATryInThisRun, "",
                            "bookings_error_conflict"},
                       Case{"kept by an earlier version: answered meanwhile", "rr-10001-04",
                            Path::kKeptByAnEarlierVersion, "the request was answered meanwhile",
                            "bookings_error_conflict"},
                       Case{"kept by an earlier version: no longer stored", "rr-10001-02", Path::kKeptByAnEarlierVersion,
                            "unknown reservation request", "bookings_error_general"}}) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    forgetKeptReplies();
    nextStart();
    refresh();
    auto heard = std::make_shared<std::optional<foundation::DomainError>>();
    if (c.path == Path::kFoundAtTheNextStart) {
      const foundation::Json kept{{"merchant", kBlueDoorUUID}, {"booking", c.booking}, {"type", Action::kTypeAccept},
                                  {"attempted", true}};
      KVBookingReplyStore::shared().reloadForTesting();
      ASSERT_TRUE(foundation::Files::writeAtomically(
          KVBookingReplyStore::filePath(), foundation::Json{{"replies", foundation::Json::array({kept})}}.dump(), 0600));
      declinedElsewhere(c.booking);
      nextStart();
    } else if (c.path == Path::kFoundOnATryInThisRun) {
      // Its send gets no answer; another device declines it before the next try.
      sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::drop());
      queue().performAction(Action(Action::kTypeAccept), c.booking, 0.4, {},
                            [heard](bool, const auto& error) { *heard = error; });
      advance(0.5);
      advance(1.0);
      ASSERT_TRUE(waitFor([&] { return puts(c.booking).size() == 1 && queue().inFlightCount() == 0; }));
      declinedElsewhere(c.booking);
      advance(KVBookingPendingController::kFirstRetryDelay);
    } else {
      KVBookingReplyStore::shared().reloadForTesting();
      ASSERT_TRUE(foundation::Files::writeAtomically(
          KVBookingReplyStore::filePath(),
          foundation::Json{{"replies", foundation::Json::array()},
                           {"refused", foundation::Json::array({{{"merchant", kBlueDoorUUID},
                                                                 {"booking", c.booking},
                                                                 {"type", Action::kTypeAccept},
                                                                 {"reason", c.reason}}})}}
              .dump(),
          0600));
      nextStart();
    }
    ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
    advance(1.0);
    foundation::RunLoop::main().drain();
    if (c.path == Path::kFoundOnATryInThisRun) {
      ASSERT_TRUE(*heard);
      EXPECT_EQ((*heard)->code(), 12000);
      EXPECT_EQ((*heard)->localizedDescription(), title) << "the alert's title";
      EXPECT_EQ((*heard)->localizedFailureReason().value_or(""), KVLocalizedString(c.told)) << "the alert's message";
    }
    ASSERT_EQ(notices(), 1u);
    EXPECT_EQ(services::LocalNotificationCenter::shared().presented()[0].alertBody.value_or(""),
              KVLocalizedString(c.told));
    EXPECT_EQ(puts(c.booking).size(), c.path == Path::kFoundOnATryInThisRun ? 1u : 0u) << "never sent again";
    EXPECT_TRUE(KVBookingReplyStore::shared().refusals(kBlueDoorUUID).empty());
  }
  services::LocalNotificationCenter::shared().reset();
}

// A reply for a request no longer stored is refused here, by the queue (the phone's) or by the
// tablet's data manager, with the words of its code, never a developer's.
TEST_F(PendingQueueTest, AReplyForARequestNoLongerStoredIsRefusedInTheMerchantsWords) {
  auto heard = std::make_shared<std::vector<foundation::DomainError>>();
  queue().performAction(Action(Action::kTypeDecline), "rr-10001-01", 0.4, {},
                        [heard](bool, const auto& error) {
                          if (error) heard->push_back(*error);
                        });
  advance(0.5);
  queue().bookingWithId("rr-10001-01")->deleteEntity();
  advance(1.0);
  MTBookingDataManager manager;
  manager.confirmBooking("rr-unknown", std::nullopt,
                         [heard](const auto&, const auto& error) {
                           if (error) heard->push_back(*error);
                         },
                         {});
  ASSERT_TRUE(waitFor([heard] { return heard->size() == 2; }));
  for (const auto& error : *heard) {
    EXPECT_EQ(error.code(), 13000);
    EXPECT_EQ(error.localizedDescription(), KVLocalizedString("bookings_error_title"));
    EXPECT_EQ(error.localizedFailureReason().value_or(""), KVLocalizedString("bookings_error_general"));
  }
  EXPECT_TRUE(sandbox().requests("PUT", requestsPath()).empty());
}

// The quit's notice says replies were lost when, and only when, one is neither answered nor on
// disk: a reply still on its way when the quit stops waiting, on a disk that cannot be written, is
// lost; a refusal whose bookkeeping alone could not be written loses no reply.
TEST_F(PendingQueueTest, AQuitTellsALostReplyAndOnlyThat) {
  struct Case {
    const char* name;
    bool onItsWay;  // else the reply was refused before the quit, its refusal not written
    std::size_t told;
  };
  for (const Case c : {Case{"on its way when the quit stops waiting, nothing written", true, 1},
                       Case{"refused, only the refusal not written", false, 0}}) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    forgetKeptReplies();
    nextStart();
    refresh();
    const std::size_t putsBefore = allPuts();
    if (c.onItsWay) {
      // Answered a while after the quit's wait.
      sandbox().script("PUT", requestPath("rr-10001-01"), sandbox::Fault::delay(2.0));
      KVBookingReplyStore::shared().setFailWritesForTesting(true);
      perform(Action::kTypeAccept, "rr-10001-01", 3.4);
    } else {
      sandbox().script("PUT", requestPath("rr-10001-04"), sandbox::Fault::withStatus(500));
      perform(Action::kTypeAccept, "rr-10001-04", 0.4);
      EXPECT_NE(keptFile().find("rr-10001-04"), std::string::npos) << "the reply itself is on disk";
      KVBookingReplyStore::shared().setFailWritesForTesting(true);
      advance(0.5);
      advance(1.0);
      ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
    }
    quit();
    const bool onDisk = foundation::Files::read(KVBookingReplyStore::filePath()).valueOr("").find("rr-10001-01") !=
                        std::string::npos;
    KVBookingReplyStore::shared().setFailWritesForTesting(false);
    EXPECT_EQ(notices(), c.told);
    if (c.onItsWay) {
      EXPECT_FALSE(onDisk);
    }
    for (const auto& notice : services::LocalNotificationCenter::shared().presented()) {
      EXPECT_EQ(notice.alertBody, KVLocalizedString("bookings_replies_lost_at_quit"));
    }
    // The answer that comes after the quit ends what it started.
    ASSERT_TRUE(waitFor([&] { return queue().inFlightCount() == 0; }));
    EXPECT_EQ(allPuts(), putsBefore + 1);
  }
  services::LocalNotificationCenter::shared().reset();
}

// The merchant changes a reply while the disk takes no new file of replies (full), the back end is
// out of reach, and the application ends. The reply taken back or replaced stays in the file, but
// never goes at the next start (with room and the back end back); the quit tells that the
// merchant's last word was neither sent nor saved. A reply the disk did record goes once.
TEST_F(PendingQueueTest, AReplyTakenBackOrReplacedOnAFullDiskIsNeverSentAtTheNextStart) {
  const auto inAWeek = foundation::Date::now().addingTimeInterval(7 * 24 * 3600.0);
  enum class Change { kUndoneThenDeclined, kRefusedThenDeclined, kRefusedThenAnotherTime };
  struct Case {
    const char* name;
    Change change;
    const char* booking;
  };
  for (const Case c : {Case{"accept undone, then declined", Change::kUndoneThenDeclined, "rr-10001-04"},
                       Case{"accept refused, then declined in its place", Change::kRefusedThenDeclined, "rr-10001-04"},
                       Case{"a time accepted and refused, then another time", Change::kRefusedThenAnotherTime,
                            "rr-10001-11"}}) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    forgetKeptReplies();
    nextStart();
    refresh();
    const std::string before = backEndStatus(c.booking);
    // Recorded before the disk fills: it goes at the next start.
    perform(Action::kTypeAccept, "rr-10001-01", 3.4);
    MTBookingDataManager manager;
    if (c.change == Change::kUndoneThenDeclined) {
      perform(Action::kTypeAccept, c.booking, 3.4);
    } else {
      sandbox().script("PUT", requestPath(c.booking), sandbox::Fault::withStatus(422, R"({"error":"invalid"})"));
      manager.confirmBooking(c.booking, c.change == Change::kRefusedThenAnotherTime ? std::optional(inAWeek) : std::nullopt,
                             [](const auto&, const auto&) {}, {});
    }
    ASSERT_TRUE(KVBookingReplyStore::shared().waitForWrites());
    ASSERT_TRUE(KVBookingReplyStore::shared().contains(kBlueDoorUUID, c.booking));
    KVBookingReplyStore::shared().setFailWritesForTesting(true);
    if (c.change == Change::kUndoneThenDeclined) {
      ASSERT_TRUE(queue().performAction(Action(Action::kTypeUndo), c.booking, 0, {}, {}));
      backEndReachable(false);
      perform(Action::kTypeDecline, c.booking, 3.4);
    } else {
      ASSERT_TRUE(waitFor([&] { return !queue().replyFor(c.booking); })) << "refused";
      ASSERT_EQ(puts(c.booking).size(), 1u);
      backEndReachable(false);
      if (c.change == Change::kRefusedThenDeclined) {
        tabletReply(Action::kTypeDecline, c.booking);
      } else {
        manager.confirmBooking(c.booking, inAWeek.addingTimeInterval(3600), [](const auto&, const auto&) {}, {});
      }
      ASSERT_TRUE(waitFor([&] { return queue().inFlightCount() == 0; }));
    }
    services::LocalNotificationCenter::shared().reset();
    quit();
    KVBookingReplyStore::shared().setFailWritesForTesting(false);
    const auto told = toldNotices();
    EXPECT_EQ(told, std::vector<std::string>{KVLocalizedString("bookings_replies_lost_at_quit")})
        << "the quit tells the merchant's last word is lost";

    services::LocalNotificationCenter::shared().reset();
    nextStart();
    ASSERT_TRUE(waitFor([&] { return puts("rr-10001-01").size() == 1 && queue().heldCount() == 0; }));
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    ASSERT_TRUE(waitFor([&] { return queue().inFlightCount() == 0; }));
    EXPECT_EQ(puts(c.booking).size(), c.change == Change::kUndoneThenDeclined ? 0u : 1u)
        << "the reply taken back or replaced is not sent";
    EXPECT_EQ(backEndStatus(c.booking), before);
    EXPECT_EQ(puts("rr-10001-01").size(), 1u) << "the recorded reply goes once";
    EXPECT_EQ(backEndStatus("rr-10001-01"), "confirmed");
    EXPECT_FALSE(queue().holdsReplyFor(c.booking)) << "the merchant can answer it again";
    refresh();
    EXPECT_NE(queue().indexForBookingId(c.booking), KVBookingPendingController::kNotFound) << "among the requests";
  }
  services::LocalNotificationCenter::shared().reset();
}

// When the disk refuses even the mark in place, the file holding the reply taken back is moved
// aside, so that nothing of it goes; when it cannot be moved either, the quit says that reply may
// still go.
TEST_F(PendingQueueTest, AReplyTakenBackThatCannotBeMarkedIsMovedAsideOrToldAtTheQuit) {
  const auto path = KVBookingReplyStore::filePath();
  const std::filesystem::path aside = path.string() + ".taken-back";
  struct Case {
    const char* name;
    bool immutableFolder;  // nothing in the folder can be renamed
  };
  for (const Case c : {Case{"moved aside", false}, Case{"not moved either", true}}) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    forgetKeptReplies();
    std::error_code ignored;
    std::filesystem::remove(aside, ignored);
    nextStart();
    refresh();
    perform(Action::kTypeAccept, "rr-10001-04", 3.4);
    ASSERT_TRUE(KVBookingReplyStore::shared().waitForWrites());
    KVBookingReplyStore::shared().setFailWritesForTesting(true);
    KVBookingReplyStore::shared().setFailInPlaceWritesForTesting(true);
    if (c.immutableFolder && !setImmutableFolder(path.parent_path(), true)) {
      KVBookingReplyStore::shared().setFailWritesForTesting(false);
      KVBookingReplyStore::shared().setFailInPlaceWritesForTesting(false);
      GTEST_SKIP() << "the folder cannot be made immutable here";
    }
    ASSERT_TRUE(queue().performAction(Action(Action::kTypeUndo), "rr-10001-04", 0, {}, {}));
    backEndReachable(false);
    perform(Action::kTypeDecline, "rr-10001-04", 3.4);
    quit();
    if (c.immutableFolder) setImmutableFolder(path.parent_path(), false);
    KVBookingReplyStore::shared().setFailWritesForTesting(false);
    KVBookingReplyStore::shared().setFailInPlaceWritesForTesting(false);
    ASSERT_EQ(notices(), 1u);
    const std::string lost = KVLocalizedString("bookings_replies_lost_at_quit");
    const std::string mayGo = KVLocalizedString("bookings_replies_taken_back_at_quit");
    EXPECT_NE(mayGo, "bookings_replies_taken_back_at_quit");
    EXPECT_EQ(services::LocalNotificationCenter::shared().presented().front().alertBody,
              c.immutableFolder ? lost + " " + mayGo : lost);
    EXPECT_EQ(foundation::Files::exists(aside), !c.immutableFolder);
    EXPECT_EQ(foundation::Files::exists(path), c.immutableFolder);
    if (c.immutableFolder) continue;
    nextStart();
    advance(KVBookingPendingController::kMaxRetryDelay);
    foundation::RunLoop::main().drain();
    ASSERT_TRUE(waitFor([&] { return queue().inFlightCount() == 0; }));
    EXPECT_TRUE(puts("rr-10001-04").empty());
    std::filesystem::remove(aside, ignored);
  }
  services::LocalNotificationCenter::shared().reset();
}

// A file an earlier version wrote, holding a reply marked taken back in place: that one is
// skipped with a log line, the other is read and sent as ever.
TEST_F(PendingQueueTest, AReplyMarkedTakenBackIsSkippedWithALogLine) {
  const foundation::Json marked{{"merchant", kBlueDoorUUID}, {"booking", "rr-10001-04"},
                                {"type", KVBookingReplyStore::kTakenBackType}};
  const foundation::Json kept{{"merchant", kBlueDoorUUID}, {"booking", "rr-10001-01"}, {"type", Action::kTypeAccept}};
  KVBookingReplyStore::shared().reloadForTesting();
  ASSERT_TRUE(foundation::Files::writeAtomically(
      KVBookingReplyStore::filePath(), foundation::Json{{"replies", foundation::Json::array({marked, kept})}}.dump(),
      0600));
  std::vector<std::string> lines;
  ScopedLogSink capture([&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  const auto mine = KVBookingReplyStore::shared().replies(kBlueDoorUUID);
  capture.end();
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine.front().bookingId, "rr-10001-01");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("1 in booking-replies.json taken back") != std::string::npos;
  }));
  EXPECT_FALSE(queue().holdsReplyFor("rr-10001-04"));
}

// A screen that shows the request but no card with the refusal (the reply was made elsewhere
// after its list was read, or the screen is no list in a window) does not take the refusal: it
// stays on disk until the application's notice has told it.
TEST_F(PendingQueueTest, AScreenThatShowsNoRefusalLeavesItOnDiskForTheNotice) {
  class ListShowingView : public FakeBookingView {
   public:
    bool showsPendingList() const override { return true; }
  };
  struct Case {
    const char* name;
    bool listShown;      // the view says its list is on screen
    bool earlierError;   // the card still shows the failure of an earlier reply of its own
  };
  MTBookingModules::registerModules();
  ui::Application::shared().setApplicationState(ui::ApplicationState::Active);
  for (const Case c : {Case{"a list on screen without the reply's card under way", true, false},
                       Case{"a view that shows no list", false, false},
                       Case{"a card still showing an earlier failure of its own", true, true}}) {
    SCOPED_TRACE(c.name);
    services::LocalNotificationCenter::shared().reset();
    forgetKeptReplies();
    nextStart();
    refresh();
    auto presenter = MTBookingPresenter::presenterWithConfiguredDependencies();
    view_ = c.listShown ? std::make_shared<ListShowingView>() : std::make_shared<FakeBookingView>();
    presenter->setView(view_);
    loadPending(presenter);
    ASSERT_TRUE(presenter->cachedPendingBookings());
    if (c.earlierError) {
      // The card's own reply, refused and told on the card; its error stays shown.
      sandbox().script("PUT", requestPath("rr-10001-04"), sandbox::Fault::withStatus(422, R"({"error":"invalid"})"));
      presenter->eventAcceptBooking("rr-10001-04", std::nullopt);
      ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
      foundation::RunLoop::main().drain();
      ASSERT_TRUE(KVBookingReplyStore::shared().refusals(kBlueDoorUUID).empty());
      services::LocalNotificationCenter::shared().reset();
    }
    sandbox().script("PUT", requestPath("rr-10001-04"), sandbox::Fault::withStatus(500));
    // Made after the list was read, by another screen.
    queue().performAction(Action(Action::kTypeAccept), "rr-10001-04", KVBookingPendingController::kAtOnce, {}, {});
    ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
    EXPECT_EQ(KVBookingReplyStore::shared().refusals(kBlueDoorUUID).size(), 1u) << "on disk until told";
    EXPECT_EQ(notices(), 0u);
    advance(1.0);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(notices(), 1u) << "the application's notice tells it";
    EXPECT_TRUE(KVBookingReplyStore::shared().refusals(kBlueDoorUUID).empty());
  }
  services::LocalNotificationCenter::shared().reset();
}

// A kept reply whose check hangs (its look-up never answers) holds neither the next kept reply,
// which is sent meanwhile, nor itself past the check's deadline: it ends not known, stays kept,
// and is checked again before it is sent.
TEST_F(PendingQueueTest, AHungCheckHoldsNoOtherReplyAndEndsNotKnownAtItsDeadline) {
  services::LocalNotificationCenter::shared().reset();
  const foundation::Json attempted{{"merchant", kBlueDoorUUID}, {"booking", "rr-10001-01"},
                                   {"type", Action::kTypeAccept}, {"attempted", true}};
  const foundation::Json next{{"merchant", kBlueDoorUUID}, {"booking", "rr-10001-04"}, {"type", Action::kTypeAccept}};
  KVBookingReplyStore::shared().reloadForTesting();
  ASSERT_TRUE(foundation::Files::writeAtomically(
      KVBookingReplyStore::filePath(),
      foundation::Json{{"replies", foundation::Json::array({attempted, next})}}.dump(), 0600));
  // The first look-up is held far longer than it takes to send the other reply.
  sandbox().script("GET", requestsPath(), sandbox::Fault::delay(3.0));
  const std::size_t checks = confirmedChecks();
  nextStart();
  ASSERT_TRUE(waitFor([&] { return puts("rr-10001-04").size() + puts("rr-10001-01").size() != 0; }));
  EXPECT_EQ(puts("rr-10001-04").size(), 1u) << "the next kept reply is sent while the first is checked";
  EXPECT_TRUE(puts("rr-10001-01").empty());
  auto first = queue().replyFor("rr-10001-01");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isOut());
  ASSERT_TRUE(waitFor([&] { return !queue().replyFor("rr-10001-04"); }));
  // Nor does the check hold a quit: it waits for no answer (the reply stays on disk).
  MTBookingModules::registerModules();
  EXPECT_TRUE(KVQuitFlush::flushAll(KVQuitFlush::kAnswerWaitSeconds));
  EXPECT_EQ(notices(), 0u);

  advance(KVOutcomeCheck::kCheckDeadline + 0.5);
  foundation::RunLoop::main().drain();
  EXPECT_EQ(first->state, KVActionBooking::State::kUnanswered) << "not known within the deadline";
  EXPECT_TRUE(KVUnsettledActions::shared().find({kBlueDoorUUID, KVActionKind::kBookingReply, "rr-10001-01"}))
      << "still open, looked up before it goes";
  EXPECT_TRUE(puts("rr-10001-01").empty());
  EXPECT_TRUE(KVBookingReplyStore::shared().contains(kBlueDoorUUID, "rr-10001-01"));
  ASSERT_TRUE(waitFor([&] { return queue().inFlightCount() == 0; }));

  // Its next try asks again before it sends.
  advance(KVBookingPendingController::kFirstRetryDelay);
  ASSERT_TRUE(waitFor([&] { return queue().heldCount() == 0; }));
  EXPECT_EQ(confirmedChecks(), checks + 2);
  EXPECT_EQ(puts("rr-10001-01").size(), 1u);
  EXPECT_EQ(backEndStatus("rr-10001-01"), "confirmed");
  EXPECT_EQ(backEndStatus("rr-10001-04"), "confirmed");
  services::LocalNotificationCenter::shared().reset();
}

}  // namespace
