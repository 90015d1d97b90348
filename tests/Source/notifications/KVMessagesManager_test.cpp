/*
 * Runs the messages manager against a sandboxed marketplace and checks when it fetches, what it
 * puts on screen and what it sends back. A typical test logs a merchant in, calls getMessages,
 * waits on the main run loop, then looks at the visible pop-up and at the requests the sandbox
 * recorded. Spacing between fetches depends on stored keys and on the run loop's clock, so tests
 * move that clock forward instead of sleeping. The manager, the alert queue, the application block
 * and the sandbox data outlive a single pass of a loop, so tests that repeat over idioms or cases
 * put back what the last pass changed.
 */
#include "Source/notifications/KVMessagesManager.h"

#include <gtest/gtest.h>

#include "Source/notifications/DealCapPushManager.h"
#include "Source/notifications/KVPopMessageView.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVGroundControlManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/router/MTRouterModules.h"
#include "Source/uikit/Alert.h"
#include "tests/Source/notifications/NotificationsFixture.h"
#include "tests/support/Contrast.h"
#include "tests/support/RaiseBlock.h"

namespace notifications_test {
namespace {

// The counting helpers read the sandbox's request log, which grows until clearRequests, so a test
// that loops must either clear it or compare against a count taken at the start of the pass.
class MessagesTest : public NotificationsFixture {
 protected:
  void SetUp() override {
    NotificationsFixture::SetUp();
    // Gives the router something to present under the cap presenter's name; the deal-cap test
    // later recognises the screen by the class name given here.
    registerModule(DealCapPushManager::kCapIncreasePresenter, "MTCapIncreaseViewController");
  }
  // Looked up afresh on each call, so it follows edits to the sandbox data. The merchant has to be
  // present there, since the result of the lookup is dereferenced directly.
  std::string uuid() { return sandbox().data().merchantWithId("10001")->value("uuid", ""); }
  // Counts requests that reached the sandbox, whether or not the app has handled their answers
  // yet. A test about the effect of an answer needs a further wait.
  std::size_t fetches() { return sandbox().requests("GET", "v2/merchants/" + uuid() + "/messages").size(); }
  std::size_t acks(const std::string& id) {
    return sandbox().requests("PUT", "v2/merchants/" + uuid() + "/messages/" + id).size();
  }
  // Only the message `id` of the demo merchant is left unacknowledged.
  void onlyMessage(const std::string& id) {
    // The named message keeps whatever flag it already had; only the others are changed. With
    // "7002", message 7001 becomes acknowledged and no longer comes up ahead of the deal-cap one.
    // An id that matches nothing leaves every message acknowledged.
    sandbox().data().update([&](foundation::Json& data) {
      for (auto& message : data["messages"]) {
        if (sandbox::idText(message["id"]) != id) message["acknowledged"] = true;
      }
    });
  }
  // A fetch must be due when this is called, otherwise no new pop-up arrives and the wait runs
  // out. The fade is played to its end before the pop-up is handed over, so callers can tap it
  // straight away.
  std::shared_ptr<KVPopMessageView> fetchAndWaitForPopup() {
    KVMessagesManager::sharedInstance().getMessages();
    // Fatal assertions need a function returning void, so a timeout is only recorded here and the
    // helper carries on. The result can then be null, which is why callers follow with ASSERT_TRUE
    // before using it.
    EXPECT_TRUE(waitFor([] { return KVMessagesManager::sharedInstance().visiblePopup() != nullptr; }));
    settle(KVPopupView::kFadeDuration);
    return KVMessagesManager::sharedInstance().visiblePopup();
  }
  // True at once when no task is running, which suits the checks that nothing was fetched. It
  // speaks for the network only, so tests that look at the screen settle afterwards as well.
  bool waitForIdle() {
    return waitFor([] { return net::DataTask::runningTaskCount() == 0; });
  }
  static void advanceClock(double seconds) { foundation::RunLoop::main().advance(seconds); }
};

TEST_F(MessagesTest, FetchesAreSpacedByMoreThanTheIntervalAndTheRightButtonAcknowledges) {
  loggedInWithDashboard(Idiom::Phone);
  auto popup = fetchAndWaitForPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(fetches(), 1u);
  EXPECT_EQ(popup->subjectLabel()->text(), "Redeem by customer name");
  EXPECT_EQ(popup->leftButton()->titleForState(ui::ControlState::Normal), PushManager::localized("notifications_not_now_button"));
  EXPECT_EQ(popup->frame(), window_->frame()) << "it covers the whole window";
  render("message-phone");

  ASSERT_TRUE(ui::Interaction::tap(popup->rightButton()));
  // The acknowledgement is sent asynchronously, so the test waits for the PUT to arrive before it
  // plays the fade and checks that the pop-up has left its superview. The local shared pointer
  // keeps the view alive for that check.
  ASSERT_TRUE(waitFor([&] { return acks("7001") == 1; }));
  settle(KVPopupView::kFadeDuration);
  EXPECT_FALSE(popup->superview());

  // Spacing: within the interval, and exactly at it, nothing is fetched.
  KVMessagesManager::sharedInstance().getMessages();
  auto& loop = foundation::RunLoop::main();
  // Measured from the stored fetch time, because the waits and fades above have already moved the
  // clock. If the fetch was at 100, the clock is at 103 and the interval were 600, the step would
  // be 597 and land on exactly 700.
  const double last = storedTime(kLastMessagesTimeInterval);
  loop.advance(last + KVMessagesManagerProtocol::kMessagesInterval - loop.now());
  KVMessagesManager::sharedInstance().getMessages();
  ASSERT_TRUE(waitForIdle());
  EXPECT_EQ(fetches(), 1u);
  // Half a second past the boundary is enough, which shows the comparison is strict: an elapsed
  // time equal to the interval is still too soon.
  advanceClock(0.5);
  // The next unacknowledged message that can be shown comes up: the deal-cap one.
  popup = fetchAndWaitForPopup();
  EXPECT_EQ(fetches(), 2u);
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->contentLabel()->text(), PushManager::localized("dealcap_message"));
}

// "Not now" reads clearly on its button (at least 4.5:1), on both idioms.
TEST_F(MessagesTest, ThePopupsNotNowIsReadable) {
  for (const auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    loggedInWithDashboard(idiom);
    auto popup = fetchAndWaitForPopup();
    ASSERT_TRUE(popup);
    auto notNow = popup->leftButton();
    ASSERT_EQ(notNow->currentTitle().value_or(""), PushManager::localized("notifications_not_now_button"));
    // The title colour is compared with the colour actually found behind the button, so a change
    // to either the text or the background can fail this.
    EXPECT_GE(test_support::contrastRatio(notNow->currentTitleColor(), test_support::colourBehind(notNow)), 4.5);
    // This answer does not acknowledge the message, so the same one is there for the second idiom.
    ASSERT_TRUE(ui::Interaction::tap(popup->leftButton()));
    settle(KVPopupView::kFadeDuration);
    // "Not now" has switched on the longer reminder interval. Clearing the flag makes the ordinary
    // interval plus one second enough for the next pass.
    KVBasicStore::setNilNumber(false, kUseRemindMessagesTimeInterval);
    advanceClock(KVMessagesManagerProtocol::kMessagesInterval + 1);
  }
}

TEST_F(MessagesTest, TwoAnswersOnTheirWayShowOnePopup) {
  loggedInWithDashboard(Idiom::Phone);
  KVMessagesManager::sharedInstance().getMessages();
  // The clock passes the interval with no wait for the first answer, so the spacing rule lets the
  // second call through.
  advanceClock(KVMessagesManagerProtocol::kMessagesInterval + 1);
  KVMessagesManager::sharedInstance().getMessages();
  ASSERT_TRUE(waitFor([&] { return fetches() == 2u; }));
  ASSERT_TRUE(waitForIdle());
  settle(KVPopupView::kFadeDuration);
  // Counts the views in the window rather than asking visiblePopup, which returns a single pointer
  // and could not reveal a second pop-up lying over the first.
  std::size_t popups = 0;
  for (const auto& view : window_->subviews()) {
    if (std::dynamic_pointer_cast<KVPopMessageView>(view)) ++popups;
  }
  EXPECT_EQ(popups, 1u);
}

TEST_F(MessagesTest, NotNowLeavesTheMessageAndWaitsTheLongerIntervalOnce) {
  loggedInWithDashboard(Idiom::Pad);
  auto popup = fetchAndWaitForPopup();
  ASSERT_TRUE(popup);
  render("message-pad");
  ASSERT_TRUE(ui::Interaction::tap(popup->leftButton()));
  // The flag is set by the tap itself, before the fade has run.
  EXPECT_TRUE(KVBasicStore::boolForKey(kUseRemindMessagesTimeInterval));
  settle(KVPopupView::kFadeDuration);
  EXPECT_EQ(acks("7001"), 0u);

  advanceClock(KVMessagesManagerProtocol::kMessagesInterval + 1);
  KVMessagesManager::sharedInstance().getMessages();
  ASSERT_TRUE(waitForIdle());
  EXPECT_EQ(fetches(), 1u) << "the reminder interval applies";
  // The clock has already gone one second past the ordinary interval, so adding the difference
  // between the two brings the total to the reminder interval plus one second, and the next fetch
  // is due.
  advanceClock(KVMessagesManagerProtocol::kRemindMessagesInterval - KVMessagesManagerProtocol::kMessagesInterval);
  popup = fetchAndWaitForPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->subjectLabel()->text(), "Redeem by customer name") << "the message came back";
  EXPECT_FALSE(KVBasicStore::boolForKey(kUseRemindMessagesTimeInterval)) << "that fetch ended the longer wait";
}

