/*
 * Drives the feedback list's interactor and data manager against a scripted back end, and checks
 * which requests go out, which rows are stored and what the presenter's side is told. The main
 * fixture wires an interactor to its own data manager and to a recording output. Page loads answer
 * through a completion while replies answer through that output, so the tests wait for the two in
 * different ways. Rows are read back from the interactor by content key, since a completion
 * carries flags and an error but no items. The later tests go beside the interactor, to the data
 * manager's reply check, the error factories and the tracker.
 */
#include <gtest/gtest.h>

#include "Source/backend/KVUnsettledActions.h"
#include "Source/feedback/FeedbackList/FeedbackListDataManager.h"
#include "Source/feedback/FeedbackList/FeedbackListError.h"
#include "Source/feedback/FeedbackList/FeedbackListInteractor.h"
#include "Source/feedback/Tracking/FeedbackListTracker.h"
#include "Source/shell/KVLocalizationManager.h"
#include "platform/foundation/Json.h"
#include "tests/Source/feedback/FeedbackTestSupport.h"

namespace {

using feedback_testing::FeedbackSandboxTest;
using feedback_testing::itemOf;
using feedback_testing::TrackedEvent;

// The presenter as the interactor sees it: the recoverer of the module's errors, writing down
// what it hears.
class RecordingOutput : public FeedbackListInteractorOutputProtocol,
                        public FeedbackListErrorRecovererProtocol,
                        public std::enable_shared_from_this<RecordingOutput> {
 public:
  std::shared_ptr<MTErrorRecovererProtocol> getErrorRecoverer() override {
    // Null stands for a screen that offers no recovery. A failed page then completes without an
    // error, and a failed reply arrives as an error without a retry option.
    if (!recovers) return nullptr;
    // shared_from_this needs an object that a shared_ptr already owns, so a RecordingOutput has to
    // be made with std::make_shared; on a plain local this would throw std::bad_weak_ptr.
    return std::static_pointer_cast<FeedbackListErrorRecovererProtocol>(shared_from_this());
  }
  void didRequestSendReplyWithItemDO(const std::shared_ptr<FeedbackListItemDO>& item) override { replied.push_back(item); }
  // Stored as a copy, so a test can still read the error and call attemptRecovery on it after the
  // interactor's call has returned.
  void didFailRequestSendReply(const MTAbstractError& error) override { failures.push_back(error); }
  // The two event methods are where a retry lands. They write the call down and start no request,
  // so a retry shows up as one entry in calls and nothing on the network.
  void eventRequestFeedbacks() override { calls.push_back("eventRequestFeedbacks"); }
  void eventSendReplyWithFeedbackIdentifier(const std::string& identifier, const std::string& text,
                                            bool isPublic) override {
    // One flat string holds all three arguments, so a single comparison checks them together: a
    // private "Thank you" to rv-unknown reads "send rv-unknown|Thank you|private".
    calls.push_back("send " + identifier + "|" + text + "|" + (isPublic ? "public" : "private"));
  }

  bool recovers = true;
  std::vector<std::shared_ptr<FeedbackListItemDO>> replied;
  std::vector<MTAbstractError> failures;
  std::vector<std::string> calls;
};

// What one completion said. received with gotItems is a page with rows, received without gotItems
// is the end of the paging, and a page that is not received has failed, with or without an error
// to show.
struct Page {
  bool done = false;
  bool received = false;
  bool gotItems = false;
  std::optional<MTAbstractError> error;
};

class FeedbackListInteractorTest : public FeedbackSandboxTest {
 protected:
  void SetUp() override {
    FeedbackSandboxTest::SetUp();
    interactor_ = std::make_shared<FeedbackListInteractor>();
    interactor_->setDataManager(std::make_shared<FeedbackListDataManager>());
    // The fixture holds the output itself, so it lives as long as the test whatever kind of
    // reference the interactor keeps to its presenter.
    output_ = std::make_shared<RecordingOutput>();
    interactor_->setPresenter(output_);
  }

