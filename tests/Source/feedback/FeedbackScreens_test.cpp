/*
 * Drives the review list, the reply screen, the share sheet and their smaller views with simulated
 * taps, drags and keys, then checks what they show and which requests they send to the sandbox.
 * Each test runs once as a phone and once as a tablet, and branches on isPad() where the two
 * differ. A typical test calls open(), acts through list_ or presenter_, and gives answer() the
 * condition that ends the wait, or calls settle() when it has no single condition to name. Rows
 * are read through cell(), which scrolls, so looking at a row also moves the list and can trigger
 * paging. State shared by the whole process, such as the appearance, the pasteboard and the
 * floating button, has to be reset by the tests that touch it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/feedback/FeedbackList/FeedbackListPresenter.h"
#include "Source/feedback/MTFeedbackModules.h"
#include "Source/feedback/Views/FeedbackListActionsViewController.h"
#include "Source/feedback/Views/FeedbackListNoResultsView.h"
#include "Source/feedback/Views/FeedbackListReplyFeedbackTableViewCell.h"
#include "Source/feedback/Views/FeedbackListReplyViewController.h"
#include "Source/feedback/Views/FeedbackListTopView.h"
#include "Source/feedback/Views/FeedbackListViewController.h"
#include "Source/feedback/Views/FiveStarsView.h"
#include "Source/shell/module/MTFloatingActionViewProtocol.h"
#include "Source/uikit/KVStyleManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyFocus.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/SegmentedControl.h"
#include "tests/Source/feedback/FeedbackTestSupport.h"
#include "tests/support/RecordingFloatingButton.h"

namespace {

using feedback_testing::FeedbackModuleTest;
using feedback_testing::TrackedEvent;

// The real feedback screens over the sandbox, on the phone or the tablet.
class FeedbackScreensTest : public FeedbackModuleTest {
 protected:
  // The appearance is one shared object, and the focus ring test applies the application's look to
  // it. Resetting it here keeps that styling out of the tests that run later in the same process.
  void TearDown() override {
    ui::Appearance::shared().reset();
    FeedbackModuleTest::TearDown();
  }
  bool isPad() const { return GetParam() == ui::UserInterfaceIdiom::Pad; }
  std::string idiom() const { return isPad() ? "tablet" : "phone"; }

  int rows() { return list_->tableView()->numberOfRows(0); }
  // Scrolls the row to the top without animation and lays out before asking, since a table has
  // cells just for the rows it is showing. The result is null when the row has no cell or a cell
  // of another type. The scroll stays in effect afterwards, and showing the last row can ask for
  // the next page, which the paging test relies on.
  std::shared_ptr<FeedbackListTableViewCell> cell(int row) {
    auto table = list_->tableView();
    table->scrollToRow(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::Top, false);
    ui::Interaction::layout();
    return std::dynamic_pointer_cast<FeedbackListTableViewCell>(table->cellForRow(ui::IndexPath::forRow(row, 0)));
  }
  // Walks down from row 0 and stops at the first match, so the list is left scrolled to the row
  // found. The answer is -1 when no row has the identifier, and callers check for that before
  // using it as a row.
  int rowOf(const std::string& identifier) {
    for (int row = 0; row < rows(); ++row) {
      auto shown = cell(row);
      if (shown && shown->identifier() == identifier) return row;
    }
    return -1;
  }
  // Returns once the loading view is hidden. Tests that expect an empty or a failed page tap the
  // segment themselves instead, because the sign they wait for is the no results view or an alert.
  void chooseSegment(int index) {
    list_->feedbackSegments()->tapSegment(index);
    answer([&] { return list_->loadingView()->isHidden(); });
  }
  std::shared_ptr<ui::NavigationController> navigation() const { return list_->navigationController(); }
  // MC_FEEDBACK_PNG_DIR=/tmp/feedback writes what the window shows, for a look by eye.
  void snapshot(const std::string& name) {
    // Pending layout is applied first so that the picture matches the current state. Rendering
    // takes place on every call, even with no directory given, so a screen that cannot be drawn
    // fails here. A failed assertion leaves this helper, while the calling test carries on.
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(image);
    // A variable that is set but empty counts as unset, which avoids writing to a path that starts
    // at the root.
    if (const char* dir = std::getenv("MC_FEEDBACK_PNG_DIR"); dir && *dir) {
      image->writePNG(std::string(dir) + "/" + idiom() + "-" + name + ".png");
    }
  }
  // Taps the bottom band of a folding label.
  static void tapFoldingLink(const std::shared_ptr<CollapsableLabel>& label) {
    // The frame is converted to window coordinates because the tap is given there. The point is
    // halfway across and 10 above the lower edge, inside the last line where the link is drawn, so
    // the bottom of the label has to be on screen before this is called.
    const auto frame = label->convertRectTo(label->bounds(), nullptr);
    ui::Interaction::tapAt({frame.x() + frame.width() / 2, frame.maxY() - 10});
  }
};

TEST_P(FeedbackScreensTest, EachSegmentShowsItsReviews) {
  open();
  EXPECT_EQ(list_->title(), "Reviews");
  auto segments = list_->feedbackSegments();
  ASSERT_EQ(segments->numberOfSegments(), 3);
  EXPECT_EQ(segments->titleForSegment(0), "All");
  EXPECT_EQ(segments->selectedSegmentIndex(), 0);
  EXPECT_EQ(rows(), 8);
  EXPECT_TRUE(list_->loadingView()->isHidden());
  EXPECT_FALSE(list_->tableView()->isHidden());
  auto first = cell(0);
  ASSERT_TRUE(first);
  auto review = first->feedbackView();
  EXPECT_EQ(review->feedbackUserLabel()->text(), "Jenna M.");
  // rfind with start position 0 can match at the beginning alone, so this tests for a prefix. The
  // date after the bullet is left open.
  EXPECT_EQ(review->feedbackDateLabel()->text().rfind(" \u2022 ", 0), 0u);
  EXPECT_EQ(review->feedbackContentLabel()->text(), "The almond croissants were still warm. Lovely staff!");
  // A rated review shows its stars and hides the thumb. The unrated review further down is checked
  // for the thumb.
  EXPECT_FALSE(review->feedbackStarsView()->isHidden());
  EXPECT_TRUE(review->feedbackThumbView()->isHidden());
  EXPECT_TRUE(first->replyView()->isHidden());
  snapshot("list-all");

  chooseSegment(1);
  EXPECT_EQ(rows(), 4);
  chooseSegment(2);
  EXPECT_EQ(rows(), 3);
  // Row numbers belong to the segment on show, so the review is looked up after the switch to the
  // third segment and not by its place under "All".
  const int replied = rowOf("rv-10001-07");
  ASSERT_GE(replied, 0);
  auto privateReply = cell(replied);
  EXPECT_FALSE(privateReply->replyView()->isHidden());
  EXPECT_FALSE(privateReply->replyView()->replyPrivateLabel()->isHidden());
  EXPECT_EQ(privateReply->replyView()->replyPrivateLabel()->text(), "Private reply, only Sam P. can read it");
  EXPECT_TRUE(privateReply->feedbackView()->feedbackActionsButton()->isHidden()) << "neither reply nor share";
  const int unrated = rowOf("rv-10001-05");
  ASSERT_GE(unrated, 0);
  EXPECT_FALSE(cell(unrated)->feedbackView()->feedbackThumbView()->isHidden());
  // Called for its scrolling alone: the searches above left the list further down, and the picture
  // should start at the first review.
  cell(0);
  snapshot("list-negative");
  bool all = false;
  bool negative = false;
  // The "All" segment leaves the filter out of the query altogether, while the third one sends
  // "negative". Both kinds must occur somewhere among the requests, in whatever order.
  for (const auto& request : pageRequests()) {
    all = all || !request.queryValue("filter_by");
    negative = negative || request.queryValue("filter_by") == "negative";
  }
  EXPECT_TRUE(all);
  EXPECT_TRUE(negative);
}

TEST_P(FeedbackScreensTest, TheLastRowAsksForTheNextPageAndCountsASeeMore) {
  open();
  // Opening the list has already fetched a page, so the test compares against this count and not
  // against zero.
  const auto before = pageRequests().size();
  // Row 7 is the last of the eight, and bringing it on screen is what asks for more.
  cell(7);
  answer([&] { return pageRequests().size() > before; });
  EXPECT_EQ(pageRequests().back().queryValue("page"), "2");
  bool seen = false;
  // Other events may be logged in the same category, so the list is searched for this one instead
  // of being compared as a whole.
  for (const auto& event : ga_->eventsIn("FEEDBACK")) {
    if (event == TrackedEvent{"FEEDBACK", "SEE_MORE", std::nullopt, 7}) seen = true;
  }
  EXPECT_TRUE(seen);
  // The empty second page ends the paging: showing the last row again asks for nothing.
  const auto after = pageRequests().size();
  cell(0);
  cell(7);
  // There is no condition to wait for when nothing should happen. Settling gives an unwanted
  // request the time to show up before the count is compared.
  settle();
  EXPECT_EQ(pageRequests().size(), after);
  EXPECT_EQ(rows(), 8);
}

TEST_P(FeedbackScreensTest, EachSegmentComesBackAtItsFirstVisibleRow) {
  open();
  auto table = list_->tableView();
  // A negative distance drags upwards, which moves the list on to later reviews. The presenter
  // keeps the first visible row under the segment's name, here "All".
  table->drag({0, -700});
  settle();
  const long stored = presenter_->restoreFirstVisibleObjectIndexForContent("All");
  ASSERT_GT(stored, 0) << "the drag moved past the first row";
  chooseSegment(1);
  chooseSegment(0);
  // The stored row starts at the top edge again (under the one-point section header).
  const double rowTop = table->rectForRow({0, static_cast<int>(stored)}).y();
  EXPECT_NEAR(rowTop - table->contentOffset().y, 1, 1) << "row " << stored;
}

TEST_P(FeedbackScreensTest, ALongReviewUnfoldsAndFoldsInItsRow) {
  open();
  const int row = rowOf("rv-10001-08");
  ASSERT_GE(row, 0);
  // The link is part of the label's attributed text, so folding is judged by how that text ends: "
  // ...View more" while folded, and the review's last words followed by "View less" once unfolded.
  auto label = cell(row)->feedbackView()->feedbackContentLabel();
  ASSERT_TRUE(label->attributedText());
  const std::string folded = label->attributedText()->string();
  EXPECT_NE(folded.find(" ...View more"), std::string::npos) << folded;
  snapshot("list-folded");
  tapFoldingLink(label);
  settle();
  EXPECT_TRUE(list_->expandedFeedbackPaths().contains(ui::IndexPath::forRow(row, 0)));
  // The label is fetched again after the tap, since the table may show the changed row with a
  // different cell from the one held before.
  label = cell(row)->feedbackView()->feedbackContentLabel();
  const std::string unfolded = label->attributedText()->string();
  EXPECT_NE(unfolded.find("next month. View less"), std::string::npos) << unfolded;
  snapshot("list-unfolded");
  // The link ends the whole text: bring the row's bottom on screen first.
  list_->tableView()->scrollToRow(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::Bottom, false);
  ui::Interaction::layout();
  label = std::dynamic_pointer_cast<FeedbackListTableViewCell>(list_->tableView()->cellForRow({0, row}))
              ->feedbackView()->feedbackContentLabel();
  tapFoldingLink(label);
  settle();
  EXPECT_TRUE(list_->expandedFeedbackPaths().empty());
  // A segment change collapses everything.
  tapFoldingLink(cell(row)->feedbackView()->feedbackContentLabel());
  settle();
  chooseSegment(1);
  EXPECT_TRUE(list_->expandedFeedbackPaths().empty());
}

TEST_P(FeedbackScreensTest, ASegmentWithoutReviewsShowsTheNoResultsView) {
  open();
  // Scripted after open(), so that the first page arrives normally and the empty answer meets the
  // request made by the tap below.
  sandbox().script("GET", ugcPath() + "/reviews",
                   sandbox::Fault::withStatus(200, R"({"items": [], "pagination": {"count": 0}})"));
  // Tapped directly and not through chooseSegment(), so that the wait ends on the no results view
  // itself.
  list_->feedbackSegments()->tapSegment(2);
  answer([&] { return !list_->noResultsView()->isHidden(); });
  EXPECT_TRUE(list_->tableView()->isHidden());
  EXPECT_TRUE(list_->loadingView()->isHidden());
  EXPECT_EQ(list_->noResultsView()->noResultsLabel()->text(), KVLocalizedString("feedback_no_feedback"));
  EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << "shown in place, not as an alert";
  snapshot("no-results");
  chooseSegment(0);
  EXPECT_TRUE(list_->noResultsView()->isHidden());
  EXPECT_FALSE(list_->tableView()->isHidden());
}

TEST_P(FeedbackScreensTest, AFailedPageOffersARetryThatLoadsIt) {
  open();
  sandbox().script("GET", ugcPath() + "/reviews", sandbox::Fault::withStatus(503));
  list_->feedbackSegments()->tapSegment(1);
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_EQ(ui::Interaction::visibleAlert()->title(), "Something went wrong");
  snapshot("error");
  // The retry has to repeat the request that failed, for the segment now selected: four rows are
  // the positive reviews, whereas a reload of "All" would bring eight.
  ASSERT_TRUE(ui::Interaction::chooseAlertAction("Retry"));
  answer([&] { return rows() == 4; });
  EXPECT_TRUE(list_->loadingView()->isHidden());
}

TEST_P(FeedbackScreensTest, PullToRefreshKeepsThePlaceAndAPresenterRefreshScrollsUp) {
  open();
  auto table = list_->tableView();
  table->drag({0, -300});
  settle();
  const double offset = table->contentOffset().y;
  ASSERT_GT(offset, 0);
  const auto before = pageRequests().size();
  list_->refreshControl()->pull();
  // Both parts are needed: the count shows that a request went out, and the refresh control shows
  // that its answer has been dealt with.
  answer([&] { return pageRequests().size() > before && !list_->refreshControl()->isRefreshing(); });
  EXPECT_EQ(pageRequests().back().queryValue("page"), "1");
  EXPECT_EQ(rows(), 8);
  presenter_->eventRefreshView();
  // The pull accounts for one request beyond the starting count, so this waits for a second one.
  // Starting from 1, the pull makes 2 and the presenter's refresh must make 3.
  answer([&] { return pageRequests().size() > before + 1 && list_->loadingView()->isHidden(); });
  EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_P(FeedbackScreensTest, AMerchantRepliesToAReview) {
  open();
  // As the router's menu and links present the reviews (its custom presentation).
  navigation()->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
  const int row = rowOf("rv-10001-02");
  ASSERT_GE(row, 0);
  auto shown = cell(row);
  auto more = shown->feedbackView()->feedbackActionsButton();
  ASSERT_FALSE(more->isHidden());
  ASSERT_TRUE(ui::Interaction::tap(more));
  settle();
  snapshot("more-actions");
  // The same choice is offered in two forms: the tablet has a pop-over with real buttons, the
  // phone an alert whose actions are chosen by title.
  if (isPad()) {
    auto popover = presenter_->moreActionsView();
    ASSERT_TRUE(popover);
    EXPECT_FALSE(popover->replyButton()->isHidden());
    EXPECT_TRUE(popover->shareButton()->isHidden()) << "a neutral review is not shared";
    ASSERT_TRUE(ui::Interaction::tap(popover->replyButton()));
  } else {
    auto sheet = ui::Interaction::visibleAlert();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(ui::Interaction::chooseAlertAction("Reply"));
  }
  settle();
  // The cast yields null if any other screen is on top, so the assertion after it also proves that
  // the reply screen was pushed.
  auto reply = std::dynamic_pointer_cast<FeedbackListReplyViewController>(navigation()->topViewController());
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->navigationTitle(), "Reply");
  EXPECT_EQ(reply->navigationSubtitle(), "Carlos R.");
  // What the bar shows: "Reply" on the phone, "Reply" over the reviewer's name on the tablet.
  if (isPad()) {
    auto titleView = reply->navigationItem()->titleView();
    ASSERT_TRUE(titleView);
    std::vector<std::string> lines;
    for (const auto& sub : titleView->subviews()) {
      if (auto label = std::dynamic_pointer_cast<ui::Label>(sub)) lines.push_back(label->text());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Reply", "Carlos R."}));
  } else {
    EXPECT_EQ(reply->navigationItem()->title(), "Reply");
  }
  auto table = reply->tableView();
  // Row 0 of the reply table holds the review and row 1 the editor. The send button stays hidden
  // until something has been typed.
  auto editorRow = std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(table->cellForRow({0, 1}));
  ASSERT_TRUE(editorRow);
  EXPECT_TRUE(editorRow->sendButton()->isHidden());
  EXPECT_TRUE(editorRow->publicReply());
  // Nothing has been tapped in the editor, so this also needs the reply screen to have taken the
  // keyboard focus by itself.
  ui::Interaction::type("Thank you, Carlos! From now on every class starts on time.");
  settle();
  EXPECT_FALSE(editorRow->sendButton()->isHidden());
  // A reply starts out public, and one tap on the check button makes it private. That is the false
  // expected in the request body below.
  ASSERT_TRUE(ui::Interaction::tap(editorRow->publicCheckButton()));
  EXPECT_FALSE(editorRow->publicReply());
  snapshot("reply");
  ASSERT_TRUE(ui::Interaction::tap(editorRow->sendButton()));
  // Sending goes back to the list and reloads it. Waiting for the screen, the loading view and the
  // eight rows together keeps the checks below from reading a list that is still being filled.
  answer([&] { return navigation()->topViewController() == list_ && list_->loadingView()->isHidden() && rows() == 8; });
  ASSERT_EQ(replyRequests().size(), 1u);
  // Both sides are compared as parsed JSON, so the order of the keys and the spacing of the body
  // play no part.
  EXPECT_EQ(foundation::parseJson(replyRequests()[0].body).value(),
            (foundation::Json{{"text", "Thank you, Carlos! From now on every class starts on time."},
                              {"publicReply", false}}));
  // Looked up again after the reload, because neither the earlier cell nor its row number need
  // still belong to this review.
  auto answered = cell(rowOf("rv-10001-02"));
  EXPECT_FALSE(answered->replyView()->isHidden());
  EXPECT_EQ(answered->replyView()->replyContentLabel()->text(),
            "Thank you, Carlos! From now on every class starts on time.");
  EXPECT_FALSE(answered->replyView()->replyPrivateLabel()->isHidden());
  EXPECT_TRUE(answered->feedbackView()->feedbackActionsButton()->isHidden()) << "one reply per review";
  snapshot("replied");
}

// A reply of three lines: a click on a line puts the caret at the character clicked on that line,
// past a line's end at that line's end, and what is typed next goes there.
TEST_P(FeedbackScreensTest, AClickInTheReplyPutsTheCaretAtTheCharacterClicked) {
  open();
  auto item = feedback_testing::itemOf(presenter_->objectAtIndex(0, 0, "All"));
  ASSERT_TRUE(item);
  // Goes to the reply screen through the presenter, since the way through the actions menu has its
  // own tests.
  presenter_->eventShowReplyWithItemDO(item);
  settle();
  auto reply = std::dynamic_pointer_cast<FeedbackListReplyViewController>(navigation()->topViewController());
  ASSERT_TRUE(reply);
  auto editorRow = std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(reply->tableView()->cellForRow({0, 1}));
  ASSERT_TRUE(editorRow);
  auto editor = editorRow->replyTextLabel();
  const std::string typed = "Thank you, Jenna\nWe bake them fresh\nSee you soon";
  ASSERT_TRUE(ui::Interaction::type(typed));
  settle();
  ui::Interaction::layout();
  ASSERT_EQ(editor->text(), typed);
  struct Case {
    const char* name;
    std::size_t place;
    bool pastTheLine;
  } cases[] = {
      {"line 1, after \"Thank\"", 5, false},
      {"line 2, after \"We bake\"", 17 + 7, false},
      {"line 3, after \"See\"", 17 + 19 + 3, false},
      {"past the end of line 1", 16, true},
      {"line 2, at its start", 17, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Where the character's place is drawn (a point inside the character after it), or beside the line.
    const ui::Rect at = editor->caretRect(c.place);
    // Beside the line means 4 points in from the editor's right edge, far beyond the text.
    // Otherwise the tap lands 1 point right of the caret's place, near enough for that place to be
    // chosen over the next one.
    const double x = c.pastTheLine ? editor->bounds().width() - 4 : at.minX() + 1;
    ASSERT_TRUE(ui::Interaction::tapAt(editor->convertPointTo({x, at.midY()}, editor->window().get())));
    EXPECT_TRUE(editor->isFirstResponder());
    EXPECT_EQ(editor->selectedRange(), (ui::Range{c.place, 0}));
    // Typing a mark shows where input really goes, beyond what the reported selection says. It is
    // deleted again below so that the places of the following cases still fit the text.
    ASSERT_TRUE(ui::Interaction::typeKeys("|"));
    EXPECT_EQ(editor->text(), typed.substr(0, c.place) + "|" + typed.substr(c.place));
    ASSERT_TRUE(ui::Interaction::deleteBackward());
  }
  EXPECT_EQ(editor->text(), typed);
}

// "Share" on a review shows what this desktop can do with it: the review's text under the sheet's
// title, "Copy" (to the pasteboard) and a cancel button; the pointer reaches both, and the keys do.
TEST_P(FeedbackScreensTest, ShareShowsTheReviewsTextWithCopyAndACloseThePointerAndTheKeysReach) {
  using ui::Interaction;
  open();
  navigation()->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
  // The pasteboard is shared as well, and text left from elsewhere would break the check that
  // cancelling copies nothing.
  ui::Pasteboard::general().reset();
  const std::string review = "The almond croissants were still warm. Lovely staff!";
  // Opens the sheet from the list and returns it, or null on failure. It uses EXPECT because a
  // fatal ASSERT returns without a value and cannot stand in a function that returns one. The
  // callers assert on the result.
  auto openShare = [&] {
    const int row = rowOf("rv-10001-01");
    EXPECT_GE(row, 0);
    if (row < 0) return std::shared_ptr<ui::ActivityViewController>();
    auto more = cell(row)->feedbackView()->feedbackActionsButton();
    EXPECT_TRUE(Interaction::tap(more));
    settle();
    if (isPad()) {
      auto popover = presenter_->moreActionsView();
      EXPECT_TRUE(popover && !popover->shareButton()->isHidden());
      if (!popover) return std::shared_ptr<ui::ActivityViewController>();
      EXPECT_TRUE(Interaction::tap(popover->shareButton()));
    } else {
      EXPECT_TRUE(Interaction::chooseAlertAction("Share"));
    }
    settle();
    return std::dynamic_pointer_cast<ui::ActivityViewController>(Interaction::topViewController());
  };
  const ui::Rect screen = ui::Application::shared().screenBounds();
  // True when the view has a size and its whole frame lies within the screen, so a control that is
  // partly cut off does not pass.
  auto onScreen = [&](const std::shared_ptr<ui::View>& v) {
    const auto frame = v->convertRectTo(v->bounds(), nullptr);
    return frame.width() > 0 && frame.height() > 0 && frame.minX() >= 0 && frame.minY() >= 0 &&
           frame.maxX() <= screen.width() && frame.maxY() <= screen.height();
  };

  // Read, then closed with the pointer.
  auto sheet = openShare();
  ASSERT_TRUE(sheet);
  auto text = std::dynamic_pointer_cast<ui::Label>(Interaction::find("share_text"));
  ASSERT_TRUE(text);
  EXPECT_NE(text->text().find(review), std::string::npos);
  EXPECT_TRUE(onScreen(text));
  auto title = std::dynamic_pointer_cast<ui::Label>(Interaction::find("share_title"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Share");
  auto cancel = Interaction::find("share_cancel");
  ASSERT_TRUE(cancel);
  EXPECT_TRUE(onScreen(cancel));
  EXPECT_EQ(ui::KeyFocus::spokenText(*cancel), "Cancel");
  snapshot("share");
  ASSERT_TRUE(Interaction::tap(cancel));
  settle();
  EXPECT_NE(Interaction::topViewController(), sheet);
  EXPECT_FALSE(Interaction::find("share_text"));
  // Cancelling must leave the pasteboard as the reset left it, without any text.
  EXPECT_FALSE(ui::Pasteboard::general().string());

  // Copied with the pointer: the text reaches the pasteboard and the sheet closes.
  sheet = openShare();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(Interaction::tap(Interaction::find("share_copy")));
  settle();
  EXPECT_NE(ui::Pasteboard::general().string().value_or("").find(review), std::string::npos);
  EXPECT_FALSE(Interaction::find("share_text"));

  // The keys alone: Tab reaches the cancel button and Return closes the sheet.
  sheet = openShare();
  ASSERT_TRUE(sheet);
  auto closeByKeys = Interaction::find("share_cancel");
  // The limit of ten presses ends the loop when the focus never arrives. The comparison after it
  // then fails, where an open loop would hang.
  for (int i = 0; i < 10 && Interaction::focusedView() != closeByKeys; ++i) ASSERT_TRUE(Interaction::pressKey(ui::Key::Tab));
  ASSERT_EQ(Interaction::focusedView(), closeByKeys);
  ASSERT_TRUE(Interaction::pressKey(ui::Key::Return));
  settle();
  EXPECT_FALSE(Interaction::find("share_text"));
  EXPECT_NE(Interaction::topViewController(), sheet);
}

// A review low on the screen (the landscape tablet, too little room below its button): the
// sheet's Copy and Cancel stay inside it and on the screen (the tablet's pop-over goes above the
// button); the tablet's floating button makes way while the sheet shows and comes back when a
// tap outside closes it.
TEST_P(FeedbackScreensTest, AShareSheetLowOnTheScreenKeepsItsButtonsClearOfEdgesAndFloatingButton) {
  using ui::Interaction;
  auto button = std::make_shared<feature_testing::RecordingFloatingButton>(true);
  // The button is registered for the whole process, so the end of the test takes it out again and
  // turns the device back to portrait.
  MTFloatingActionViewProtocol::setSharedView(button);
  // Turned before open(), so that the list is laid out for landscape from the start. The phone
  // stays upright.
  if (isPad()) ui::Application::shared().rotate(ui::InterfaceOrientation::LandscapeRight, 0);
  open();
  navigation()->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
  const int row = rowOf("rv-10001-04");
  ASSERT_GE(row, 0);
  auto table = list_->tableView();
  table->scrollToRow(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::Bottom, false);
  Interaction::layout();
  auto shown = std::dynamic_pointer_cast<FeedbackListTableViewCell>(table->cellForRow(ui::IndexPath::forRow(row, 0)));
  ASSERT_TRUE(shown);
  auto more = shown->feedbackView()->feedbackActionsButton();
  // Its button 150 points above the bottom: too little room below for the sheet.
  const double buttonTop = more->convertRectTo(more->bounds(), nullptr).minY();
  const double wanted = ui::Application::shared().screenBounds().height() - 150;
  // A larger offset moves the content up by the same amount. On a screen 768 high the wanted top
  // is 618, so a button at 700 needs the offset raised by 82.
  table->setContentOffset({table->contentOffset().x, table->contentOffset().y + buttonTop - wanted});
  Interaction::layout();
  // Confirms that the table really took the offset. Had it been held back at an end of the list,
  // the button would not be low enough for the case under test.
  ASSERT_NEAR(more->convertRectTo(more->bounds(), nullptr).minY(), wanted, 1);
  ASSERT_TRUE(Interaction::tap(more));
  settle();
  if (isPad()) {
    ASSERT_TRUE(presenter_->moreActionsView());
    button->setVisible(true);  // as the reviews' screen has it, under the actions' pop-over
    ASSERT_TRUE(Interaction::tap(presenter_->moreActionsView()->shareButton()));
  } else {
    ASSERT_TRUE(Interaction::chooseAlertAction("Share"));
  }
  settle();
  auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(Interaction::topViewController());
  ASSERT_TRUE(sheet);
  snapshot("share-low");
  const ui::Rect screen = ui::Application::shared().screenBounds();
  // The sheet and its controls are all converted to window coordinates, because frames taken
  // within different parents could not be compared.
  const ui::Rect sheetFrame = sheet->view()->convertRectTo(sheet->view()->bounds(), nullptr);
  for (const char* id : {"share_copy", "share_cancel"}) {
    SCOPED_TRACE(id);
    auto control = Interaction::find(id);
    ASSERT_TRUE(control);
    const ui::Rect frame = control->convertRectTo(control->bounds(), nullptr);
    EXPECT_GE(frame.minY(), sheetFrame.minY());
    EXPECT_LE(frame.maxY(), sheetFrame.maxY()) << "inside the sheet";
    EXPECT_LE(frame.maxY(), screen.height()) << "on the screen";
  }
  if (isPad()) {
    EXPECT_FALSE(button->isVisible()) << "the floating button makes way";
    ASSERT_TRUE(Interaction::tapOutsidePopover());
  } else {
    ASSERT_TRUE(Interaction::tap(Interaction::find("share_cancel")));
  }
  settle();
  EXPECT_FALSE(Interaction::find("share_text"));
  // On failure the message lists the calls the button recorded, which shows whether it was never
  // brought back or was hidden again afterwards.
  EXPECT_TRUE(button->isVisible()) << ::testing::PrintToString(button->calls);
  MTFloatingActionViewProtocol::setSharedView(nullptr);
  ui::Application::shared().rotate(ui::InterfaceOrientation::Portrait, 0);
}

// The same journey with the desktop keyboard alone: Tab to the first review's "More actions"
// and Return, Tab to "Reply" (in the tablet's pop-over, in the phone's sheet) and Return, the
// reply typed, Tab to its send button and Return. One reply is sent, with what was typed.
TEST_P(FeedbackScreensTest, AMerchantRepliesToAReviewWithTheKeyboardAlone) {
  using ui::Interaction;
  using ui::Key;
  open();
  navigation()->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
  auto first = cell(0);
  ASSERT_TRUE(first);
  // Kept so that the path of the request can be matched to the review whose button was focused,
  // which proves the reply went to the right one.
  const std::string reviewer = first->identifier();
  auto more = first->feedbackView()->feedbackActionsButton();
  ASSERT_FALSE(more->isHidden());
  // Checks before each press, so a control that already has the focus costs no Tab. It gives up
  // after 30 presses or when a press is not handled, which makes an unreachable control a failed
  // assertion.
  auto tabTo = [](const std::function<bool()>& reached) {
    for (int i = 0; i < 30 && !reached(); ++i) {
      if (!Interaction::pressKey(Key::Tab)) return false;
    }
    return reached();
  };
  ASSERT_TRUE(tabTo([&] { return Interaction::focusedView() == more; })) << "Tab reaches the first review's actions";
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  settle();
  ASSERT_TRUE(tabTo([&] {
    auto v = Interaction::focusedView();
    // Matched by spoken text and not by object, because the tablet's pop-over and the phone's
    // sheet offer "Reply" through different controls.
    return v && ui::KeyFocus::spokenText(*v) == "Reply";
  })) << "Tab reaches Reply among the review's actions";
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  settle();
  auto reply = std::dynamic_pointer_cast<FeedbackListReplyViewController>(navigation()->topViewController());
  ASSERT_TRUE(reply);
  auto editorRow =
      std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(reply->tableView()->cellForRow({0, 1}));
  ASSERT_TRUE(editorRow);
  ASSERT_TRUE(Interaction::typeKeys("Thank you, we hope to see you again soon."));
  settle();
  auto send = editorRow->sendButton();
  ASSERT_TRUE(send);
  ASSERT_FALSE(send->isHidden());
  ASSERT_TRUE(tabTo([&] { return Interaction::focusedView() == send; })) << "Tab reaches the send button";
  // Typing and moving the focus must not send anything by themselves. The Return below is what
  // sends the reply.
  EXPECT_TRUE(replyRequests().empty());
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  answer([&] { return navigation()->topViewController() == list_ && list_->loadingView()->isHidden(); });
  ASSERT_EQ(replyRequests().size(), 1u);
  EXPECT_NE(replyRequests()[0].path.find(reviewer), std::string::npos) << replyRequests()[0].path;
  // The check button was not touched here, so the reply goes out with its starting value, public.
  EXPECT_EQ(foundation::parseJson(replyRequests()[0].body).value(),
            (foundation::Json{{"text", "Thank you, we hope to see you again soon."}, {"publicReply", true}}));
}

// The application's look, as at start: the ring around a control reached by Tab is the
// palette's green, not the control's own tint.
TEST_P(FeedbackScreensTest, TheFocusRingOnTheReviewsIsInThePalettesColour) {
  // Applied before open(), so that the screens are created with the application's look already in
  // place.
  KVStyleManager::sharedManager()->globalAppCustomization(window_);
  open();
  std::shared_ptr<ui::Control> control;
  for (int i = 0; i < 40 && !control; ++i) {
    ASSERT_TRUE(ui::Interaction::pressKey(ui::Key::Tab));
    control = std::dynamic_pointer_cast<ui::Control>(ui::Interaction::focusedView());
    // A control is passed over when its own tint is the palette's green, or when it starts less
    // than 8 points from the left edge, which would leave little or no room for the pixel read
    // beside it. Resetting the pointer makes the loop press Tab again.
    if (control && (control->tintColor() == UIColorMerchant::MTKolvaneGreenColor() ||
                    control->convertRectTo(control->bounds(), nullptr).minX() < 8)) {
      control.reset();  // one already in the palette's colour proves nothing
    }
  }
  ASSERT_TRUE(control) << "Tab reaches a control on the reviews";
  const auto image = ui::Renderer::render(*window_, 1);
  const ui::Rect r = control->convertRectTo(control->bounds(), nullptr);
  // Rendered at scale 1, a point equals a pixel. The ring is sampled 4.5 points left of the
  // control at half its height: a control starting at 16 gives 11.5, which the cast cuts to column
  // 11.
  const ui::Color ring = image->pixelAt(static_cast<int>(r.minX() - 4.5), static_cast<int>(r.midY()));
  const ui::Color palette = UIColorMerchant::MTKolvaneGreenColor();
  EXPECT_NEAR(ring.red, palette.red, 0.03);
  EXPECT_NEAR(ring.green, palette.green, 0.03);
  EXPECT_NEAR(ring.blue, palette.blue, 0.03);
}

TEST_P(FeedbackScreensTest, TheReplyScreenSharesTheHeightBetweenReviewEditorAndKeyboard) {
  open();
  auto item = feedback_testing::itemOf(presenter_->objectAtIndex(0, 0, "All"));
  ASSERT_TRUE(item);
  presenter_->eventShowReplyWithItemDO(item);
  settle();
  auto reply = std::dynamic_pointer_cast<FeedbackListReplyViewController>(navigation()->topViewController());
  ASSERT_TRUE(reply);
  const double screen = ui::Application::shared().screenBounds().height();
  const double bar = navigation()->navigationBar()->frame().height();
  const double keyboard = reply->keyboardHeight();
  EXPECT_GT(keyboard, 0);
  struct Case {
    double asked;
    double editor;
  };
  const double available = screen - bar - keyboard;
  // The editor gets the height it asks for, but at least 100, and the review must keep at least
  // 70. With 400 available, 330 leaves exactly 70 and is granted. Asking for 331 would leave 69,
  // so the editor falls back to 100 and the review gets 300.
  for (const auto& entry : std::vector<Case>{{50, 100}, {140, 140}, {available - 69, 100}, {available - 70, available - 70}}) {
    SCOPED_TRACE(entry.asked);
    reply->replyEditingCellDidUpdateHeight(entry.asked);
    const double review = reply->reviewHeight();
    EXPECT_EQ(reply->replyEditingCellHeight(), entry.editor);
    EXPECT_EQ(review, available - entry.editor);
    EXPECT_EQ(reply->tableView()->rectForRow({0, 0}).height(), review);
  }
  // Puts the editor back to its smallest height, the 100 subtracted in the check of the review
  // below.
  reply->replyEditingCellDidUpdateHeight(100);
  // A taller keyboard takes its height from the review; when it hides, the insets go but the
  // review still leaves room for it.
  reply->keyboardWillShow(ui::Rect(0, screen - 300, ui::Application::shared().screenBounds().width(), 300));
  EXPECT_EQ(reply->keyboardHeight(), 300);
  EXPECT_EQ(reply->tableView()->contentInset().bottom, 300);
  EXPECT_EQ(reply->reviewHeight(), screen - bar - 300 - 100);
  reply->keyboardWillHide(0.25);
  settle();
  EXPECT_EQ(reply->tableView()->contentInset().bottom, 0);
  EXPECT_EQ(reply->keyboardHeight(), 300);
  // The editor grows with its text, up to five lines.
  auto editorRow = std::dynamic_pointer_cast<FeedbackListReplyEditingTableViewCell>(reply->tableView()->cellForRow({0, 1}));
  ASSERT_TRUE(editorRow);
  const double line = editorRow->replyTextLabel()->font().lineHeight();
  // Nine lines are well past the limit of five, so the editor must have stopped growing along the
  // way. The half point allowed in the check below covers rounding of the line height.
  for (int i = 0; i < 9; ++i) ui::Interaction::type("Another line of the reply\n");
  settle();
  const double grown = reply->replyEditingCellHeight();
  EXPECT_GT(grown, 100);
  EXPECT_LE(editorRow->replyTextLabel()->frame().height(), 5 * line + 0.5);
  ui::Interaction::type("more");
  settle();
  EXPECT_EQ(reply->replyEditingCellHeight(), grown) << "five lines is the most";
  snapshot("reply-long");
}

TEST_P(FeedbackScreensTest, TheTopViewSizesItsSegments) {
  struct Case {
    ui::UserInterfaceIdiom idiom;
    ui::InterfaceOrientation orientation;
    double superview;
    std::vector<std::string> titles;
    double width;
  };
  // The widths leave 400 of 1024 free on the landscape tablet, 200 of 768 upright, and 32 of 320
  // on the phone. Long titles on the phone may take more of the band, leaving just 10.
  const std::vector<Case> cases = {
      {ui::UserInterfaceIdiom::Pad, ui::InterfaceOrientation::LandscapeLeft, 1024, {"All", "Positive", "Negative"}, 624},
      {ui::UserInterfaceIdiom::Pad, ui::InterfaceOrientation::Portrait, 768, {"All", "Positive", "Negative"}, 568},
      {ui::UserInterfaceIdiom::Phone, ui::InterfaceOrientation::Portrait, 320, {"All", "Positive", "Negative"}, 288},
      {ui::UserInterfaceIdiom::Phone, ui::InterfaceOrientation::Portrait, 320,
       {"All the reviews of every deal", "Only the positive reviews", "Only the negative reviews"}, 310},
  };
  for (const auto& entry : cases) {
    // Each case sets its own idiom and orientation before creating the view, so the results do not
    // depend on the idiom the test was started with.
    ui::Application::shared().setIdiom(entry.idiom);
    ui::Application::shared().rotate(entry.orientation);
    auto parent = std::make_shared<ui::View>(ui::Rect(0, 0, entry.superview, 60));
    auto top = FeedbackListTopView::create();
    parent->addSubview(top);
    std::vector<FeedbackListSegmentDO> segments;
    for (const auto& title : entry.titles) segments.emplace_back(title, title);
    top->setupWithSegments(segments, 1);
    // Called by hand because this parent is in no window, so no layout pass is there to do it.
    top->updateConstraints();
    EXPECT_EQ(top->feedbackSegmentsWidthConstraint()->constant(), entry.width) << entry.superview;
    EXPECT_EQ(top->feedbackSegments()->selectedSegmentIndex(), 1);
  }
  auto empty = FeedbackListTopView::create();
  // A selected index of 0 has to be accepted even though there is no segment for it to point to.
  empty->setupWithSegments({}, 0);
  EXPECT_EQ(empty->feedbackSegments()->numberOfSegments(), 0);
}

TEST_P(FeedbackScreensTest, TheSegmentsAreDrawnAtTheirWidthOnScreen) {
  // As the router shows it: the window lays the screen out, and the control's frame (not only
  // its constraint) has the band's width less the margins.
  open();
  settle();
  auto control = list_->feedbackSegments();
  auto top = list_->topView();
  const double expected = list_->view()->bounds().width() - 2 * FeedbackListTopView::sideMargin();
  EXPECT_EQ(control->frame().width(), expected);
  EXPECT_EQ(control->frame().midX(), top->bounds().width() / 2);
  EXPECT_GT(control->frame().height(), 0);
  if (isPad()) {
    ui::Application::shared().rotate(ui::InterfaceOrientation::LandscapeLeft);
    settle();
    // The margin is asked for again after the turn instead of reusing the first value, so that one
    // which follows the orientation is taken into account.
    EXPECT_EQ(control->frame().width(), list_->view()->bounds().width() - 2 * FeedbackListTopView::sideMargin());
  }
  snapshot("segments");
}

TEST_P(FeedbackScreensTest, TheMarginsFollowIdiomAndOrientation) {
  open();
  // Upright, the tablet has 16 points on either side and the phone none. In landscape the tablet's
  // margin grows to 64, a case the phone leaves out by returning early.
  const double expected = isPad() ? 16 : 0;
  EXPECT_EQ(list_->contentViewLeadingConstraint()->constant(), expected);
  EXPECT_EQ(list_->contentViewTrailingConstraint()->constant(), expected);
  if (!isPad()) return;
  ui::Application::shared().rotate(ui::InterfaceOrientation::LandscapeLeft);
  settle();
  EXPECT_EQ(list_->contentViewLeadingConstraint()->constant(), 64);
  snapshot("list-landscape");
  auto review = cell(0);
  EXPECT_EQ(review->bottomConstant(), 16);
}

TEST_P(FeedbackScreensTest, FiveStarsMaskTheFullRowToTheRating) {
  struct Case {
    float rating;
    double width;
  };
  // Each star is 16 wide, so the mask is the rating times 16: 2.5 gives 40, 3.5 gives 56 and 5
  // gives the full 80. A rating of 7 is beyond five stars and shows none.
  for (const auto& entry : std::vector<Case>{{0, 0}, {2.5f, 40}, {3.5f, 56}, {5, 80}, {7, 0}}) {
    SCOPED_TRACE(entry.rating);
    auto stars = FiveStarsView::create();
    stars->setupWithRating(entry.rating);
    auto mask = stars->full5StarsView()->layer()->mask();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->frame(), ui::Rect(0, 0, entry.width, 16));
    EXPECT_EQ(mask->backgroundColor(), UIColorMerchant::MTStarOrangeColor());
    // The last subview is drawn on top. The masked orange row therefore covers the grey one up to
    // the rating, and the grey stars show beyond it.
    EXPECT_EQ(stars->contentView()->subviews().back(), stars->full5StarsView()) << "the full row on top";
    for (const auto& star : stars->full5StarsView()->subviews()) {
      EXPECT_EQ(star->tintColor(), UIColorMerchant::MTStarOrangeColor());
    }
    for (const auto& star : stars->empty5StarsView()->subviews()) {
      EXPECT_EQ(star->tintColor(), UIColorMerchant::MTBackgroundGrayColor());
    }
  }
}

TEST_P(FeedbackScreensTest, TheActionsPopoverStacksItsButtons) {
  struct Case {
    bool canReply;
    bool canShare;
  };
  for (const auto& entry : std::vector<Case>{{true, true}, {true, false}, {false, true}}) {
    auto item = std::make_shared<FeedbackListItemDO>("rv-1", "Jenna M.", std::nullopt, true, 5.0f, entry.canShare,
                                                     std::nullopt, "Lovely", false, std::nullopt, std::nullopt, true,
                                                     entry.canReply, entry.canShare);
    // Created without a presenter, so that the buttons can be tapped for their own sake with
    // nobody to receive the choice.
    auto actions = FeedbackListActionsViewController::initWithFeedback(item, nullptr, nullptr);
    root_->present(actions, false);
    settle();
    auto reply = actions->replyButton();
    auto share = actions->shareButton();
    const double height = actions->preferredContentSize().height;
    if (entry.canReply && entry.canShare) {
      EXPECT_FALSE(actions->dividerLine()->isHidden());
      // Two buttons and the divider have four gaps of 20: above, on both sides of the line, and
      // below. Buttons of 30 and a line of 1 would make 80 + 60 + 1 = 141.
      EXPECT_NEAR(height, 4 * 20 + reply->intrinsicContentSize().height + share->intrinsicContentSize().height +
                              actions->dividerLineHeightConstraint()->constant(), 0.01);
    } else {
      auto shown = entry.canReply ? reply : share;
      EXPECT_TRUE(actions->dividerLine()->isHidden());
      EXPECT_EQ(shown->frame().y(), 20);
      // A single button has one gap of 20 above and one below, and the hidden divider takes no
      // room. A button 30 high makes a pop-over of 70.
      EXPECT_NEAR(height, 40 + shown->intrinsicContentSize().height, 0.01);
    }
    // Without a presenter a tap goes nowhere.
    ui::Interaction::tap(entry.canReply ? reply : share);
    // Removed before the next round, because the same root controller presents the pop-over for
    // each case.
    actions->dismiss(false);
    settle();
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, FeedbackScreensTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad),
                         [](const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
                           // Gives the two runs readable endings in place of 0 and 1, so that one
                           // idiom can be picked with a test filter. The names must be unique and
                           // free of spaces and punctuation.
                           return std::string(info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone");
                         });

}  // namespace