TEST_F(MessagesTest, OnlyANonStaffAdministratorWithAutomaticLoginFetches) {
  struct Case {
    const char* name;
    long accessLevel;
    bool staff;
  };
  // The second case has a different access level from the first, so that staff mode is the
  // condition being tried there.
  for (const auto& c : std::vector<Case>{{"redemption only", 2, false}, {"staff mode", 1, true}}) {
    SCOPED_TRACE(c.name);
    StoredLogin login;
    login.accessLevel = c.accessLevel;
    login.staffMode = c.staff;
    // Drops the user of the previous case first, so that the login restored next is the one this
    // case describes.
    KVConfigurationManager::sharedMananger().configuration()->setAppUser(nullptr);
    restoreLogin(login);
    KVMessagesManager::sharedInstance().getMessages();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(fetches(), 0u);
  }
}

TEST_F(MessagesTest, ADealCapMessageShowsTheCapTextsAndItsRightButtonOpensTheCapScreenAndAcknowledges) {
  loggedInWithDashboard(Idiom::Phone);
  onlyMessage("7002");
  // Empties the log of whatever the login wrote, so the event lists below hold only what this
  // message causes.
  calls_->clear();
  auto popup = fetchAndWaitForPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->subjectLabel()->text(), PushManager::localized("dealcap_list_title"));
  EXPECT_EQ(popup->contentLabel()->text(), PushManager::localized("dealcap_message"));
  EXPECT_EQ(callsStartingWith("GA:DEAL_CAP"), std::vector<std::string>{"GA:DEAL_CAP/INAPP_MESSAGE/SHOWN"});
  render("message-phone-dealcap");
  ASSERT_TRUE(ui::Interaction::tap(popup->rightButton()));
  ASSERT_TRUE(waitFor([&] { return acks("7002") == 1; }));
  // Lets the presentation finish before the active modal is read.
  settle();
  EXPECT_EQ(nameOf(router_->activeModalViewController()), "MTCapIncreaseViewController");
  EXPECT_EQ(callsStartingWith("GA:DEAL_CAP"),
            (std::vector<std::string>{"GA:DEAL_CAP/INAPP_MESSAGE/SHOWN", "GA:DEAL_CAP/INAPP_MESSAGE/OPENED"}));
}

