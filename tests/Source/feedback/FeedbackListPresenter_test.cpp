/*
 * Runs the feedback list's presenter with its real interactor against a scripted back end, between
 * a fake list screen and a creator that records what is shared and opened. Each test calls
 * presenter events the way a screen would, waits for the back end's answer, and then reads the
 * fake view's call log, the navigation stack, the requests and the tracked events. The fixture is
 * parameterized by device idiom, because the more-actions menu is an action sheet on a phone and a
 * popover on a tablet. The last test uses the real object creator to check the share sheet itself.
 */
#include <gtest/gtest.h>

#include "Source/feedback/FeedbackList/FeedbackListObjectCreator.h"
#include "Source/feedback/FeedbackList/FeedbackListPresenter.h"
#include "Source/feedback/FeedbackList/MTTextSharer.h"
#include "Source/feedback/Views/FeedbackListActionsViewController.h"
#include "Source/feedback/Views/FeedbackListReplyViewController.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentationController.h"
#include "tests/Source/feedback/FeedbackTestSupport.h"

namespace {

using feedback_testing::FeedbackSandboxTest;
using feedback_testing::itemOf;
using feedback_testing::TrackedEvent;

// The list screen as a test double: every call written down.
class FakeFeedbackListView : public MTModuleViewController<FeedbackListPresenterProtocol>,
                             public FeedbackListViewProtocol {
 public:
  void setupWithDOsWithSegments(const std::vector<FeedbackListSegmentDO>& segments, long selectedIndex) override {
    calls.push_back("setupSegments " + std::to_string(segments.size()) + " " + std::to_string(selectedIndex));
  }
  void showLoading(bool show) override { calls.push_back(show ? "showLoading yes" : "showLoading no"); }
  // Records the controller and also presents it for real, so presentation state and taps behave as
  // they would on the actual screen.
  void presentViewController(const std::shared_ptr<ui::ViewController>& viewController, bool animated) override {
    presented.push_back(viewController);
    present(viewController, animated);
  }
  void refreshData() override { calls.push_back("refreshData"); }
  void reloadContent(const std::string& key, bool remote, bool changed, bool pending) override {
    // A flag adds its word only when it is set, which keeps the two common reloads apart: "reload
    // All remote changed" follows an answer from the back end, "reload All changed" is a local
    // change.
    calls.push_back("reload " + key + (remote ? " remote" : "") + (changed ? " changed" : "") + (pending ? " pending" : ""));
  }
  using KVViewController::showError;
  // The using-declaration above keeps the inherited showError overloads visible; this two-argument
  // version would otherwise hide them by name.
  void showError(const MTAbstractError& error, const std::string& key) override {
    calls.push_back("showError " + std::to_string(error.code()) + " " + key);
  }
  void setUpContentForKeys(const std::vector<std::string>& keys) override {
    // Writes down the first key alone, so content set up for several keys cannot be told from
    // content set up for that one.
    calls.push_back("setUpContent " + (keys.empty() ? std::string() : keys.front()));
  }
  // Matches a whole entry anywhere in the log, which is not cleared between steps. Once an entry
  // is there this stays true, so waiting for a repeat of the same call needs another sign, such as
  // the number of page requests.
  bool saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

  std::vector<std::string> calls;
  std::vector<std::shared_ptr<ui::ViewController>> presented;
};

// The object creator with real sheets and popovers, writing down what it shares and opens.
class RecordingCreator : public FeedbackListPresenterObjectCreatorProtocol {
 public:
  std::shared_ptr<ui::AlertController> createMoreActionsAlertController() override {
    return real.createMoreActionsAlertController();
  }
  // Passes on to the real creator, so the popover's anchor and hidden buttons are those of the
  // real screen.
  std::shared_ptr<FeedbackListActionsViewController> createMoreActionsViewControllerWithFeedback(
      const std::shared_ptr<FeedbackListItemDO>& item,
      const std::shared_ptr<FeedbackMoreActionsViewOutputProtocol>& presenter,
      const std::shared_ptr<ui::View>& sender) override {
    return real.createMoreActionsViewControllerWithFeedback(item, presenter, sender);
  }
  bool shareText(const std::string& text, const std::shared_ptr<ui::ViewController>& from,
                 const std::shared_ptr<ui::View>& sender) override {
    // Takes the place of the share sheet: nothing is presented, and the result says that sharing
    // worked.
    shared.push_back({text, from, sender});
    return true;
  }
  // Pushes a real reply screen onto the list's stack, as the storyboard's segue does.
  void createReplyViewControllerFromViewController(const std::shared_ptr<KVViewController>& from,
                                                   ReplyCompletion completion) override {
    // Counted before the branch, so an attempt that yields no screen is seen as well.
    ++replyOpenings;
    if (!giveReplyScreen) {
      // Neither a screen nor an error: the presenter has to cope with a null reply screen.
      completion(nullptr, std::nullopt);
      return;
    }
    auto reply = std::make_shared<FeedbackListReplyViewController>();
    // The completion comes before the push, so the presenter can hand the screen its item and
    // itself before it goes onto the stack.
    completion(reply, std::nullopt);
    if (auto navigation = from->navigationController()) navigation->pushViewController(reply, false);
  }

