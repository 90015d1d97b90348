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

// A reply to a review goes out once per meant press of its send button: Return held on it (the
// system's auto-repeat, or whole presses) and a double click whose second click comes after the
// answer, while the reply screen slides away, send nothing more.

namespace {

using feedback_testing::FeedbackModuleTest;

// How the send button is pressed again.
enum class ReplyPressAgain { KeyRepeat, KeyPresses, Click };

struct ReplyOnceCase {
  const char* name;
  ReplyPressAgain again;
};

class FeedbackReplyOnceTest : public FeedbackModuleTest {
 protected:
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
  // The send button pressed again `count` times, 33 ms apart.
  static void pressAgain(const std::shared_ptr<ui::Button>& send, ReplyPressAgain again, int count) {
    for (int i = 0; i < count; ++i) {
      foundation::RunLoop::main().advance(0.033);
      foundation::RunLoop::main().drain();
      switch (again) {
        case ReplyPressAgain::KeyRepeat: ui::Interaction::pressKey(ui::Key::Return, ui::KeyModifier::Repeat); break;
        case ReplyPressAgain::KeyPresses: ui::Interaction::pressKey(ui::Key::Return); break;
        case ReplyPressAgain::Click: ui::Interaction::tap(send); break;
      }
    }
  }
};

TEST_P(FeedbackReplyOnceTest, AReplyIsSentOncePerPressOfSend) {
  const ReplyOnceCase cases[] = {{"Return held, auto-repeat", ReplyPressAgain::KeyRepeat},
                                 {"Return held, whole presses", ReplyPressAgain::KeyPresses},
                                 {"double click", ReplyPressAgain::Click}};
  open();
  auto reviews = unanswered();
  ASSERT_GE(reviews.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string identifier = reviews[i]->identifier();
    presenter_->eventShowReplyWithItemDO(reviews[i]);
    settle();
    auto reply = std::dynamic_pointer_cast<FeedbackListReplyViewController>(list_->navigationController()->topViewController());
    ASSERT_TRUE(reply);
    auto editor = std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(reply->tableView()->cellForRow({0, 1}));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(ui::Interaction::typeKeys("Thank you for coming by."));
    settle();
    auto send = editor->sendButton();
    ASSERT_FALSE(send->isHidden());
    if (c.again == ReplyPressAgain::Click) {
      ASSERT_TRUE(ui::Interaction::tap(send));
    } else {
      for (int tabs = 0; tabs < 30 && ui::Interaction::focusedView() != send; ++tabs) {
        ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
      }
      ASSERT_EQ(ui::Interaction::focusedView(), send);
      ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    }
    pressAgain(send, c.again, 3);
    ASSERT_TRUE(waitFor([&] { return repliesTo(identifier) > 0 && !KXProgressHUD::isVisible(); }));
    // The answer is in and the screen is on its way out.
    pressAgain(send, c.again, 9);
    settle();
    finishRequestsInFlight();
    settle();
    EXPECT_EQ(repliesTo(identifier), 1u);
    EXPECT_EQ(list_->navigationController()->topViewController(), list_);
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "no refusal of a second reply to tell";
    answer([&] { return list_->loadingView()->isHidden(); });
  }
}

// A reply that did not go through lets the merchant send it again: once the alert is dismissed,
// the next press of send (a click, or Return on the focused button) sends it once more, and only
// once. A refusal is told as one; a gateway's answer (the outcome unknown) is never told as failed.
TEST_P(FeedbackReplyOnceTest, AReplyThatDidNotGoThroughTakesTheNextPress) {
  struct Case {
    const char* name;
    int status;
    const char* title;
    ReplyPressAgain again;
  };
  const Case cases[] = {{"refused, clicked again", 422, "Something went wrong", ReplyPressAgain::Click},
                        {"a gateway's 503, Return again", 503, "Result not known", ReplyPressAgain::KeyPresses}};
  open();
  auto reviews = unanswered();
  ASSERT_GE(reviews.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string identifier = reviews[i]->identifier();
    presenter_->eventShowReplyWithItemDO(reviews[i]);
    settle();
    auto reply = std::dynamic_pointer_cast<FeedbackListReplyViewController>(list_->navigationController()->topViewController());
    ASSERT_TRUE(reply);
    auto editor = std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(reply->tableView()->cellForRow({0, 1}));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(ui::Interaction::typeKeys("Thank you for coming by."));
    settle();
    auto send = editor->sendButton();
    sandbox().script("POST", ugcPath() + "/answers/" + identifier + "/reply",
                     sandbox::Fault::withStatus(c.status, R"({"error":"no"})"));
    ASSERT_TRUE(ui::Interaction::tap(send));
    answer([&] { return ui::Interaction::visibleAlert() != nullptr && !KXProgressHUD::isVisible(); });
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>(c.title));
    EXPECT_EQ(repliesTo(identifier), 1u);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
    settle();
    ASSERT_EQ(list_->navigationController()->topViewController(), reply) << "the typed reply is still there";
    if (c.again != ReplyPressAgain::Click) {
      for (int tabs = 0; tabs < 30 && ui::Interaction::focusedView() != send; ++tabs) {
        ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
      }
      ASSERT_EQ(ui::Interaction::focusedView(), send);
    }
    pressAgain(send, c.again, 1);
    ASSERT_TRUE(waitFor([&] { return repliesTo(identifier) == 2u && !KXProgressHUD::isVisible(); }))
        << "the press after the failure sends the reply again";
    pressAgain(send, c.again, 6);
    settle();
    finishRequestsInFlight();
    settle();
    EXPECT_EQ(repliesTo(identifier), 2u);
    EXPECT_EQ(list_->navigationController()->topViewController(), list_);
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
    answer([&] { return list_->loadingView()->isHidden(); });
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, FeedbackReplyOnceTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad),
                         [](const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
                           return std::string(info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone");
                         });

}  // namespace