TEST_F(MessagesTest, ADealCapMessageIsAcknowledgedSilentlyOnlyWhenNoDealIsLeftNeverWhenTheRequestFailed) {
  loggedInWithDashboard(Idiom::Phone);
  onlyMessage("7002");
  // Offering a deal-cap message needs the merchant's deals, so failing that request leaves the
  // manager unable to tell whether one can still be raised. The second fetch below relies on this
  // failure having been used up by the first.
  sandbox().script("GET", "v2/merchants/" + uuid() + "/deals", sandbox::Fault::withStatus(503));
  KVMessagesManager::sharedInstance().getMessages();
  // The fetch count alone is reached as soon as the messages request arrives, before the deals
  // request has failed. Requiring no running task as well keeps the checks below from passing too
  // early.
  ASSERT_TRUE(waitFor([&] { return fetches() == 1 && net::DataTask::runningTaskCount() == 0; }));
  settle(0);
  EXPECT_FALSE(KVMessagesManager::sharedInstance().visiblePopup());
  EXPECT_EQ(acks("7002"), 0u) << "a failed request says nothing about the deals";

  sandbox().data().update([](foundation::Json& data) {
    // With no deal left to raise, the message has nothing to offer. It is now acknowledged without
    // a pop-up, where the failed request above had left it alone.
    for (auto& deal : data["deals"]) deal["canRaiseCap"] = false;
  });
  advanceClock(KVMessagesManagerProtocol::kMessagesInterval + 1);
  KVMessagesManager::sharedInstance().getMessages();
  ASSERT_TRUE(waitFor([&] { return acks("7002") == 1; }));
  EXPECT_FALSE(KVMessagesManager::sharedInstance().visiblePopup());
}

