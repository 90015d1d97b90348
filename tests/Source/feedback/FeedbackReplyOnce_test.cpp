#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/feedback/FeedbackList/FeedbackListItemDO.h"
#include "Source/feedback/FeedbackList/FeedbackListPresenter.h"
#include "Source/feedback/MTFeedbackModules.h"
#include "Source/feedback/Views/FeedbackListNoResultsView.h"
#include "Source/feedback/Views/FeedbackListReplyEditingTableViewCell.h"
#include "Source/feedback/Views/FeedbackListReplyViewController.h"
#include "Source/feedback/Views/FeedbackListViewController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/Source/feedback/FeedbackTestSupport.h"
#include "tests/support/HeldLookUp.h"
#include "tests/support/PressAgain.h"
#include "tests/support/UnsureOutcome.h"

// A reply to a review goes out once per meant press of its send button: Return held on it (the
// system's auto-repeat, or whole presses) and a double click whose second click comes after the
// answer, while the reply screen slides away, send nothing more.

namespace {

using feature_testing::kNotThroughCases;
using feature_testing::kPressAgainCases;
using feature_testing::PressAgain;
using feedback_testing::FeedbackModuleTest;

class FeedbackReplyOnceTest : public FeedbackModuleTest {
 protected:
  // Reviews newer than the ones read, which push the older ones to later pages.
  static void addNewerReviews(int count) {
    sandbox().data().updateKeepingVouchers([count](foundation::Json& all) {
      for (int n = 0; n < count; ++n) {
        all["reviews"].push_back({{"id", "rv-newer-" + std::to_string(n)}, {"merchantId", "10001"},
                                  {"createdAt", "-1d"}, {"text", "Nice."}, {"sentimentType", "positive"},
                                  {"user", {{"maskedName", "A. B."}}}, {"merchantReplies", foundation::Json::array()}});
      }
    });
  }
  // The reviews shown that take a reply.
  std::vector<std::shared_ptr<FeedbackListItemDO>> unanswered() {
    std::vector<std::shared_ptr<FeedbackListItemDO>> found;
    for (int row = 0; row < list_->tableView()->numberOfRows(0); ++row) {
      auto item = feedback_testing::itemOf(presenter_->objectAtIndex(row, 0, "All"));
      if (item && item->canReply() && !item->isReplied()) found.push_back(item);
    }
    return found;
  }
  std::size_t repliesTo(const std::string& identifier) {
    std::size_t count = 0;
    for (const auto& request : replyRequests()) {
      if (request.path.find(identifier) != std::string::npos) ++count;
    }
    return count;
  }
  // A review's reply screen with a reply typed, and its send button.
  struct TypedReply {
    std::shared_ptr<FeedbackListReplyViewController> screen;
    std::shared_ptr<ui::Button> send;
  };
  TypedReply typeReplyTo(const std::shared_ptr<FeedbackListItemDO>& review, const std::string& text = "Thank you for coming by.") {
    presenter_->eventShowReplyWithItemDO(review);
    settle();
    auto reply = std::dynamic_pointer_cast<FeedbackListReplyViewController>(list_->navigationController()->topViewController());
    EXPECT_TRUE(reply) << "the reply screen";
    if (!reply) return {};
    auto editor = std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(reply->tableView()->cellForRow({0, 1}));
    EXPECT_TRUE(editor) << "the reply's editor";
    if (!editor) return {};
    EXPECT_TRUE(ui::Interaction::typeKeys(text));
    settle();
    return {reply, editor->sendButton()};
  }
  // MC_FEEDBACK_PNG_DIR=/tmp/feedback writes what the window shows, for a look by eye.
  void snapshot(const std::string& name) {
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(image);
    if (const char* dir = std::getenv("MC_FEEDBACK_PNG_DIR"); dir && *dir) {
      const char* idiom = GetParam() == ui::UserInterfaceIdiom::Pad ? "tablet" : "phone";
      image->writePNG(std::string(dir) + "/" + idiom + "-" + name + ".png");
    }
  }
  // A second reply sent by now is in, and the list is back with nothing to tell.
  void expectBackOnTheListWith(const std::string& identifier, std::size_t replies) {
    settle();
    finishRequestsInFlight();
    settle();
    EXPECT_EQ(repliesTo(identifier), replies);
    EXPECT_EQ(list_->navigationController()->topViewController(), list_);
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "no refusal of a second reply to tell";
    answer([&] { return list_->loadingView()->isHidden(); });
  }
};

TEST_P(FeedbackReplyOnceTest, AReplyIsSentOncePerPressOfSend) {
  open();
  auto reviews = unanswered();
  ASSERT_GE(reviews.size(), std::size(kPressAgainCases));
  for (std::size_t i = 0; i < std::size(kPressAgainCases); ++i) {
    const auto& c = kPressAgainCases[i];
    SCOPED_TRACE(c.name);
    const std::string identifier = reviews[i]->identifier();
    const auto typed = typeReplyTo(reviews[i]);
    ASSERT_TRUE(typed.send);
    auto send = typed.send;
    ASSERT_FALSE(send->isHidden());
    ASSERT_NO_FATAL_FAILURE(feature_testing::pressFirst(send, c.again, 30));
    feature_testing::pressAgain(send, c.again, 3);
    ASSERT_TRUE(waitFor([&] { return repliesTo(identifier) > 0 && !KXProgressHUD::isVisible(); }));
    // The answer is in and the screen is on its way out.
    feature_testing::pressAgain(send, c.again, 9);
    expectBackOnTheListWith(identifier, 1u);
  }
}

// A reply that did not go through lets the merchant send it again: once the alert is dismissed,
// the next press of send (a click, or Return on the focused button) sends it once more, and only
// once. A refusal is told as one; a gateway's answer is checked against the review first, and the
// review still without a reply tells it was not done.
TEST_P(FeedbackReplyOnceTest, AReplyThatDidNotGoThroughTakesTheNextPress) {
  open();
  auto reviews = unanswered();
  ASSERT_GE(reviews.size(), std::size(kNotThroughCases));
  for (std::size_t i = 0; i < std::size(kNotThroughCases); ++i) {
    const auto& c = kNotThroughCases[i];
    SCOPED_TRACE(c.name);
    const std::string identifier = reviews[i]->identifier();
    const auto typed = typeReplyTo(reviews[i]);
    ASSERT_TRUE(typed.send);
    auto send = typed.send;
    sandbox().script("POST", ugcPath() + "/answers/" + identifier + "/reply",
                     sandbox::Fault::withStatus(c.status, R"({"error":"no"})"));
    ASSERT_TRUE(ui::Interaction::tap(send));
    answer([&] { return ui::Interaction::visibleAlert() != nullptr && !KXProgressHUD::isVisible(); });
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(KVLocalizedString("error_request_fail_retry_title")));
    EXPECT_EQ(repliesTo(identifier), 1u);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
    settle();
    ASSERT_EQ(list_->navigationController()->topViewController(), typed.screen) << "the typed reply is still there";
    if (c.again != PressAgain::Click) {
      ASSERT_TRUE(feature_testing::tabOnto(send, 30)) << "Tab reaches send";
    }
    feature_testing::pressAgain(send, c.again, 1);
    ASSERT_TRUE(waitFor([&] { return repliesTo(identifier) == 2u && !KXProgressHUD::isVisible(); }))
        << "the press after the failure sends the reply again";
    feature_testing::pressAgain(send, c.again, 6);
    expectBackOnTheListWith(identifier, 2u);
  }
}