  // Turns the asynchronous page request into a plain call by running the loop until the completion
  // has come. The rows stay in the interactor; read them with count() and item() afterwards.
  Page load(unsigned long page, const std::string& key) {
    Page result;
    interactor_->requestPage(page, key, [&result](bool received, bool gotItems, const std::optional<MTAbstractError>& error) {
      // Checked before result is overwritten, because the assignment sets done and would hide a
      // second completion.
      EXPECT_FALSE(result.done) << "a page completes once";
      result = Page{true, received, gotItems, error};
    });
    EXPECT_TRUE(waitFor([&] { return result.done; }));
    // Runs what is still queued on the main loop before returning, so a second completion waiting
    // there meets the check above while result still exists.
    foundation::RunLoop::main().drain();
    return result;
  }
  long count(const std::string& key) { return interactor_->numberOfObjectsInSection(0, key); }
  // Walks the rows of the key and returns the stored object itself, not a copy, so a test can see
  // whether a stored item was changed. Null means that no row has the identifier.
  std::shared_ptr<FeedbackListItemDO> item(const std::string& key, const std::string& identifier) {
    for (long i = 0; i < count(key); ++i) {
      auto found = itemOf(interactor_->objectAtIndex(i, 0, key));
      if (found && found->identifier() == identifier) return found;
    }
    return nullptr;
  }
  // Scripts a successful answer with no items, which is different from a failed request. The
  // script serves one request, so call this again before each load that should come back empty.
  void scriptEmptyPage() {
    sandbox().script("GET", ugcPath() + "/reviews",
                     sandbox::Fault::withStatus(200, R"({"items": [], "pagination": {"count": 0}})"));
  }

  std::shared_ptr<FeedbackListInteractor> interactor_;
  std::shared_ptr<RecordingOutput> output_;
};

// Just "Positive" and "Negative" add a filter; "All", "all" and "Reviews" ask for everything. With
// 4 positive and 3 negative out of 8, at least one review appears in the unfiltered list alone, so
// the three counts cannot be mistaken for one another.
TEST_F(FeedbackListInteractorTest, ContentKeysChooseTheFilterOfThePageRequest) {
  struct Case {
    std::string key;
    std::optional<std::string> filterBy;
    long reviews;
  };
  const std::vector<Case> cases = {
      {"All", std::nullopt, 8}, {"all", std::nullopt, 8}, {"Reviews", std::nullopt, 8},
      {"Positive", "positive", 4}, {"Negative", "negative", 3}};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.key);
    // Three of the keys send the same unfiltered request. The reset makes the next answer replace
    // the stored rows instead of adding to them, so each count is that of a single page.
    interactor_->resetContent(entry.key);
    const auto page = load(1, entry.key);
    EXPECT_TRUE(page.received);
    EXPECT_TRUE(page.gotItems);
    EXPECT_FALSE(page.error);
    const auto request = pageRequests().back();
    // A nullopt here demands that the parameter is absent from the query, which is not the same as
    // being sent empty.
    EXPECT_EQ(request.queryValue("filter_by"), entry.filterBy);
    EXPECT_EQ(request.queryValue("page"), "1");
    EXPECT_EQ(request.queryValue("per_page"), "25");
    EXPECT_EQ(count(entry.key), entry.reviews);
  }
}

// A short page does not stop the paging: 8 rows against a page size of 25 still report items, so a
// caller goes on to page 2. That page is empty, reports no items and leaves the 8 rows in place.
TEST_F(FeedbackListInteractorTest, OnlyAnEmptyPageEndsThePaging) {
  const auto first = load(1, "All");
  EXPECT_TRUE(first.gotItems) << "8 reviews, fewer than a page, still count as items";
  const auto second = load(2, "All");
  EXPECT_TRUE(second.received);
  EXPECT_FALSE(second.gotItems);
  EXPECT_FALSE(second.error) << "an empty later page is no error";
  EXPECT_EQ(pageRequests().back().queryValue("page"), "2");
  EXPECT_EQ(count("All"), 8);
}