// One at a time, in the order asked: at a start the status check's alert and the marketplace's
// pop-up come one after the other, never one over the other, whichever comes first.
TEST_F(MessagesTest, APopupAndAnAlertComeOneAfterTheOtherWhicheverWasAskedFirst) {
  for (const auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    // The alert first: the pop-up waits for its dismissal.
    loggedInWithDashboard(idiom);
    Alert::showAlertWithTitle(std::string("Update"), std::string("A new version"), std::string("Dismiss"));
    settle(1);
    ASSERT_TRUE(ui::Interaction::visibleAlert());
    KVMessagesManager::sharedInstance().getMessages();
    ASSERT_TRUE(waitForIdle());
    settle(1);
    EXPECT_FALSE(KVMessagesManager::sharedInstance().visiblePopup()) << "not over the alert";
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Dismiss"));
    settle(1);
    auto popup = KVMessagesManager::sharedInstance().visiblePopup();
    ASSERT_TRUE(popup) << "in its turn";
    const auto& views = window_->subviews();
    const auto at = [&](const std::shared_ptr<ui::View>& view) { return std::find(views.begin(), views.end(), view) - views.begin(); };
    // Position in the subviews is stacking order, so content at index 0 puts the pop-up at index
    // 1: directly above the content, with nothing in between.
    EXPECT_EQ(at(popup), at(router_->rootViewController()->view()) + 1) << "over the window's content";
    ASSERT_TRUE(ui::Interaction::tap(popup->leftButton()));
    // A little more than the fade, so that the pop-up is gone and has given up its turn before the
    // next step.
    settle(KVPopupView::kFadeDuration + 0.1);
    KVBasicStore::setNilNumber(false, kUseRemindMessagesTimeInterval);
    advanceClock(KVMessagesManagerProtocol::kMessagesInterval + 1);

    // The pop-up first: the alert waits until it has gone, then comes up.
    popup = fetchAndWaitForPopup();
    ASSERT_TRUE(popup);
    Alert::showAlertWithTitle(std::string("Update"), std::string("A new version"), std::string("Dismiss"));
    settle(1);
    EXPECT_FALSE(ui::Interaction::visibleAlert()) << "not over the pop-up";
    // The alert is queued rather than dropped, which is what allows it to appear once the pop-up
    // has gone.
    EXPECT_EQ(Alert::numberOfWaitingAlerts(), 1u);
    ASSERT_TRUE(ui::Interaction::tap(popup->leftButton()));
    settle(KVPopupView::kFadeDuration + 0.1);
    EXPECT_FALSE(popup->superview());
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert) << "in its turn";
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Update"));
    // Leaves no alert on screen to hold back the first step of the next idiom.
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Dismiss"));
    settle(1);
    KVBasicStore::setNilNumber(false, kUseRemindMessagesTimeInterval);
    advanceClock(KVMessagesManagerProtocol::kMessagesInterval + 1);
  }
}