  // Weak: the screen holds the presenter, which holds this creator; a strong record would close
  // the circle and keep all of them after the test.
  struct Share {
    std::string text;
    std::weak_ptr<ui::ViewController> from;
    std::weak_ptr<ui::View> sender;
  };
  FeedbackListObjectCreator real;
  std::vector<Share> shared;
  int replyOpenings = 0;
  // Set to false to make the next opening fail to produce a screen.
  bool giveReplyScreen = true;
};

// Titles in the order of the sheet's actions, so one comparison checks both the choice and the
// order.
std::vector<std::string> actionTitles(const std::shared_ptr<ui::AlertController>& sheet) {
  std::vector<std::string> titles;
  for (const auto& action : sheet->actions()) titles.push_back(action->title());
  return titles;
}

class FeedbackListPresenterTest : public FeedbackSandboxTest, public ::testing::WithParamInterface<ui::UserInterfaceIdiom> {
 protected:
  void SetUp() override {
    FeedbackSandboxTest::SetUp();
    // Set before the presenter, screen and window are built, so that none of them is created under
    // another idiom.
    ui::Application::shared().setIdiom(GetParam());
    presenter_ = FeedbackListPresenter::presenterWithConfiguredDependencies();
    creator_ = std::make_shared<RecordingCreator>();
    // Replaces the creator before any event is sent; from then on sharing and reply screens go
    // through the recorder.
    presenter_->setCreator(creator_);
    view_ = std::make_shared<FakeFeedbackListView>();
    presenter_->configureDependenciesForView(view_);
    navigation_ = ui::NavigationController::withRoot(view_);
    // The screen sits in a key window inside a navigation controller, because presenting sheets
    // and pushing the reply screen need a live hierarchy.
    window_ = ui::Window::create();
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
    sender_ = std::make_shared<ui::Button>(ui::Rect(300, 120, 44, 44));
    // The popover is anchored to this button, so it has to be part of the list's view.
    view_->view()->addSubview(sender_);
  }
  // Lets go of the window, the stack, the screen and the presenter before the base class takes
  // down what they run on.
  void TearDown() override {
    window_.reset();
    navigation_.reset();
    view_.reset();
    presenter_.reset();
    FeedbackSandboxTest::TearDown();
  }
  bool isPad() const { return GetParam() == ui::UserInterfaceIdiom::Pad; }
  // The module started and its first page in.
  void start() {
    const auto before = pageRequests().size();
    presenter_->eventViewReady();
    // This entry marks the first page's answer, not just its request, so the rows are in place
    // when start() returns.
    answer([&] { return view_->saw("reload All remote changed"); });
    // Starting must cost exactly one page request; tests that count requests build on that.
    ASSERT_EQ(pageRequests().size(), before + 1);
  }
  std::vector<TrackedEvent> events() const { return ga_->eventsIn("FEEDBACK"); }