// A reply whose answer cannot tell (a gateway's 503, the answer lost) is settled by the review's
// own record before anything is told: answered, it is the merchant's success at once, the reply
// shown under the review; still without a reply, it was not done, the typed reply kept for the
// next press; when the record cannot be read either, "Result not known", and the press after it
// that draws a 409 for a review that holds the reply is the success too. One reply is stored.
TEST_P(FeedbackReplyOnceTest, AReplyWhoseAnswerCannotTellIsSettledByTheReview) {
  open();
  auto reviews = unanswered();
  ASSERT_GE(reviews.size(), std::size(feature_testing::kUnsureActionCases));
  for (std::size_t i = 0; i < std::size(feature_testing::kUnsureActionCases); ++i) {
    const auto& c = feature_testing::kUnsureActionCases[i];
    SCOPED_TRACE(c.name);
    const std::string identifier = reviews[i]->identifier();
    const std::string text = "Thank you, case " + std::to_string(i) + ".";
    const auto typed = typeReplyTo(reviews[i], text);
    ASSERT_TRUE(typed.send);
    sandbox().script("POST", ugcPath() + "/answers/" + identifier + "/reply", c.fault);
    if (c.lookUpFails) sandbox().script("GET", ugcPath() + "/reviews", sandbox::Fault::withStatus(503));
    const auto settled = [&] {
      return !KXProgressHUD::isVisible() &&
             (ui::Interaction::visibleAlert() || list_->navigationController()->topViewController() == list_);
    };
    ASSERT_TRUE(ui::Interaction::tap(typed.send));
    answer(settled);
    if (c.firstTitleKey) {
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(KVLocalizedString(c.firstTitleKey)));
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
      settle();
      ASSERT_EQ(list_->navigationController()->topViewController(), typed.screen) << "the typed reply is kept";
      auto editor = std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(
          typed.screen->tableView()->cellForRow({0, 1}));
      ASSERT_TRUE(editor && editor->replyTextLabel());
      EXPECT_EQ(editor->replyTextLabel()->text(), text);
      ASSERT_TRUE(ui::Interaction::tap(typed.send));
      answer(settled);
    }
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "nothing told but the success";
    EXPECT_EQ(list_->navigationController()->topViewController(), list_) << "the reply screen is gone with its text";
    answer([&] { return list_->loadingView()->isHidden(); });
    settle();
    finishRequestsInFlight();
    EXPECT_EQ(repliesTo(identifier), c.posts);
    std::shared_ptr<FeedbackListItemDO> shown;
    for (int row = 0; row < list_->tableView()->numberOfRows(0); ++row) {
      auto item = feedback_testing::itemOf(presenter_->objectAtIndex(row, 0, "All"));
      if (item && item->identifier() == identifier) shown = item;
    }
    ASSERT_TRUE(shown) << "the review is listed";
    EXPECT_TRUE(shown->isReplied());
    EXPECT_EQ(shown->replyText(), std::optional<std::string>(text)) << "the reply under the review";
    std::size_t stored = 0;
    for (const auto& review : sandbox().data().snapshot().value("reviews", foundation::Json::array())) {
      if (review.value("id", "") == identifier) stored = review.value("merchantReplies", foundation::Json::array()).size();
    }
    EXPECT_EQ(stored, 1u) << "one reply at the back end";
  }
}