// The required update comes while the message's pop-up is up: the block is on top at once, the
// pop-up's answer sends nothing to the marketplace while it is up (a tap does not reach it, nor
// does its key, nor its button's own action), and once the block has lifted the pop-up is there
// again and its answer goes.
TEST_F(MessagesTest, ABlockComesOverThePopupAtOnceAndNoAnswerOfItGoesOutUnderTheBlock) {
  for (const auto idiom : {Idiom::Phone, Idiom::Pad}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    loggedInWithDashboard(idiom);
    auto popup = fetchAndWaitForPopup();
    ASSERT_TRUE(popup);
    sandbox().data().update([](foundation::Json& data) {
      // A forced version above the app's own makes the status check raise the required-update
      // block.
      data["groundControl"]["update"] = {{"force_version", "99.0.0"}, {"latest_link", "https://apps.example.invalid/x"}};
    });
    KVGroundControlManager::checkAppStatusForced(true);
    ASSERT_TRUE(waitFor([] { return KVApplicationBlock::isUp(); }));
    settle(0.5);
    auto block = ui::Interaction::visibleAlert();
    ASSERT_TRUE(block) << "the block waits behind the pop-up";
    EXPECT_EQ(KVApplicationBlock::current(), KVApplicationBlock::Kind::requiredUpdate);

    EXPECT_FALSE(ui::Interaction::tap(popup->rightButton())) << "the pop-up takes a tap under the block";
    EXPECT_FALSE(ui::Interaction::pressEscape());
    // Sending the action straight to the button goes around hit testing, so the block lying on top
    // cannot stop it. The pop-up's own handling has to hold the answer back.
    popup->rightButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    ASSERT_TRUE(waitForIdle());
    settle(KVPopupView::kFadeDuration + 0.1);
    EXPECT_EQ(acks("7001"), 0u) << "an answer went to the marketplace under the block";
    EXPECT_TRUE(popup->window()) << "the pop-up, unanswered, is kept";
    // The same alert object as before: the attempts above neither dismissed the block nor replaced
    // it.
    EXPECT_EQ(ui::Interaction::visibleAlert(), block);

    // Lifted as the status service lifts it: its answer no longer retires this version.
    sandbox().data().update([](foundation::Json& data) { data["groundControl"]["update"] = foundation::Json::object(); });
    KVGroundControlManager::checkAppStatusForced(true);
    ASSERT_TRUE(waitFor([] { return !KVApplicationBlock::isUp(); }));
    settle(1);
    EXPECT_FALSE(ui::Interaction::visibleAlert());
    EXPECT_TRUE(Alert::isPopupShown()) << "the pop-up is there again";
    ASSERT_TRUE(ui::Interaction::tap(popup->rightButton()));
    // Exactly one acknowledgement: the attempts made under the block were discarded, not saved up
    // and sent along with this one.
    ASSERT_TRUE(waitFor([&] { return acks("7001") == 1; }));
    settle(KVPopupView::kFadeDuration + 0.1);
    EXPECT_FALSE(popup->superview());

    sandbox().data().update([](foundation::Json& data) { data["groundControl"]["update"] = foundation::Json::object(); });
    // Without an empty log the second idiom would start with the acknowledgement of the first, and
    // its check for zero under the block would fail.
    sandbox().clearRequests();
    ui::Application::shared().reset();
    KVApplicationBlock::reset();
    KVGroundControlManager::reset();
    Alert::discardWaitingAlerts();
    advanceClock(KVMessagesManagerProtocol::kMessagesInterval + 1);
    sandbox().data().update([](foundation::Json& data) {
      for (auto& message : data["messages"]) {
        // The answer above acknowledged this message, so it is reopened for the second idiom to
        // find.
        if (sandbox::idText(message["id"]) == "7001") message["acknowledged"] = false;
      }
    });
  }
}