// The same empty body means two things depending on the page number. On page 1 it is an error with
// code 2 and no retry option; on page 3 it is the ordinary end of the paging, even though no row
// has been loaded before it.
TEST_F(FeedbackListInteractorTest, AnEmptyFirstPageIsTheNoResultsError) {
  scriptEmptyPage();
  const auto first = load(1, "Negative");
  EXPECT_FALSE(first.received);
  EXPECT_FALSE(first.gotItems);
  ASSERT_TRUE(first.error);
  EXPECT_EQ(first.error->code(), 2);
  EXPECT_EQ(first.error->domain(), FeedbackListError::defaultDomain());
  EXPECT_FALSE(first.error->localizedRecoveryOptions());

  scriptEmptyPage();
  const auto third = load(3, "Negative");
  EXPECT_TRUE(third.received);
  EXPECT_FALSE(third.gotItems);
  EXPECT_FALSE(third.error);
}

// Checks the mapping from the back end's reviews to list items for four kinds of review:
// unanswered, privately answered, without stars, and one whose sentiment is left open.
TEST_F(FeedbackListInteractorTest, ReviewsBecomeItemsWithTheirReplies) {
  load(1, "All");
  auto open = item("All", "rv-10001-01");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->userName(), "Jenna M.");
  EXPECT_TRUE(open->date());
  EXPECT_TRUE(open->isStarReview());
  EXPECT_EQ(open->stars(), 5.0f);
  EXPECT_TRUE(open->isPositive());
  EXPECT_EQ(open->optionTitle(), "Pastry box for two");
  EXPECT_EQ(open->message(), "The almond croissants were still warm. Lovely staff!");
  EXPECT_FALSE(open->isReplied());
  EXPECT_FALSE(open->replyDate());
  EXPECT_FALSE(open->replyText());
  EXPECT_TRUE(open->isReplyPublic()) << "no reply counts as public";
  EXPECT_TRUE(open->canReply());
  EXPECT_TRUE(open->canShare());
  // The interactor leaves the formatted texts empty. The presenter fills them in
  // formatDisplayObject, so a value here would mean that formatting had moved into the wrong
  // layer.
  EXPECT_FALSE(open->formattedDate());
  EXPECT_FALSE(open->formattedMessage());
  EXPECT_FALSE(open->formattedReplyDate());
  EXPECT_FALSE(open->formattedPrivateString());

  auto privateReply = item("All", "rv-10001-07");
  ASSERT_TRUE(privateReply);
  EXPECT_TRUE(privateReply->isReplied());
  EXPECT_FALSE(privateReply->isReplyPublic());
  EXPECT_EQ(privateReply->replyText(), "We have sent you a voucher for a new cake by e-mail.");
  EXPECT_TRUE(privateReply->replyDate());
  EXPECT_FALSE(privateReply->canReply()) << "one reply per review";
  EXPECT_FALSE(privateReply->canShare()) << "only positive reviews are shared";

  auto unrated = item("All", "rv-10001-05");
  ASSERT_TRUE(unrated);
  EXPECT_FALSE(unrated->isStarReview());
  EXPECT_EQ(unrated->stars(), 0.0f) << "a review without stars shows 0";
  EXPECT_FALSE(unrated->isPositive());

  auto neutral = item("All", "rv-10001-02");
  ASSERT_TRUE(neutral);
  // Ties sharing to the sentiment without fixing which sentiment this review has.
  EXPECT_EQ(neutral->canShare(), neutral->isPositive());
  // The index equal to the count is one past the last row; it yields an empty std::any instead of
  // reading beyond the list.
  EXPECT_FALSE(interactor_->objectAtIndex(count("All"), 0, "All").has_value());
}