  std::shared_ptr<FeedbackListPresenter> presenter_;
  std::shared_ptr<RecordingCreator> creator_;
  std::shared_ptr<FakeFeedbackListView> view_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::Button> sender_;
};

// The initial segment is an index from outside, so it may be out of range: 7 and -1 both fall back
// to segment 0 with the key "All" and no filter.
TEST_P(FeedbackListPresenterTest, StartsOnTheInitialSegmentAndMapsOthersToAll) {
  struct Case {
    int initial;
    long selected;
    std::string key;
    std::optional<std::string> filterBy;
  };
  for (const auto& entry : std::vector<Case>{{0, 0, "All", std::nullopt},
                                            {1, 1, "Positive", "positive"},
                                            {2, 2, "Negative", "negative"},
                                            {7, 0, "All", std::nullopt},
                                            {-1, 0, "All", std::nullopt}}) {
    SCOPED_TRACE(entry.initial);
    auto presenter = FeedbackListPresenter::presenterWithConfiguredDependencies();
    auto view = std::make_shared<FakeFeedbackListView>();
    presenter->configureDependenciesForView(view);
    // Set before eventViewReady, which reads it to choose the selected segment and the content.
    presenter->setInitialSegment(entry.initial);
    presenter->eventViewReady();
    // Fixed positions check the order too: the segments are set up first, then the content, with
    // no call before them.
    EXPECT_EQ(view->calls.at(0), "setupSegments 3 " + std::to_string(entry.selected));
    EXPECT_EQ(view->calls.at(1), "setUpContent " + entry.key);
    EXPECT_EQ(presenter->displayedContentKeys(), std::vector<std::string>{entry.key});
    answer([&] { return view->saw("reload " + entry.key + " remote changed"); });
    EXPECT_EQ(pageRequests().back().queryValue("filter_by"), entry.filterBy);
  }
}

TEST_P(FeedbackListPresenterTest, ReviewsAreFormattedByNameAndReplyVisibility) {
  const foundation::Date written(800000000);
  // 86400 s after the review, one day later, so the two day texts differ and a mix-up of review
  // date and reply date would show.
  const foundation::Date answered(800086400);
  // The expected day comes from the same helper the texts are compared with, so the result does
  // not depend on the locale of the machine.
  const std::string day = NSDateAddon::localeDateString(written);
  const std::string replyDay = NSDateAddon::localeDateString(answered);
  struct Case {
    std::string name;
    FeedbackListItemDO item;
    std::optional<std::string> date;
    std::optional<std::string> replyTitle;
    std::optional<std::string> privateNote;
  };
  // Builds an item that differs in the fields under test alone; the reply text is present exactly
  // when replied is true.
  auto make = [&](std::optional<std::string> user, bool replied, std::optional<foundation::Date> replyDate, bool isPublic) {
    return FeedbackListItemDO("rv-1", std::move(user), written, true, 4.5f, true, std::nullopt, "Lovely", replied,
                              replyDate, replied ? std::optional<std::string>("Thanks") : std::nullopt, isPublic, true,
                              true);
  };
  // The bullet separates the name from the date, so it is left out when there is no name. The
  // private note needs a reader in any case and falls back to "the customer". A reply without a
  // date keeps its title with nothing after it.
  std::vector<Case> cases = {
      {"named, no reply", make("Jenna M.", false, std::nullopt, true), " \u2022 " + day, std::nullopt, std::nullopt},
      {"no name, no reply", make(std::nullopt, false, std::nullopt, true), day, std::nullopt, std::nullopt},
      {"public reply", make("Jenna M.", true, answered, true), " \u2022 " + day, "Replied on " + replyDay, std::nullopt},
      {"private reply", make("Jenna M.", true, answered, false), " \u2022 " + day, "Replied on " + replyDay,
       "Private reply, only Jenna M. can read it"},
      {"private, no name", make(std::nullopt, true, answered, false), day, "Replied on " + replyDay,
       "Private reply, only the customer can read it"},
      {"reply without date", make("Jenna M.", true, std::nullopt, true), " \u2022 " + day, "Replied on ", std::nullopt},
  };
  for (auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    auto item = std::make_shared<FeedbackListItemDO>(entry.item);
    const std::any formatted = presenter_->formatDisplayObject(item, "All");
    // The item in the std::any is the same object, not a copy, so formatting changes the stored
    // row and every holder of the pointer sees the texts.
    EXPECT_EQ(itemOf(formatted), item) << "formatted in place";
    EXPECT_EQ(item->formattedMessage(), "\"Lovely\"");
    EXPECT_EQ(item->formattedDate(), entry.date);
    EXPECT_EQ(item->formattedReplyDate(), entry.replyTitle);
    EXPECT_EQ(item->formattedPrivateString(), entry.privateNote);
  }
  // Values that are not items pass through: an empty std::any stays empty and the 3 comes back as
  // 3.
  EXPECT_FALSE(presenter_->formatDisplayObject(std::any(), "All").has_value());
  EXPECT_EQ(std::any_cast<int>(presenter_->formatDisplayObject(std::any(3), "All")), 3);
}

// rv-10001-01 is open and positive, so it offers both actions; rv-10001-07 has a reply and is not
// shareable, so it offers neither. A phone leaves such actions out of the sheet, while a tablet
// keeps the buttons in the popover and hides them.
TEST_P(FeedbackListPresenterTest, MoreActionsOfferWhatTheReviewAllows) {
  start();
  presenter_->eventShowMoreActionsForFeedbackId("rv-10001-01", sender_);
  settle();
  if (!isPad()) {
    // Through the alerts' queue, over the list screen.
    auto sheet = ui::Interaction::visibleAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertControllerStyle::ActionSheet);
    EXPECT_EQ(actionTitles(sheet), (std::vector<std::string>{"Reply", "Share", "Cancel"}));
    // The first sheet has to be gone before the second can be the visible one, and the check that
    // the two differ makes sure a new sheet is being read.
    ui::Interaction::chooseAlertAction("Cancel");
    settle();
    presenter_->eventShowMoreActionsForFeedbackId("rv-10001-07", sender_);
    settle();
    auto closed = ui::Interaction::visibleAlert();
    ASSERT_TRUE(closed);
    EXPECT_NE(closed, sheet);
    EXPECT_EQ(actionTitles(closed), std::vector<std::string>{"Cancel"}) << "neither reply nor share";
    return;
  }
  auto popover = presenter_->moreActionsView();
  ASSERT_TRUE(popover);
  EXPECT_EQ(popover->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
  auto controller = popover->popoverPresentationController();
  ASSERT_TRUE(controller);
  // Source view, source rectangle and arrow direction place the popover under the button that was
  // pressed.
  EXPECT_EQ(controller->sourceView(), sender_);
  EXPECT_EQ(controller->permittedArrowDirections(), ui::PopoverArrowDirection::Up);
  EXPECT_EQ(controller->sourceRect(), sender_->bounds());
  EXPECT_EQ(controller->backgroundColor(), ui::Color::white());
  EXPECT_EQ(popover->itemDO()->identifier(), "rv-10001-01");
  EXPECT_FALSE(popover->hideReply());
  EXPECT_FALSE(popover->hideShare());
  // Closes the popover as a user would; the next menu is asked for once no other is presented.
  ui::Interaction::tapOutsidePopover();
  settle();
  presenter_->eventShowMoreActionsForFeedbackId("rv-10001-07", sender_);
  settle();
  EXPECT_TRUE(presenter_->moreActionsView()->hideReply());
  EXPECT_TRUE(presenter_->moreActionsView()->hideShare());
  EXPECT_TRUE(presenter_->moreActionsView()->replyButton()->isHidden());
  EXPECT_TRUE(presenter_->moreActionsView()->shareButton()->isHidden());
}

// The shared text is the formatted message with its quotation marks, not the raw one, so the item
// must have been formatted before it is shared. Both idioms end in the same single creator call.
TEST_P(FeedbackListPresenterTest, SharingSendsTheQuotedMessage) {
  start();
  presenter_->eventShowMoreActionsForFeedbackId("rv-10001-01", sender_);
  settle();
  if (isPad()) {
    auto popover = presenter_->moreActionsView();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(ui::Interaction::tap(popover->shareButton()));
  } else {
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Share"));
  }
  settle();
  ASSERT_EQ(creator_->shared.size(), 1u);
  const auto& share = creator_->shared.front();
  EXPECT_EQ(share.text, "\"The almond croissants were still warm. Lovely staff!\"");
  EXPECT_EQ(share.from.lock(), view_);
  if (isPad()) {
    EXPECT_EQ(share.sender.lock(), sender_) << "anchored at the more-actions button";
    EXPECT_FALSE(presenter_->moreActionsView()->presentingViewController()) << "the popover went first";
  } else {
    // sender_ is still alive here, so the empty pointer does not come from the button having been
    // destroyed: on a phone no anchor is passed.
    EXPECT_EQ(share.sender.lock(), nullptr);
  }
  EXPECT_EQ(events(), (std::vector<TrackedEvent>{{"FEEDBACK", "SHARE_CLICK", "OTHER", std::nullopt}}));
}

// Follows a reply from the menu to the list again: the screen opens, the reply is sent, the screen
// is popped and the content is reset and loaded anew. The reload is needed because a sent reply
// does not change the stored rows.
TEST_P(FeedbackListPresenterTest, AReplySentPopsTheReplyScreenAndReloadsFromTheFirstPage) {
  start();
  presenter_->eventShowMoreActionsForFeedbackId("rv-10001-02", sender_);
  settle();
  if (isPad()) {
    ASSERT_TRUE(ui::Interaction::tap(presenter_->moreActionsView()->replyButton()));
  } else {
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Reply"));
  }
  settle();
  ASSERT_EQ(creator_->replyOpenings, 1);
  auto reply = std::dynamic_pointer_cast<FeedbackListReplyViewController>(presenter_->replyView());
  ASSERT_TRUE(reply);
  EXPECT_EQ(navigation_->topViewController(), reply);
  // Cast to the protocol so that both sides of the comparison have the same pointer type.
  EXPECT_EQ(reply->presenter(), std::static_pointer_cast<FeedbackReplyViewOutputProtocol>(presenter_));
  ASSERT_TRUE(reply->itemDO());
  EXPECT_EQ(reply->itemDO()->identifier(), "rv-10001-02");
  EXPECT_TRUE(reply->itemDO()->formattedDate()) << "formatted before the screen gets it";

  const auto pagesBefore = pageRequests().size();
  presenter_->eventSendReplyWithFeedbackIdentifier("rv-10001-02", "See you soon!", true);
  // Checked straight after the call, with no wait: the progress display must be up before the
  // request is answered.
  EXPECT_TRUE(KXProgressHUD::isVisible());
  // Two conditions, since the answer both drops the reply screen and starts a new page request;
  // waiting for one of them could stop halfway.
  answer([&] { return pageRequests().size() > pagesBefore && !presenter_->replyView(); });
  EXPECT_FALSE(KXProgressHUD::isVisible());
  EXPECT_EQ(navigation_->topViewController(), view_);
  EXPECT_EQ(pageRequests().back().queryValue("page"), "1");
  EXPECT_TRUE(view_->saw("reload All changed")) << "the reset reloads the shown content";
  ASSERT_EQ(replyRequests().size(), 1u);
  EXPECT_EQ(events(), (std::vector<TrackedEvent>{{"FEEDBACK", "REPLY_CLICK", std::nullopt, std::nullopt},
                                                {"FEEDBACK", "REPLY_SEND", std::nullopt, std::nullopt}}));
}

// The failed attempt keeps the screen and shows an alert, and "Retry" in it sends the same text
// and visibility once more without the user typing again.
TEST_P(FeedbackListPresenterTest, AFailedReplyStaysOnTheReplyScreenWithARetry) {
  start();
  auto item = itemOf(presenter_->objectAtIndex(0, 0, "All"));
  ASSERT_TRUE(item);
  // Opens the reply screen directly, without the menu, which makes this test the same on both
  // idioms.
  presenter_->eventShowReplyWithItemDO(item);
  settle();
  auto reply = std::dynamic_pointer_cast<FeedbackListReplyViewController>(presenter_->replyView());
  ASSERT_TRUE(reply);
  // The script is used up by the first reply, so the retry gets the sandbox's ordinary answer and
  // succeeds.
  sandbox().script("POST", ugcPath() + "/answers/" + item->identifier() + "/reply", sandbox::Fault::withStatus(500));
  presenter_->eventSendReplyWithFeedbackIdentifier(item->identifier(), "Thank you!", false);
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_FALSE(KXProgressHUD::isVisible());
  EXPECT_EQ(navigation_->topViewController(), reply) << "the screen stays with its text";
  auto alert = ui::Interaction::visibleAlert();
  EXPECT_EQ(alert->title(), "Something went wrong");
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Retry"));
  // Two requests in all, the refused one and its repeat; the screen closes only after the second.
  answer([&] { return replyRequests().size() == 2u && !presenter_->replyView(); });
  EXPECT_EQ(foundation::parseJson(replyRequests().back().body).value(),
            (foundation::Json{{"text", "Thank you!"}, {"publicReply", false}}));
  EXPECT_EQ(navigation_->topViewController(), view_);
}

// An action on a single review has no clear list to act on while two keys are shown, so the menu
// stays away, whereas a retry has to pick one and takes the first.
TEST_P(FeedbackListPresenterTest, WithTwoKeysShownTheMenuDoesNothingAndActionsUseTheFirst) {
  start();
  presenter_->eventShowContentForKeys({"Positive", "Negative"});
  // Both keys load on their own, and the test goes on when each has had its answer.
  answer([&] { return view_->saw("reload Positive remote changed") && view_->saw("reload Negative remote changed"); });
  presenter_->eventShowMoreActionsForFeedbackId("rv-10001-01", sender_);
  settle();
  EXPECT_TRUE(view_->presented.empty());
  EXPECT_EQ(presenter_->moreActionsView(), nullptr);
  // The retry of a listing error asks for the first key's next page, even after its end.
  const auto before = pageRequests().size();
  presenter_->eventRequestFeedbacks();
  answer([&] { return pageRequests().size() > before; });
  // "positive" shows that the first of the two keys was asked for; Negative's request would carry
  // the other filter.
  EXPECT_EQ(pageRequests().back().queryValue("filter_by"), "positive");
}

TEST_P(FeedbackListPresenterTest, ARefreshFromOutsideAsksTheScreen) {
  // Works before the module has been started: the presenter passes the refresh on to the screen
  // and leaves the loading to it.
  presenter_->eventRefreshView();
  EXPECT_TRUE(view_->saw("refreshData"));
  // From here the creator answers with a null screen; the attempt is counted, but the presenter
  // must not keep a reply screen.
  creator_->giveReplyScreen = false;
  start();
  presenter_->eventShowReplyWithItemDO(itemOf(presenter_->objectAtIndex(0, 0, "All")));
  settle();
  EXPECT_EQ(creator_->replyOpenings, 1);
  EXPECT_EQ(presenter_->replyView(), nullptr) << "no reply screen came";
}

// Runs every TEST_P of the fixture once per idiom. Tests defined below this point are included as
// well, because GoogleTest expands the parameters at start-up and not here.
INSTANTIATE_TEST_SUITE_P(Idioms, FeedbackListPresenterTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad),
                         [](const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
                           // Readable suffixes in place of the running numbers GoogleTest would
                           // use, so a failure names the idiom it belongs to.
                           return std::string(info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone");
                         });

}  // namespace