// Under a block nothing is fetched, and a deal cap's message whose answer comes after the block
// came is neither offered (its deals not asked for) nor acknowledged silently (no deal left):
// nothing reaches the back end.
TEST_F(MessagesTest, UnderABlockNoMessageIsFetchedOfferedOrAcknowledged) {
  struct Case {
    const char* name;
    bool dealsLeft;
    const char* held;  // the answer on its way when the block comes
  };
  // The two cases stop the chain at different points. In the first the messages arrive under the
  // block, and their deals must not be asked for. In the second the messages are already in and
  // the deals arrive under the block; with none left to raise, that answer would normally lead to
  // a silent acknowledgement.
  const Case cases[] = {{"the messages' answer on its way", true, "/messages"},
                        {"the deals' answer on its way, none left to raise", false, "/deals"}};
  for (const auto idiom : {Idiom::Phone, Idiom::Pad}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(idiom == Idiom::Pad ? "tablet, " : "phone, ") + c.name);
      // Earlier passes have fetched recently and the manager keeps state between them, so both are
      // cleared to let this pass fetch at once.
      KVMessagesManagerProtocol::forgetLastFetch();
      KVMessagesManager::sharedInstance().resetForTesting();
      loggedInWithDashboard(idiom);
      onlyMessage("7002");
      sandbox().data().update([&c](foundation::Json& data) {
        for (auto& deal : data["deals"]) deal["canRaiseCap"] = c.dealsLeft;
      });
      // Requests still running from the login have to finish before the hold is set up, so that
      // the held answer belongs to the manager's own fetch.
      ASSERT_TRUE(waitForIdle());
      sandbox().script("GET", "v2/merchants/" + uuid() + c.held, sandbox::Fault::held());
      KVMessagesManager::sharedInstance().getMessages();
      // Makes sure the request is really waiting at the sandbox before the block goes up;
      // otherwise the case would not test an answer already on its way.
      ASSERT_TRUE(waitFor([&c] { return sandbox().heldRequests(c.held) == 1; }));
      raiseBlock(KVApplicationBlock::Kind::requiredUpdate);
      // Cleared after the block is up and before the answer is let go, so any request found in the
      // log below was sent under the block.
      sandbox().clearRequests();
      sandbox().releaseHeld(c.held);
      ASSERT_TRUE(waitForIdle());
      settle(1);
      // Moves past the interval so that the spacing rule cannot be what stops the next call; only
      // the block is left to do so.
      advanceClock(KVMessagesManagerProtocol::kMessagesInterval + 1);
      KVMessagesManager::sharedInstance().getMessages();
      ASSERT_TRUE(waitForIdle());
      settle(1);
      // Names each offending request instead of only comparing a count, so a failure shows which
      // step got through.
      for (const auto& request : sandbox().requests()) {
        ADD_FAILURE() << "sent under the block: " << request.method << " " << request.path;
      }
      EXPECT_FALSE(KVMessagesManager::sharedInstance().visiblePopup());
      ui::Application::shared().reset();
      KVApplicationBlock::reset();
      Alert::discardWaitingAlerts();
    }
  }
}

// The un-pause module as the messages manager sees it.
class UnpauseStandIn : public MTAbstractPresenter, public MTUnpauseMessageHandlerProtocol {
 public:
  explicit UnpauseStandIn(router_test::Calls calls) : calls_(std::move(calls)) {}
  void setMessageUUID(const std::string& identifier) override { calls_->push_back("unpause:message:" + identifier); }
  void eventHandleUnpauseMessage() override { calls_->push_back("unpause:handle"); }

 private:
  // Shared with the fixture, not a private copy: entries written here are what callsStartingWith
  // and count see.
  router_test::Calls calls_;
};