// Two resets wait at once and the answers come in the other order. With one flag for all filters,
// Positive's answer would use up the reset and All's next page would be added to its old rows,
// giving 16 instead of 8.
TEST_F(FeedbackListInteractorTest, ResetsAreKeptPerFilterSoNoRowIsLostOrDoubled) {
  load(1, "All");
  load(1, "Positive");
  ASSERT_EQ(count("All"), 8);
  ASSERT_EQ(count("Positive"), 4);
  interactor_->resetContent("All");
  interactor_->resetContent("Positive");
  load(1, "Positive");
  EXPECT_EQ(count("Positive"), 4);
  EXPECT_EQ(count("All"), 8) << "the old rows stay readable until All's own answer";
  load(1, "All");
  EXPECT_EQ(count("All"), 8) << "not appended to the old rows";
  // Each filter's answer takes its own entry out, so nothing is left to empty a list a second
  // time.
  EXPECT_TRUE(interactor_->filtersToReset().empty());
}

// A pending reset is carried out on failure too: the 3 old rows go, and the list does not show
// outdated reviews beside an error. The error is the listing error, code 0, wrapping the one from
// the request.
TEST_F(FeedbackListInteractorTest, AFailedPageAfterAResetEmptiesTheListAndOffersARetry) {
  load(1, "Negative");
  ASSERT_EQ(count("Negative"), 3);
  interactor_->resetContent("Negative");
  sandbox().script("GET", ugcPath() + "/reviews", sandbox::Fault::withStatus(500));
  const auto page = load(1, "Negative");
  EXPECT_EQ(count("Negative"), 0);
  EXPECT_FALSE(page.received);
  EXPECT_FALSE(page.gotItems);
  ASSERT_TRUE(page.error);
  EXPECT_EQ(page.error->code(), 0);
  EXPECT_TRUE(page.error->underlyingError()) << "the request's error travels inside";
  EXPECT_EQ(page.error->suggestedTitle(), "Something went wrong");
  EXPECT_EQ(page.error->suggestedMessage(), "The request could not be completed. Please try again.");
  EXPECT_EQ(page.error->suggestedCancelButtonTitle(), "Dismiss");
  ASSERT_TRUE(page.error->localizedRecoveryOptions());
  EXPECT_EQ(*page.error->localizedRecoveryOptions(), std::vector<std::string>{"Retry"});
  // Index 0 is "Retry", the one option offered. Recovery does not repeat the request itself; it
  // calls eventRequestFeedbacks on the recoverer, which decides what to load.
  EXPECT_TRUE(page.error->attemptRecovery(0));
  EXPECT_EQ(output_->calls, std::vector<std::string>{"eventRequestFeedbacks"});
}

// With nobody to recover, the error is dropped but the completion still has to run. load() depends
// on that, as it waits for the callback and not for an error.
TEST_F(FeedbackListInteractorTest, AFailedPageWithoutARecovererLetsTheNextRequestThrough) {
  output_->recovers = false;
  sandbox().script("GET", ugcPath() + "/reviews", sandbox::Fault::withStatus(503));
  const auto page = load(1, "All");
  EXPECT_FALSE(page.received);
  EXPECT_FALSE(page.gotItems);
  EXPECT_FALSE(page.error);
}

// This interactor has neither a data manager nor a presenter. Both requests must return quietly,
// and the page completion is not called at all, so a caller cannot count on an answer in this
// state.
TEST_F(FeedbackListInteractorTest, WithoutADataManagerNothingIsAskedOrAnswered) {
  auto bare = std::make_shared<FeedbackListInteractor>();
  bool called = false;
  bare->requestPage(1, "All", [&](bool, bool, const std::optional<MTAbstractError>&) { called = true; });
  bare->requestSendReplyWithFeedbackIdentifier("rv-10001-01", "Thanks", true);
  // Gives anything queued the chance to run first; without it, a late completion or request would
  // go unnoticed by the checks below.
  settle();
  EXPECT_FALSE(called);
  EXPECT_TRUE(pageRequests().empty());
  // The dereferenced unique_ptr provides an lvalue for the error argument, and it lives until the
  // end of the full expression, so the call may write to it.
  EXPECT_FALSE(bare->getObjectWithId("rv-10001-01", "All", *std::make_unique<std::optional<MTAbstractError>>()).has_value());
}