namespace {

// Uses the real creator, since the recording one presents nothing. The sheet must come up over
// view_, which the fixture has placed in a window.
TEST_P(FeedbackListPresenterTest, TheShareSheetCarriesTheTextAndTheComposeSheetIsNotAvailable) {
  FeedbackListObjectCreator creator;
  ASSERT_TRUE(creator.shareText("\"Lovely staff!\"", view_, sender_));
  settle();
  auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(view_->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->activityItems(), std::vector<std::string>{"\"Lovely staff!\""});
  if (isPad()) {
    auto popover = sheet->popoverPresentationController();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->sourceView(), sender_);
    EXPECT_EQ(popover->sourceRect(), sender_->bounds());
    // Unlike the more-actions popover, which points up only, the share sheet may sit above or
    // below the button.
    EXPECT_EQ(popover->permittedArrowDirections(), ui::PopoverArrowDirection::Up | ui::PopoverArrowDirection::Down);
  } else {
    EXPECT_NE(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::Popover);
  }
  sheet->choose("");
  settle();
  EXPECT_FALSE(view_->presentedViewController());
  // Tweeting reports false and presents nothing, so a caller can tell from the result that no
  // sheet came up.
  EXPECT_FALSE(MTTextSharer::tweetText("\"Lovely staff!\"", view_, sender_));
  settle();
  EXPECT_FALSE(view_->presentedViewController()) << "nothing is shown";
  // The sheet comes without actions; whoever asks for it adds the ones the review allows.
  EXPECT_FALSE(creator.createMoreActionsAlertController()->actions().size());
  // Each call builds a new sheet, so actions added for one review cannot turn up in another's.
  // Both sheets are alive during the comparison, which rules out a reused address.
  EXPECT_NE(creator.createMoreActionsAlertController(), creator.createMoreActionsAlertController());
}

}  // namespace