TEST_F(MessagesTest, AnUnpauseMessageGoesToTheUnpausePresenterWhichIsKeptAndNothingIsAcknowledged) {
  loggedInWithDashboard(Idiom::Phone);
  // Counts how often the factory runs, which tells a presenter that is kept from one built anew
  // for each message.
  int made = 0;
  auto calls = calls_;
  MTRouterModules::registerPresenterClass(MTUnpauseMessageHandlerProtocol::kPresenterClass, [calls, &made] {
    ++made;
    return std::make_shared<UnpauseStandIn>(calls);
  });
  sandbox().data().update([](foundation::Json& data) {
    // With the seeded messages out of the way, the one added below is the only candidate.
    for (auto& message : data["messages"]) message["acknowledged"] = true;
    data["messages"].push_back({{"merchantId", "10001"}, {"id", "7100"}, {"contentType", "mobile"},
                                {"acknowledged", false}, {"subject", "Your deal is paused"},
                                {"content", "Sell again"}, {"tags", {"action_popup"}}, {"templateId", "UNPAUSE"}});
  });
  KVMessagesManager::sharedInstance().getMessages();
  ASSERT_TRUE(waitFor([&] { return count("unpause:handle") == 1; }));
  // The message's identifier has to be set before the presenter is told to handle it, so the order
  // in this list matters.
  EXPECT_EQ(callsStartingWith("unpause:"), (std::vector<std::string>{"unpause:message:7100", "unpause:handle"}));
  EXPECT_FALSE(KVMessagesManager::sharedInstance().visiblePopup());
  EXPECT_EQ(acks("7100"), 0u);
  // Nothing was acknowledged, so the next fetch due brings the same message back and the presenter
  // is asked a second time.
  advanceClock(KVMessagesManagerProtocol::kMessagesInterval + 1);
  KVMessagesManager::sharedInstance().getMessages();
  ASSERT_TRUE(waitFor([&] { return count("unpause:handle") == 2; }));
  EXPECT_EQ(made, 1) << "one presenter for every message";
}

// An un-pause offer the merchant never got to see (held behind the tour, then a logout): the
// next login fetches the messages at once, and the offer is handled again; the spacing holds
// within a session.
TEST_F(MessagesTest, AfterALogoutTheNextLoginFetchesTheMessagesAtOnceAndHandlesTheUnpauseOfferAgain) {
  auto calls = calls_;
  MTRouterModules::registerPresenterClass(MTUnpauseMessageHandlerProtocol::kPresenterClass,
                                          [calls] { return std::make_shared<UnpauseStandIn>(calls); });
  onlyMessage("7005");  // a newsletter, shown by nobody
  sandbox().data().update([](foundation::Json& data) {
    data["messages"].push_back({{"merchantId", "10001"}, {"id", "7100"}, {"contentType", "mobile"},
                                {"acknowledged", false}, {"subject", "Your deal is paused"},
                                {"content", "Sell again"}, {"tags", {"action_popup"}}, {"templateId", "UNPAUSE"}});
  });
  for (const auto idiom : {Idiom::Pad, Idiom::Phone}) {
    SCOPED_TRACE(idiom == Idiom::Pad ? "tablet" : "phone");
    // The log is not cleared between idioms, so counts are compared with this starting point. Each
    // pass adds two fetches: the first goes from 0 to 2, the second from 2 to 4.
    const auto before = fetches();
    // Counted from this idiom's start: the fetch reaches the stand-in before its answer is handled.
    const auto handledBefore = count("unpause:handle");
    loggedInWithDashboard(idiom);
    KVMessagesManager::sharedInstance().getMessages();
    ASSERT_TRUE(waitFor([&] { return fetches() == before + 1 && count("unpause:handle") == handledBefore + 1; }));
    const auto handled = count("unpause:handle");
    advanceClock(60);
    KVMessagesManager::sharedInstance().getMessages();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(fetches(), before + 1) << "spaced within the session";

    // Signing out has to make the manager forget its last fetch. Only another 60 seconds pass
    // before the next login, and the same step within the session has just been shown to be too
    // short for a new fetch.
    MTNotificationManager::postUserDidSignOutNotification();
    settle();
    advanceClock(60);
    // Logged in again: a new user, as the login screen makes it.
    configuration()->setAppUser(nullptr);
    loggedInWithDashboard(idiom);
    KVMessagesManager::sharedInstance().getMessages();
    // Waits for the offer to be handled and then for the network to go quiet, so an extra fetch at
    // the new login would show up in the exact count that follows.
    ASSERT_TRUE(waitFor([&] { return count("unpause:handle") == handled + 1; })) << "the offer comes again";
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(fetches(), before + 2) << "one fetch at the new login";
    MTNotificationManager::postUserDidSignOutNotification();
    settle();
    // Ends the pass signed out and without a user, so the next idiom begins with a fresh login
    // whose first fetch is due at once.
    configuration()->setAppUser(nullptr);
  }
}

}  // namespace
}  // namespace notifications_test