// The order is part of the contract, because the presenter's initial segment is an index into it:
// 1 selects Positive and 2 Negative. Indexes on either side of 0 to 2 give no segment.
TEST_F(FeedbackListInteractorTest, TheThreeSegmentsInFilterOrder) {
  const auto segments = interactor_->requestSegments();
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0], FeedbackListSegmentDO("All", "All"));
  EXPECT_EQ(segments[1], FeedbackListSegmentDO("Positive", "Positive"));
  EXPECT_EQ(segments[2], FeedbackListSegmentDO("Negative", "Negative"));
  EXPECT_EQ(interactor_->numberOfSegments(), 3);
  EXPECT_FALSE(interactor_->segmentAtIndex(3));
  EXPECT_FALSE(interactor_->segmentAtIndex(-1));
  // One differing argument is enough to make two segments unequal, even when the other matches.
  EXPECT_FALSE(FeedbackListSegmentDO("All", "All").Equals(FeedbackListSegmentDO("Everything", "All")));
}

// The answer to a reply is delivered as a separate item. The loaded rows keep their old state
// until they are loaded again, so a list that should show the reply has to reload.
TEST_F(FeedbackListInteractorTest, ASentReplyComesBackAsANewItemAndChangesNoList) {
  load(1, "All");
  interactor_->requestSendReplyWithFeedbackIdentifier("rv-10001-02", "Thanks, we will start on time!", false);
  answer([&] { return !output_->replied.empty(); });
  ASSERT_EQ(output_->replied.size(), 1u);
  const auto& replied = output_->replied.front();
  EXPECT_EQ(replied->identifier(), "rv-10001-02");
  EXPECT_TRUE(replied->isReplied());
  EXPECT_EQ(replied->replyText(), "Thanks, we will start on time!");
  EXPECT_FALSE(replied->isReplyPublic());
  EXPECT_FALSE(item("All", "rv-10001-02")->isReplied()) << "the stored item is not changed";
  const auto requests = replyRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, ugcPath() + "/answers/rv-10001-02/reply");
  // Compared as parsed JSON, so neither the order of the keys nor the spacing of the body matters.
  EXPECT_EQ(foundation::parseJson(requests[0].body).value(),
            (foundation::Json{{"text", "Thanks, we will start on time!"}, {"publicReply", false}}));
}

// A reply still out while the reviews' module, opened again, sends a reply to the same review
// (while it is out the reply screen's loading mask takes no press, so this is the module beside
// it): nothing goes, and that module is told the first reply's answer once it comes. The same
// words: the reply made. Other words: the review then looked up, and the first reply found there
// is told as the merchant's own earlier reply, not as another device's.
struct ReplyMeanwhileCase {
  const char* name;
  // What the second module sends. The first reply's words are the same in both cases, so this
  // field alone decides whether the two replies match.
  const char* secondWords;
  // True when the second module is to be told a success, false when it is to be told a failure.
  bool replied;
};

const ReplyMeanwhileCase kReplyMeanwhileCases[] = {
    {"the same words", "Thanks, we will start on time!", true},
    {"other words", "Thank you, see you soon.", false},
};