// A reply whose answer cannot tell, and a block up from its send on: the review's look-up waits at
// the door for as long as the block holds, past the check's deadline too, and nothing is told
// meanwhile, the typed reply on screen. Once the block is lifted the look-up goes and decides: the
// review holding the reply is the success, sent once, the reply shown under it; without it, the
// reply was not done (Retry), the typed reply kept, and the next press sends it.
TEST_P(FeedbackReplyOnceTest, AReplyLookedUpUnderABlockIsSettledByTheReviewOnceLifted) {
  open();
  auto reviews = unanswered();
  ASSERT_GE(reviews.size(), std::size(feature_testing::kHeldLookUpCases));
  for (std::size_t i = 0; i < std::size(feature_testing::kHeldLookUpCases); ++i) {
    const auto& c = feature_testing::kHeldLookUpCases[i];
    SCOPED_TRACE(c.name);
    const std::string identifier = reviews[i]->identifier();
    const std::string text = "Thank you, we are glad you came (" + std::to_string(i) + ").";
    const auto typed = typeReplyTo(reviews[i], text);
    ASSERT_TRUE(typed.send);
    const std::string replyPath = ugcPath() + "/answers/" + identifier + "/reply";
    sandbox().script("POST", replyPath, c.fault);
    const std::size_t pagesBefore = pageRequests().size();
    ASSERT_TRUE(ui::Interaction::tap(typed.send));
    auto block = feature_testing::raiseBlockOnItsWay(KVApplicationBlock::Kind::requiredUpdate, *performance_, "POST",
                                                     replyPath);
    ASSERT_NO_FATAL_FAILURE(feature_testing::holdTheLookUpAtTheDoor(sandbox(), block, c.heldSeconds));
    EXPECT_EQ(repliesTo(identifier), 1u) << "the reply reached the back end";
    EXPECT_EQ(pageRequests().size(), pagesBefore) << "the review not looked up under the block";
    EXPECT_EQ(list_->navigationController()->topViewController(), typed.screen) << "nothing told yet";

    KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate);
    settle();  // the block's alert on its way out
    answer([&] {
      return !KXProgressHUD::isVisible() &&
             (feature_testing::toldBesides(block) || list_->navigationController()->topViewController() == list_);
    });
    if (c.done) {
      EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr)
          << "nothing told but the success; told: " << feature_testing::shownAlertTitle();
      EXPECT_EQ(list_->navigationController()->topViewController(), list_) << "the reply screen is gone with its text";
      answer([&] { return list_->loadingView()->isHidden(); });
      std::shared_ptr<FeedbackListItemDO> shown;
      for (int row = 0; row < list_->tableView()->numberOfRows(0); ++row) {
        auto item = feedback_testing::itemOf(presenter_->objectAtIndex(row, 0, "All"));
        if (item && item->identifier() == identifier) shown = item;
      }
      ASSERT_TRUE(shown) << "the review is listed";
      EXPECT_TRUE(shown->isReplied());
      EXPECT_EQ(shown->replyText(), std::optional<std::string>(text)) << "the reply under the review";
    } else {
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(KVLocalizedString("error_request_fail_retry_title")));
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
      settle();
      ASSERT_EQ(list_->navigationController()->topViewController(), typed.screen) << "the typed reply is kept";
      auto editor = std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(
          typed.screen->tableView()->cellForRow({0, 1}));
      ASSERT_TRUE(editor && editor->replyTextLabel());
      EXPECT_EQ(editor->replyTextLabel()->text(), text);
    }
    finishRequestsInFlight();
    settle();
    EXPECT_GT(pageRequests().size(), pagesBefore) << "the review looked up after the lift";
    EXPECT_EQ(repliesTo(identifier), 1u);
    const auto stored = [&] {
      for (const auto& review : sandbox().data().snapshot().value("reviews", foundation::Json::array())) {
        if (review.value("id", "") == identifier) return review.value("merchantReplies", foundation::Json::array()).size();
      }
      return std::size_t{0};
    };
    EXPECT_EQ(stored(), c.done ? 1u : 0u) << "the replies at the back end";
    if (!c.done) {
      // Not done: the next press sends it.
      ASSERT_TRUE(ui::Interaction::tap(typed.send));
      answer([&] { return !KXProgressHUD::isVisible() && list_->navigationController()->topViewController() == list_; });
      finishRequestsInFlight();
      EXPECT_EQ(repliesTo(identifier), 2u);
      EXPECT_EQ(stored(), 1u);
    }
    // Back on the list for the next case, whatever this one left on screen.
    for (int n = 0; n < 3 && ui::Interaction::visibleAlert(); ++n) {
      ui::Interaction::chooseAlertAction(0);
      settle();
    }
    if (list_->navigationController()->topViewController() != list_) {
      list_->navigationController()->popViewController(false);
      settle();
    }
    answer([&] { return list_->loadingView()->isHidden(); });
  }
}