// The two modules have separate interactors and data managers, so what the second learns of the
// first reply has to come from state outside both of them.
TEST_F(FeedbackListInteractorTest, ASecondReplyWhileTheFirstIsOutSendsNothingAndIsToldItsAnswer) {
  for (const auto& c : kReplyMeanwhileCases) {
    SCOPED_TRACE(c.name);
    // Both cases answer the same review and expect exactly one reply request. Without a clean
    // sandbox and forgotten actions, the second case would start with the first one's reply and
    // request already there.
    sandbox().reset();
    KVUnsettledActions::shared().forgetAll();
    output_->replied.clear();
    output_->failures.clear();
    load(1, "All");
    auto other = std::make_shared<FeedbackListInteractor>();
    other->setDataManager(std::make_shared<FeedbackListDataManager>());
    auto otherOutput = std::make_shared<RecordingOutput>();
    other->setPresenter(otherOutput);

    // The delay holds the first reply on its way long enough for the second to be asked for while
    // it is still unanswered.
    sandbox().script("POST", ugcPath() + "/answers/rv-10001-02/reply", sandbox::Fault::delay(0.3));
    interactor_->requestSendReplyWithFeedbackIdentifier("rv-10001-02", "Thanks, we will start on time!", false);
    // Lets the first reply get going before the second module asks; the order of the two is the
    // point of the case.
    foundation::RunLoop::main().drain();
    other->requestSendReplyWithFeedbackIdentifier("rv-10001-02", c.secondWords, false);
    foundation::RunLoop::main().drain();
    EXPECT_TRUE(otherOutput->replied.empty() && otherOutput->failures.empty()) << "nothing told before the answer";

    // Waits for either outcome, so that a wrong one fails at the checks below and not as a
    // timeout.
    answer([&] { return !otherOutput->replied.empty() || !otherOutput->failures.empty(); });
    // Anything still on its way has to finish before the requests are counted, or a second reply
    // sent late would be missed.
    finishRequestsInFlight();
    foundation::RunLoop::main().drain();
    EXPECT_EQ(replyRequests().size(), 1u) << "sent once";
    ASSERT_EQ(output_->replied.size(), 1u) << "the first told its success";
    if (c.replied) {
      ASSERT_EQ(otherOutput->replied.size(), 1u);
      EXPECT_TRUE(otherOutput->failures.empty());
      ASSERT_TRUE(otherOutput->replied.front());
      EXPECT_EQ(otherOutput->replied.front()->replyText(), "Thanks, we will start on time!");
    } else {
      EXPECT_TRUE(otherOutput->replied.empty()) << "not this reply's success";
      ASSERT_EQ(otherOutput->failures.size(), 1u);
      const auto& error = otherOutput->failures.front();
      EXPECT_EQ(error.suggestedTitle(), KVLocalizedString("feedback_reply_earlier_stored_title"));
      ASSERT_TRUE(error.suggestedMessage());
      // Looks for the stored words inside the message, which leaves the localized text around them
      // free to change.
      EXPECT_NE(error.suggestedMessage()->find("Thanks, we will start on time!"), std::string::npos);
    }
  }
}

// The failure is reported inside the call, so there is no wait before the check. Nothing is sent,
// and the retry hands the identifier, text and visibility back unchanged.
TEST_F(FeedbackListInteractorTest, AReplyToAnUnknownReviewFailsAtOnceWithARetry) {
  interactor_->requestSendReplyWithFeedbackIdentifier("rv-unknown", "Thank you", false);
  ASSERT_EQ(output_->failures.size(), 1u) << "answered before the call returns";
  EXPECT_TRUE(replyRequests().empty());
  const auto& error = output_->failures.front();
  EXPECT_EQ(error.code(), 1);
  ASSERT_TRUE(error.localizedRecoveryOptions());
  EXPECT_TRUE(error.attemptRecovery(0));
  EXPECT_EQ(output_->calls, std::vector<std::string>{"send rv-unknown|Thank you|private"});

  // Same failure without a recoverer: the code stays 1, but no option is offered that nobody could
  // carry out.
  output_->recovers = false;
  interactor_->requestSendReplyWithFeedbackIdentifier("rv-unknown", "Thank you", true);
  ASSERT_EQ(output_->failures.size(), 2u);
  EXPECT_EQ(output_->failures.back().code(), 1);
  EXPECT_FALSE(output_->failures.back().localizedRecoveryOptions()) << "the generic error has no retry";
}

// The back end refuses a reply (409) to a review that holds another reply: its record shows the
// review answered by someone else, so the merchant is told so with the reply it holds, never that
// their reply went through.
TEST_F(FeedbackListInteractorTest, AReplyRefusedForAReviewHoldingAnotherIsToldWithTheReplyItHolds) {
  load(1, "All");
  // The stored item for this review already says canReply() is false, yet the interactor does not
  // look at that. The request goes out, and the refusal comes from the back end.
  interactor_->requestSendReplyWithFeedbackIdentifier("rv-10001-07", "Again", true);
  answer([&] { return !output_->failures.empty() || !output_->replied.empty(); });
  EXPECT_TRUE(output_->replied.empty()) << "not the merchant's success";
  ASSERT_EQ(output_->failures.size(), 1u);
  const auto& error = output_->failures.front();
  EXPECT_EQ(error.code(), static_cast<long>(FeedbackListErrorCode::replyAnsweredMeanwhileError));
  EXPECT_EQ(error.suggestedTitle(), KVLocalizedString("feedback_reply_answered_meanwhile_title"));
  ASSERT_TRUE(error.suggestedMessage());
  EXPECT_NE(error.suggestedMessage()->find("We have sent you a voucher for a new cake by e-mail."), std::string::npos);
  EXPECT_FALSE(error.localizedRecoveryOptions()) << "nothing to retry";
  EXPECT_EQ(replyRequests().size(), 1u);
}

// The callback runs before replyReviewWithIdentifier returns, with a null review and error code 1.
// Callers therefore have to be ready for an answer in the middle of their own call.
TEST_F(FeedbackListInteractorTest, TheDataManagerAnswersAnUnknownReviewSynchronously) {
  FeedbackListDataManager manager;
  EXPECT_EQ(manager.getReviewWithId("rv-unknown"), nullptr);
  bool answered = false;
  manager.replyReviewWithIdentifier("rv-unknown", "Hello", true,
                                    [&](const std::shared_ptr<KVReview>& review, const KVReviewsAPIClient::Error& error) {
                                      answered = true;
                                      EXPECT_EQ(review, nullptr);
                                      // Inside the lambda this assertion leaves just the lambda,
                                      // which is enough to protect the access to the error below.
                                      ASSERT_TRUE(error);
                                      EXPECT_EQ(error->code(), 1);
                                    });
  EXPECT_TRUE(answered);
  EXPECT_TRUE(replyRequests().empty());
}

// Exercises the error factories directly, without sandbox or interactor: code 1 for a reply and
// code 2 for an empty listing.
TEST(FeedbackListErrorTest, TheReplyErrorRetriesTheSameReply) {
  auto output = std::make_shared<RecordingOutput>();
  const auto error = FeedbackListError::replyErrorWithError(nullptr, "rv-1", "Thanks!", false, output);
  EXPECT_EQ(error.code(), 1);
  EXPECT_TRUE(error.attemptRecovery(0));
  EXPECT_EQ(output->calls, std::vector<std::string>{"send rv-1|Thanks!|private"});
  // With no recoverer the factory still lists its option, and attemptRecovery reports false
  // because there is nobody to call. The interactor tests above show that it hands out no such
  // option in that situation.
  const auto orphan = FeedbackListError::listingErrorWithError(nullptr, nullptr);
  ASSERT_TRUE(orphan.localizedRecoveryOptions()) << "the option still shows";
  EXPECT_FALSE(orphan.attemptRecovery(0));
  const auto none = FeedbackListError::listingNoResultsError();
  EXPECT_EQ(none.code(), 2);
  EXPECT_FALSE(none.localizedRecoveryOptions());
  EXPECT_FALSE(none.underlyingError());
}