// A reply whose answer is lost as a block comes, to a review that newer ones have pushed to the
// third page: the look-up reads the pages one by one within the check's 30 s, and those are 30 s
// of the door open, so a block held for two minutes uses none of them. Once lifted, the look-up
// reads page after page to the review and tells what its record holds: the reply there, the
// success, nothing else told.
TEST_P(FeedbackReplyOnceTest, AReplysLookUpPageByPageKeepsItsLimitOnTheDoorsClock) {
  open();
  auto reviews = unanswered();
  ASSERT_FALSE(reviews.empty());
  const std::string identifier = reviews.front()->identifier();
  const std::string text = "Thank you, we are glad the table suited you.";
  const auto typed = typeReplyTo(reviews.front(), text);
  ASSERT_TRUE(typed.send);
  addNewerReviews(60);
  const std::string replyPath = ugcPath() + "/answers/" + identifier + "/reply";
  sandbox().script("POST", replyPath, sandbox::Fault::dropAfterHandling());
  const std::size_t pagesBefore = pageRequests().size();
  ASSERT_TRUE(ui::Interaction::tap(typed.send));
  auto block =
      feature_testing::raiseBlockOnItsWay(KVApplicationBlock::Kind::requiredUpdate, *performance_, "POST", replyPath);
  ASSERT_NO_FATAL_FAILURE(feature_testing::holdTheLookUpAtTheDoor(sandbox(), block, 120));
  EXPECT_EQ(pageRequests().size(), pagesBefore) << "no page read under the block";
  EXPECT_EQ(list_->navigationController()->topViewController(), typed.screen) << "nothing told yet";

  KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate);
  settle();  // the block's alert on its way out
  answer([&] {
    return !KXProgressHUD::isVisible() &&
           (feature_testing::toldBesides(block) || list_->navigationController()->topViewController() == list_);
  });
  EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr)
      << "nothing told but the success; told: " << feature_testing::shownAlertTitle();
  EXPECT_EQ(list_->navigationController()->topViewController(), list_) << "the reply screen is gone with its text";
  EXPECT_GE(pageRequests().size() - pagesBefore, 3u) << "read page by page to the review's";
  answer([&] { return list_->loadingView()->isHidden(); });
  finishRequestsInFlight();
  settle();
  EXPECT_EQ(repliesTo(identifier), 1u) << "sent once";
  std::size_t stored = 0;
  for (const auto& review : sandbox().data().snapshot().value("reviews", foundation::Json::array())) {
    if (review.value("id", "") == identifier) stored = review.value("merchantReplies", foundation::Json::array()).size();
  }
  EXPECT_EQ(stored, 1u) << "one reply at the back end";
}