// A reply's check reads the review's pages within 30 s of the monotonic clock: a step of the
// wall clock while they are read neither ends the reading at once (forward) nor lets it go on
// past those 30 s (back).
TEST_F(FeedbackListInteractorTest, AWallClockStepMovesNoReplyCheckDeadline) {
  // Newer reviews ahead of the oldest one put it on the third page.
  sandbox().data().updateKeepingVouchers([](foundation::Json& all) {
    // 60 fillers and the 8 existing reviews make 68. At the list's 25 per page that is 25, 25 and
    // 18, so the oldest review lies on page 3 and all three pages must be read to reach it.
    for (int n = 0; n < 60; ++n) {
      all["reviews"].push_back({{"id", "rv-filler-" + std::to_string(n)}, {"merchantId", "10001"},
                                {"createdAt", "-1d"}, {"text", "Nice."}, {"sentimentType", "positive"},
                                {"user", {{"maskedName", "A. B."}}}, {"merchantReplies", foundation::Json::array()}});
    }
  });
  // The first two rows are the controls without a wall step. Stepping 120 s forward would put a
  // wall-clock deadline of 30 s in the past after one page, yet all 3 are read. Stepping 120 s
  // back would hide the 31 s that passed, yet the check stops after page 1.
  const struct {
    double wallStep;
    double beforeFirstAnswer;  // seconds of the clock while the first page is on its way
    bool known;
    std::size_t pages;
  } rows[] = {{0, 0, true, 3}, {0, 31, false, 1}, {120, 0, true, 3}, {-120, 31, false, 1}};
  auto& loop = foundation::RunLoop::main();
  auto manager = std::make_shared<FeedbackListDataManager>();
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "wall step " << row.wallStep << ", first answer after " << row.beforeFirstAnswer);
    // The request log grows from row to row, so each row counts from where it started.
    const std::size_t before = pageRequests().size();
    // Held long enough for the clock to be moved while it is on its way.
    sandbox().script("GET", ugcPath() + "/reviews", sandbox::Fault::delay(0.5));
    std::optional<KVActionState> state;
    manager->requestReplyStateWithIdentifier("rv-10001-08", "Thank you.", true, std::nullopt,
                                             [&](KVActionState found, const std::optional<foundation::DomainError>&) {
                                               EXPECT_FALSE(state) << "one answer";
                                               state = found;
                                             });
    // Stepped once the check has been asked for, so the jump falls within the check and not before
    // it.
    loop.stepWallClock(row.wallStep);
    // Time may move on only when the first page is really on its way; the 31 s then pass before
    // its answer and not before its request.
    ASSERT_TRUE(waitFor([&] { return pageRequests().size() > before; }));
    loop.advance(row.beforeFirstAnswer);
    ASSERT_TRUE(waitFor([&] { return state.has_value(); }));
    // A second answer still queued would run here, while state exists, and trip the "one answer"
    // check.
    loop.drain();
    // Any state other than kNotKnown counts as known; which one it is does not matter to the
    // deadline.
    EXPECT_EQ(*state != KVActionState::kNotKnown, row.known);
    EXPECT_EQ(pageRequests().size() - before, row.pages);
  }
}

// Compares the whole list at once, so the order and the absence of extra events are checked too.
// The page number, 24, travels as the event's last field.
TEST_F(FeedbackListInteractorTest, TheTrackerSendsItsFourEvents) {
  FeedbackListTracker tracker;
  tracker.trackShareClick();
  tracker.trackReplyClick();
  tracker.trackSendReply();
  tracker.trackFeedbackSeeMoreWithPage(24);
  EXPECT_EQ(ga_->eventsIn("FEEDBACK"), (std::vector<TrackedEvent>{{"FEEDBACK", "SHARE_CLICK", "OTHER", std::nullopt},
                                                             {"FEEDBACK", "REPLY_CLICK", std::nullopt, std::nullopt},
                                                             {"FEEDBACK", "REPLY_SEND", std::nullopt, std::nullopt},
                                                             {"FEEDBACK", "SEE_MORE", std::nullopt, 24}}));
  // The tracker was created while a hub was set, so it has to look the hub up on each call. Had it
  // kept the first one, a fifth event would be recorded.
  Tracking::setSharedInstance(nullptr);
  tracker.trackShareClick();
  EXPECT_EQ(ga_->eventsIn("FEEDBACK").size(), 4u) << "nothing without a hub";
}

}  // namespace