// What the review's record holds when a reply's answer could not tell decides what the merchant
// reads: this reply (its text and its public flag) is the success; another reply, stored from
// another device meanwhile, is told as answered meanwhile with that reply's text, the typed reply
// kept; a review that takes no reply any more but shows none, or one still without a reply, is
// not done (Retry, the typed reply kept).
struct ReplyRecordCase {
  const char* name;
  sandbox::Fault fault;
  const char* storedElsewhere;  // the review's replies at the back end before the press (JSON), or none
  const char* titleKey;         // the alert (none: the success)
  const char* shownReply;       // the reply the alert quotes
};

const ReplyRecordCase kReplyRecordCases[] = {
    {"this reply stored, the answer a 503", sandbox::Fault::statusAfterHandling(503), nullptr, nullptr, nullptr},
    {"another device's reply stored meanwhile", sandbox::Fault::withStatus(503),
     R"([{"createdAt": "-1h", "text": "Answered from the front desk.", "publicReply": true}])",
     "feedback_reply_answered_meanwhile_title", "Answered from the front desk."},
    {"the same words stored privately from another device", sandbox::Fault::withStatus(503),
     R"([{"createdAt": "-1h", "text": "Thank you for coming by.", "publicReply": false}])",
     "feedback_reply_answered_meanwhile_title", "Thank you for coming by."},
    {"no reply can be added, none shown", sandbox::Fault::withStatus(503), R"([{"publicReply": true}])",
     "error_request_fail_retry_title", nullptr},
    {"no reply under the review", sandbox::Fault::withStatus(503), nullptr, "error_request_fail_retry_title", nullptr},
};

void storeRepliesAtBackEnd(sandbox::Server& server, const std::string& identifier, const foundation::Json& replies) {
  server.data().updateKeepingVouchers([&](foundation::Json& all) {
    for (auto& review : all["reviews"]) {
      if (review.value("id", "") == identifier) review["merchantReplies"] = replies;
    }
  });
}

TEST_P(FeedbackReplyOnceTest, AReplyIsDoneOnlyWhenTheReviewHoldsThisReply) {
  open();
  auto reviews = unanswered();
  ASSERT_GE(reviews.size(), std::size(kReplyRecordCases));
  for (std::size_t i = 0; i < std::size(kReplyRecordCases); ++i) {
    const auto& c = kReplyRecordCases[i];
    SCOPED_TRACE(c.name);
    const std::string identifier = reviews[i]->identifier();
    const std::string text = "Thank you for coming by.";
    const auto typed = typeReplyTo(reviews[i], text);
    ASSERT_TRUE(typed.send);
    if (c.storedElsewhere) storeRepliesAtBackEnd(sandbox(), identifier, foundation::Json::parse(c.storedElsewhere));
    sandbox().script("POST", ugcPath() + "/answers/" + identifier + "/reply", c.fault);
    ASSERT_TRUE(ui::Interaction::tap(typed.send));
    answer([&] {
      return !KXProgressHUD::isVisible() &&
             (ui::Interaction::visibleAlert() || list_->navigationController()->topViewController() == list_);
    });
    if (!c.titleKey) {
      EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "the success, nothing to tell";
      EXPECT_EQ(list_->navigationController()->topViewController(), list_);
      answer([&] { return list_->loadingView()->isHidden(); });
      continue;
    }
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert) << "never told as done";
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(KVLocalizedString(c.titleKey)));
    if (c.shownReply) {
      ASSERT_TRUE(alert->message());
      EXPECT_NE(alert->message()->find(c.shownReply), std::string::npos) << *alert->message();
    }
    snapshot("reply-record-" + std::to_string(i));
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
    settle();
    ASSERT_EQ(list_->navigationController()->topViewController(), typed.screen) << "the typed reply is kept";
    auto editor =
        std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(typed.screen->tableView()->cellForRow({0, 1}));
    ASSERT_TRUE(editor && editor->replyTextLabel());
    EXPECT_EQ(editor->replyTextLabel()->text(), text);
    EXPECT_EQ(repliesTo(identifier), 1u);
    finishRequestsInFlight();
    settle();
    list_->navigationController()->popViewController(false);
    settle();
    answer([&] { return list_->loadingView()->isHidden(); });
  }
}

// The review's pages are read within the check's deadline, all together: past it the merchant
// reads "Result not known" with the typed reply kept, and no further page is asked for. The next
// press looks the review up again before sending: still without a reply, the reply goes once.
TEST_P(FeedbackReplyOnceTest, AReplyCheckEndsAtItsDeadlineAndIsLookedUpAgainBeforeTheNextSend) {
  open();
  auto reviews = unanswered();
  ASSERT_FALSE(reviews.empty());
  const std::string identifier = reviews.front()->identifier();
  const std::string text = "Thank you, we will look into it.";
  const auto typed = typeReplyTo(reviews.front(), text);
  ASSERT_TRUE(typed.send);
  // Newer reviews came in since the list was read: the review is now on the 13th page.
  addNewerReviews(300);
  sandbox().script("POST", ugcPath() + "/answers/" + identifier + "/reply", sandbox::Fault::withStatus(503));
  const std::size_t pagesBefore = pageRequests().size();
  ASSERT_TRUE(ui::Interaction::tap(typed.send));
  // Each page takes 8 s of the clock.
  std::size_t seen = pagesBefore;
  for (int round = 0; round < 12 && !ui::Interaction::visibleAlert(); ++round) {
    ASSERT_TRUE(waitFor([&] { return pageRequests().size() > seen; })) << "the next page is asked for";
    seen = pageRequests().size();
    settle(8);
  }
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(),
            std::optional<std::string>(KVLocalizedString("general_error_general_error_outcome_unknown")));
  // A page asked for before the deadline may still be on its way: it is let in first.
  finishRequestsInFlight();
  const std::size_t pagesAtDeadline = pageRequests().size();
  EXPECT_LT(pagesAtDeadline - pagesBefore, 13u) << "the deadline came before the review's page";
  for (int n = 0; n < 6; ++n) {
    finishRequestsInFlight();
    settle();
  }
  EXPECT_EQ(pageRequests().size(), pagesAtDeadline) << "no page asked for past the deadline";
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
  settle();
  ASSERT_EQ(list_->navigationController()->topViewController(), typed.screen) << "the typed reply is kept";

  // The next press: the review is read again first, found without a reply, and the reply sent.
  const std::size_t requestsBefore = sandbox().requests().size();
  ASSERT_TRUE(ui::Interaction::tap(typed.send));
  answer([&] { return !KXProgressHUD::isVisible() && list_->navigationController()->topViewController() == list_; });
  const auto requests = sandbox().requests();
  std::size_t firstPage = requests.size();
  std::size_t post = requests.size();
  for (std::size_t r = requestsBefore; r < requests.size(); ++r) {
    if (firstPage == requests.size() && requests[r].method == "GET" && requests[r].path.find("/ugc/reviews") != std::string::npos) {
      firstPage = r;
    }
    if (post == requests.size() && requests[r].method == "POST" && requests[r].path.find(identifier) != std::string::npos) {
      post = r;
    }
  }
  EXPECT_LT(firstPage, post) << "the review looked up before the reply goes again";
  EXPECT_LT(post, requests.size()) << "the reply goes again";
  EXPECT_EQ(repliesTo(identifier), 2u);
  answer([&] { return list_->loadingView()->isHidden(); });
  finishRequestsInFlight();
}

// A reply left not known belongs to the app, not to the screen that sent it: the next press, from
// that screen or from the reviews opened anew, looks the review up before anything goes again, and
// reads it against what this press sends. The review holding these words is the success with
// nothing sent; holding the earlier words (the merchant's own earlier press) while the merchant
// typed new ones, told as their own earlier reply, quoted, the new words kept in the field; holding
// another device's reply, "Already answered"; without a reply, the reply goes once more, after the
// look-up.
struct LookFirstCase {
  const char* name;
  bool reopen;            // the reviews closed and opened anew before the next press
  sandbox::Fault fault;   // the first send's answer (the look-up after it fails too)
  const char* nextWords;  // what the next press sends
  const char* titleKey;   // its alert (none: the success)
  std::size_t posts;
  const char* otherDevice = nullptr;  // a reply another device stored before the next press
};

constexpr const char* kFirstWords = "Thank you, see you soon.";
constexpr const char* kNewWords = "Thanks, and sorry for the wait.";

const LookFirstCase kLookFirstCases[] = {
    {"reopened, the reply stored, the same words", true, sandbox::Fault::statusAfterHandling(503), kFirstWords, nullptr, 1},
    {"reopened, the reply stored, new words", true, sandbox::Fault::statusAfterHandling(503), kNewWords,
     "feedback_reply_earlier_stored_title", 1},
    {"reopened, nothing stored", true, sandbox::Fault::withStatus(503), kFirstWords, nullptr, 2},
    {"the same screen, the reply stored, new words", false, sandbox::Fault::statusAfterHandling(503), kNewWords,
     "feedback_reply_earlier_stored_title", 1},
    {"the same screen, nothing stored, another device's reply", false, sandbox::Fault::withStatus(503), kNewWords,
     "feedback_reply_answered_meanwhile_title", 1, "Answered from the front desk."},
};

foundation::Json repliesAtBackEnd(sandbox::Server& server, const std::string& identifier) {
  for (const auto& review : server.data().snapshot().value("reviews", foundation::Json::array())) {
    if (review.value("id", "") == identifier) return review.value("merchantReplies", foundation::Json::array());
  }
  return foundation::Json::array();
}

TEST_P(FeedbackReplyOnceTest, AReplyLeftNotKnownIsLookedUpFirstFromAnyScreenAgainstThisPress) {
  open();
  auto reviews = unanswered();
  ASSERT_GE(reviews.size(), std::size(kLookFirstCases));
  for (std::size_t i = 0; i < std::size(kLookFirstCases); ++i) {
    const auto& c = kLookFirstCases[i];
    SCOPED_TRACE(c.name);
    const std::string identifier = reviews[i]->identifier();
    auto typed = typeReplyTo(reviews[i], kFirstWords);
    ASSERT_TRUE(typed.send);
    sandbox().script("POST", ugcPath() + "/answers/" + identifier + "/reply", c.fault);
    sandbox().script("GET", ugcPath() + "/reviews", sandbox::Fault::withStatus(503));
    ASSERT_TRUE(ui::Interaction::tap(typed.send));
    answer([&] { return ui::Interaction::visibleAlert() != nullptr && !KXProgressHUD::isVisible(); });
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->alertTitle(), std::optional<std::string>(KVLocalizedString("general_error_general_error_outcome_unknown")));
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
    settle();
    if (c.reopen) {
      // The reviews read before the back end's list showed the reply still offer to reply.
      const foundation::Json stored = repliesAtBackEnd(sandbox(), identifier);
      storeRepliesAtBackEnd(sandbox(), identifier, foundation::Json::array());
      root_->dismiss(false);
      settle();
      list_.reset();
      presenter_.reset();
      settle();
      open();
      std::shared_ptr<FeedbackListItemDO> item;
      for (const auto& shown : unanswered()) {
        if (shown->identifier() == identifier) item = shown;
      }
      ASSERT_TRUE(item) << "the review offers a reply";
      typed = typeReplyTo(item, c.nextWords);
      ASSERT_TRUE(typed.send);
      storeRepliesAtBackEnd(sandbox(), identifier, stored);
    } else {
      auto editor =
          std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(typed.screen->tableView()->cellForRow({0, 1}));
      ASSERT_TRUE(editor && editor->replyTextLabel());
      // Clicked just after the reply's last word, then deleted back to its start.
      const auto reply = editor->replyTextLabel();
      const ui::Rect end = reply->caretRect(reply->text().size());
      ASSERT_TRUE(ui::Interaction::tapAt(reply->convertPointTo({end.minX() + 2, end.midY()}, reply->window().get())));
      ASSERT_TRUE(ui::Interaction::deleteBackward(static_cast<int>(std::string(kFirstWords).size())));
      ASSERT_TRUE(ui::Interaction::typeKeys(c.nextWords));
      settle();
      ASSERT_EQ(editor->replyTextLabel()->text(), std::string(c.nextWords));
    }
    if (c.otherDevice) {
      storeRepliesAtBackEnd(sandbox(), identifier,
                            foundation::Json::array({{{"createdAt", "-1h"}, {"text", c.otherDevice}, {"publicReply", true}}}));
    }

    const std::size_t requestsBefore = sandbox().requests().size();
    ASSERT_TRUE(ui::Interaction::tap(typed.send));
    answer([&] {
      return !KXProgressHUD::isVisible() &&
             (ui::Interaction::visibleAlert() || list_->navigationController()->topViewController() == list_);
    });
    const auto requests = sandbox().requests();
    std::size_t lookUp = requests.size();
    std::size_t post = requests.size();
    for (std::size_t r = requestsBefore; r < requests.size(); ++r) {
      if (lookUp == requests.size() && requests[r].method == "GET" && requests[r].path.find("/ugc/reviews") != std::string::npos) {
        lookUp = r;
      }
      if (post == requests.size() && requests[r].method == "POST" && requests[r].path.find(identifier) != std::string::npos) {
        post = r;
      }
    }
    EXPECT_LT(lookUp, requests.size()) << "the review looked up";
    if (post < requests.size()) {
      EXPECT_LT(lookUp, post) << "looked up before the reply goes again";
    }
    EXPECT_EQ(repliesTo(identifier), c.posts);
    if (!c.titleKey) {
      EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "the success, nothing to tell";
      EXPECT_EQ(list_->navigationController()->topViewController(), list_);
    } else {
      alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert) << "never told as done";
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(KVLocalizedString(c.titleKey)));
      ASSERT_TRUE(alert->message());
      const std::string quoted = c.otherDevice ? c.otherDevice : kFirstWords;
      EXPECT_NE(alert->message()->find(quoted), std::string::npos) << "the stored reply quoted: " << *alert->message();
      EXPECT_EQ(alert->message()->find("another device") == std::string::npos, c.otherDevice == nullptr)
          << "another device named only for another's reply: " << *alert->message();
      snapshot("look-first-" + std::to_string(i));
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
      settle();
      ASSERT_EQ(list_->navigationController()->topViewController(), typed.screen) << "the typed reply is kept";
      auto editor =
          std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(typed.screen->tableView()->cellForRow({0, 1}));
      ASSERT_TRUE(editor && editor->replyTextLabel());
      EXPECT_EQ(editor->replyTextLabel()->text(), std::string(c.nextWords)) << "the new words kept";
      list_->navigationController()->popViewController(false);
      settle();
    }
    EXPECT_EQ(repliesAtBackEnd(sandbox(), identifier).size(), 1u) << "one reply at the back end";
    finishRequestsInFlight();
    settle();
    answer([&] { return list_->loadingView()->isHidden(); });
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, FeedbackReplyOnceTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad),
                         [](const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
                           return std::string(info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone");
                         });

}  // namespace
