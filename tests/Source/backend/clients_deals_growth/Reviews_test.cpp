/*
 * Drives the reviews client handed out by KVAPI against the sandbox back end and checks both sides
 * of each exchange: the path, query and body that were sent, and the KVReview, KVReviewReply and
 * KVDashboardInfo objects made from the answer. A test logs in first, since the login decides
 * which platform's client and which merchant path are used; only the check of the static functions
 * at the end needs none. Where the sandbox's own demo data cannot show a case, the test scripts
 * one answer just before the call that is to receive it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVEMEAReviewsAPIClient.h"
#include "Source/backend/KVReviewsAPIClient.h"
#include "Source/backend/KVUSReviewsAPIClient.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVReview.h"
#include "Source/backend/model/KVReviewReply.h"
#include "Source/shell/KVError.h"
#include "tests/Source/backend/clients_deals_growth/ClientTestSupport.h"

namespace {

using foundation::Json;
using Reviews = KVReviewsAPIClient::Reviews;

// Holds for the US login only; the EMEA test builds its paths itself, because they carry the
// country after the version.
const std::string kUgcPath = std::string("v2/merchants/") + kUSMerchantUUID + "/ugc";

// Turns the client's callback calls into blocking ones. Each helper counts how often the
// completion ran, waits for it and returns a copy of the outcome, so the tests read like
// straight-line code.
class ReviewsClientTest : public ClientFamilyTest {
 protected:
  Outcome<Reviews> reviewsPage(int page, int pageSize, int filter) {
    // Shared with the answer: one that comes after the wait gave up writes it, not a finished call.
    auto outcome = std::make_shared<Outcome<Reviews>>();
    KVAPI::reviewsClient()->getReviewsPage(page, pageSize, filter, [outcome](const auto& reviews, const auto& error) {
      ++outcome->calls;
      // When no page came, the result keeps its default, an empty list. A failure and an empty
      // page therefore look alike in the result, and a test has to look at the error first.
      if (reviews) outcome->result = *reviews;
      outcome->error = error;
    });
    // A non-fatal check: if the wait gives up, the test is marked as failed but the helper still
    // returns the outcome as it stands.
    EXPECT_TRUE(waitFor([&] { return outcome->done(); }));
    return *outcome;
  }
  Outcome<std::shared_ptr<KVReview>> reply(const std::shared_ptr<KVReview>& review, const std::string& text,
                                           bool isPublic) {
    auto outcome = std::make_shared<Outcome<std::shared_ptr<KVReview>>>();
    KVAPI::reviewsClient()->replyReview(review, text, isPublic, [outcome](const auto& replied, const auto& error) {
      ++outcome->calls;
      // Unlike a page, the review is copied as it comes, so a refused reply shows as a null result
      // next to its error.
      outcome->result = replied;
      outcome->error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome->done(); }));
    return *outcome;
  }
  // Gives null when no review of the page carries the identifier.
  static std::shared_ptr<KVReview> find(const Reviews& reviews, const std::string& identifier) {
    for (const auto& review : reviews) {
      if (review->identifier() == identifier) return review;
    }
    return nullptr;
  }
};

TEST_F(ReviewsClientTest, PagesByFilter) {
  logInUS();
  // Filters 0 and 3 both send no filter_by and list all 8 reviews. Filters 1 and 2 list 4 and 3,
  // so one of the eight belongs to neither.
  const struct {
    int filter;
    std::optional<std::string> filterBy;
    std::size_t count;
  } cases[] = {
      {0, std::nullopt, 8},
      {1, "positive", 4},
      {2, "negative", 3},
      {3, std::nullopt, 8},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.filter);
    // Every pass asks the same path again. Without clearing, onlyRequest would meet the requests
    // of the earlier passes too.
    sandbox().clearRequests();
    const auto outcome = reviewsPage(1, 25, entry.filter);
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.result.size(), entry.count);
    const auto request = onlyRequest("GET", kUgcPath + "/reviews");
    EXPECT_EQ(request.queryValue("filter_by"), entry.filterBy);
    std::vector<std::string> keys = {"page", "per_page"};
    // The keys are compared as an ordered list, and filter_by stands before page and per_page in
    // it.
    if (entry.filterBy) keys.insert(keys.begin(), "filter_by");
    EXPECT_EQ(queryKeys(request), keys);
    for (const auto& review : outcome.result) {
      if (entry.filterBy) {
        EXPECT_EQ(review->sentimentType(), entry.filterBy);
      }
    }
  }
}

TEST_F(ReviewsClientTest, PageMapping) {
  logInUS();
  const auto outcome = reviewsPage(1, 25, 0);
  ASSERT_FALSE(outcome.error);
  // Fatal, because the lines below take the front of the list and look reviews up in it.
  ASSERT_EQ(outcome.result.size(), 8u);
  // Newest first, as the back end answers.
  EXPECT_EQ(outcome.result.front()->identifier(), "rv-10001-01");
  const auto open = find(outcome.result, "rv-10001-01");
  EXPECT_EQ(open->message(), "The almond croissants were still warm. Lovely staff!");
  EXPECT_EQ(open->userName(), "Jenna M.");
  EXPECT_EQ(open->optionTitle(), "Pastry box for two");
  EXPECT_TRUE(open->positive());
  EXPECT_TRUE(open->replyableValue());
  EXPECT_TRUE(open->isStarReviewValue());
  EXPECT_FLOAT_EQ(open->starsValue(), 5.0f);
  EXPECT_FALSE(open->reply());

  // A review that already has an answer can't be replied to again; its reply here is a private
  // one.
  const auto answered = find(outcome.result, "rv-10001-07");
  EXPECT_FALSE(answered->replyableValue());
  ASSERT_TRUE(answered->reply());
  EXPECT_EQ(answered->reply()->reply(), "We have sent you a voucher for a new cake by e-mail.");
  EXPECT_FALSE(answered->reply()->isPublicValue());

  // A review without a rating has no stars at all, which is different from a rating of zero.
  const auto unrated = find(outcome.result, "rv-10001-05");
  EXPECT_FALSE(unrated->isStarReviewValue());
  EXPECT_FALSE(unrated->stars());
  EXPECT_EQ(KVReviewReply::findAll().size(), 3u);

  // Reading the page again keeps one reply per review.
  reviewsPage(1, 25, 0);
  // Three of the eight reviews have a reply. If reading the page again added objects instead of
  // keeping one for each, the counts here would be 6 and 16.
  EXPECT_EQ(KVReviewReply::findAll().size(), 3u);
  EXPECT_EQ(KVReview::findAll().size(), 8u);
}

// Of the six items only r-1 and r-6 come through. r-2 has a date without milliseconds, r-3 has no
// date, r-4 no text and the fifth no identifier. One bad item costs only itself: the page still
// succeeds.
TEST_F(ReviewsClientTest, ItemsThatCannotBeShownAreSkipped) {
  logInUS();
  // The first reply lacks a date and is passed over, the second is the one taken, and the third is
  // left aside although it is complete. The second says nothing about publicReply, which shows
  // what the default is.
  const Json replies = Json::array({{{"text", "no date"}},
                                    {{"createdAt", "2025-11-02T10:00:00.000Z"}, {"text", "First complete"}},
                                    {{"createdAt", "2025-11-03T10:00:00.000Z"}, {"text", "Second"}, {"publicReply", false}}});
  answerOnce("GET", kUgcPath + "/reviews",
             {{"items", Json::array({
                            {{"id", "r-1"}, {"createdAt", "2025-11-01T10:00:00.123Z"}, {"text", "Fine"}, {"rating", 0}},
                            {{"id", "r-2"}, {"createdAt", "2025-11-01T10:00:00Z"}, {"text", "No milliseconds"}},
                            {{"id", "r-3"}, {"text", "No date"}},
                            {{"id", "r-4"}, {"createdAt", "2025-11-01T10:00:00.000Z"}},
                            {{"createdAt", "2025-11-01T10:00:00.000Z"}, {"text", "No identifier"}},
                            {{"id", "r-6"}, {"createdAt", "2025-11-01T10:00:00.000Z"}, {"text", "Replied"},
                             {"sentimentType", "negative"}, {"merchantReplies", replies}},
                        })}});
  const auto outcome = reviewsPage(1, 25, 0);
  ASSERT_FALSE(outcome.error);
  ASSERT_EQ(outcome.result.size(), 2u);
  // A rating of 0 still counts as a star review with 0.0 stars, so presence decides and not the
  // value. A missing sentimentType reads as "unknown".
  const auto& zeroStars = outcome.result[0];
  EXPECT_EQ(zeroStars->identifier(), "r-1");
  EXPECT_EQ(zeroStars->sentimentType(), "unknown");
  EXPECT_TRUE(zeroStars->isStarReviewValue());
  EXPECT_EQ(zeroStars->stars(), 0.0f);
  const auto& replied = outcome.result[1];
  EXPECT_FALSE(replied->replyableValue());
  ASSERT_TRUE(replied->reply());
  EXPECT_EQ(replied->reply()->reply(), "First complete");
  // Without a publicReply key the reply counts as public.
  EXPECT_TRUE(replied->reply()->isPublicValue());
  // Neither the undated reply nor the third one leaves an object in the store.
  EXPECT_EQ(KVReviewReply::findAll().size(), 1u);
}

TEST_F(ReviewsClientTest, AReplyIsStoredAndListed) {
  logInUS();
  auto review = find(reviewsPage(1, 25, 0).result, "rv-10001-02");
  ASSERT_TRUE(review);
  ASSERT_TRUE(review->replyableValue());

  // The blanks around the text are deliberate: they must reach both the request body and the
  // stored reply untrimmed.
  const auto outcome = reply(review, "  Thanks, we will start on time!  ", false);
  ASSERT_FALSE(outcome.error);
  // Compares pointers: the completion hands back the very review that was passed in, now with its
  // reply attached.
  EXPECT_EQ(outcome.result, review);
  const auto request = onlyRequest("POST", kUgcPath + "/answers/rv-10001-02/reply");
  EXPECT_TRUE(queryKeys(request).empty());
  EXPECT_EQ(jsonBody(request), (Json{{"text", "  Thanks, we will start on time!  "}, {"publicReply", false}}));
  ASSERT_TRUE(review->reply());
  EXPECT_EQ(review->reply()->reply(), "  Thanks, we will start on time!  ");
  EXPECT_FALSE(review->reply()->isPublicValue());

  // The next page lists it; a second reply is refused by the back end.
  const auto listed = find(reviewsPage(1, 25, 0).result, "rv-10001-02");
  EXPECT_FALSE(listed->replyableValue());
  EXPECT_EQ(listed->reply()->reply(), "  Thanks, we will start on time!  ");
  const auto again = reply(review, "Again", true);
  EXPECT_FALSE(again.result);
  EXPECT_TRUE(again.error);
}

// A body that lacks the date is a success that stores no reply, while an answer with no body at
// all is a failure with code 1000. The review is made locally, so both answers are scripted for
// its path.
TEST_F(ReviewsClientTest, AReplyAnswerWithoutDateStoresNothingButSucceeds) {
  logInUS();
  auto review = KVReview::createEntity();
  review->setIdentifier(std::string("r-x"));
  const std::string path = kUgcPath + "/answers/r-x/reply";
  answerOnce("POST", path, {{"text", "Thanks"}});
  auto outcome = reply(review, "Thanks", true);
  EXPECT_EQ(outcome.result, review);
  EXPECT_FALSE(outcome.error);
  EXPECT_FALSE(review->reply());

  answerOnceWithoutBody("POST", path);
  outcome = reply(review, "Thanks", true);
  EXPECT_EQ(outcome.code(), 1000);
}

TEST_F(ReviewsClientTest, SummaryFillsTheDashboard) {
  logInUS();
  // The client fills this object in place and hands it back, so all three calls below work on the
  // same one.
  auto info = KVDashboardInfo::createEntity();
  auto summarise = [&] {
    Outcome<std::shared_ptr<KVDashboardInfo>> outcome;
    KVAPI::reviewsClient()->getReviewsForDashboard(info, [&](const auto& filled, const auto& error) {
      ++outcome.calls;
      outcome.result = filled;
      outcome.error = error;
    });
    EXPECT_TRUE(waitFor([&] { return outcome.done(); }));
    return outcome;
  };
  auto outcome = summarise();
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result, info);
  EXPECT_TRUE(queryKeys(onlyRequest("GET", kUgcPath + "/summary")).empty());
  // The counts agree with the page filters: 4 positive and 3 negative out of 8.
  EXPECT_EQ(info->possitiveRecommend(), 4);
  EXPECT_EQ(info->negativeRecommend(), 3);
  EXPECT_EQ(info->totalRecommend(), 8);
  EXPECT_FLOAT_EQ(info->ratingRecommendValue(), 3.3f);

  // An empty object is a success too, and it clears the 4 and the 3.3 of the call before instead
  // of leaving old figures standing.
  answerOnce("GET", kUgcPath + "/summary", Json::object());
  outcome = summarise();
  EXPECT_FALSE(outcome.error);
  EXPECT_FALSE(info->possitiveRecommend());
  EXPECT_FALSE(info->ratingRecommend());

  answerOnceWithoutBody("GET", kUgcPath + "/summary");
  EXPECT_EQ(summarise().code(), 1000);
}

// The count is asked for on the list path, as page 1 with a page size of 1, narrowed by dealId.
// Filter 2 goes out as "negative", just as it does for a page.
TEST_F(ReviewsClientTest, CountOfOneDeal) {
  logInUS();
  Outcome<std::optional<std::int64_t>> outcome;
  KVAPI::reviewsClient()->getReviewsCountForDeal("a1f4c2d0-5b7e-4c11-9d3a-000000000101", 2,
                                                 [&](const auto& count, const auto& error) {
                                                   ++outcome.calls;
                                                   outcome.result = count;
                                                   outcome.error = error;
                                                 });
  ASSERT_TRUE(waitFor([&] { return outcome.done(); }));
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result, 1);
  const auto request = onlyRequest("GET", kUgcPath + "/reviews");
  EXPECT_EQ(queryKeys(request), (std::vector<std::string>{"dealId", "filter_by", "page", "per_page"}));
  EXPECT_EQ(request.queryValue("dealId"), "a1f4c2d0-5b7e-4c11-9d3a-000000000101");
  EXPECT_EQ(request.queryValue("filter_by"), "negative");
  EXPECT_EQ(request.queryValue("page"), "1");
  EXPECT_EQ(request.queryValue("per_page"), "1");
}

TEST_F(ReviewsClientTest, EmeaPathsAndTheMissingCount) {
  logInEMEA();
  const auto outcome = reviewsPage(1, 10, 1);
  ASSERT_FALSE(outcome.error);
  ASSERT_EQ(outcome.result.size(), 1u);
  onlyRequest("GET", std::string("v2/DE/merchants/") + kEMEAMerchantUUID + "/ugc/reviews");

  const auto replied = reply(outcome.result.front(), "Danke!", true);
  EXPECT_FALSE(replied.error);
  onlyRequest("POST", std::string("v2/DE/merchants/") + kEMEAMerchantUUID + "/ugc/answers/rv-20001-01/reply");

  auto client = KVAPI::reviewsClient();
  // The login alone decides the kind of client; nothing in the test picks it.
  ASSERT_TRUE(std::dynamic_pointer_cast<KVEMEAReviewsAPIClient>(client));
  const auto before = businessRequestCount();
  // Shared with the completion: sent by mistake, the request would answer after the test.
  auto calls = std::make_shared<int>(0);
  client->getReviewsCountForDeal("c3f6e4f2-7d90-4e33-9f5c-000000002101", 0, [calls](const auto& count, const auto& error) {
    // Counted before the checks, because a failed ASSERT leaves only this lambda and the call
    // would otherwise seem never to have been answered.
    ++*calls;
    EXPECT_FALSE(count);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KVError::kNotOfferedOnThisBackEnd);
  });
  // Checked without waiting: the refusal has to arrive before the call returns, and no request may
  // go out for it.
  EXPECT_EQ(*calls, 1);
  EXPECT_EQ(businessRequestCount(), before);
}

TEST_F(ReviewsClientTest, FilterTexts) {
  EXPECT_EQ(KVReviewsAPIClient::mt_UGCGReviewFilter(0), std::nullopt);
  EXPECT_EQ(KVReviewsAPIClient::mt_UGCGReviewFilter(1), "positive");
  EXPECT_EQ(KVReviewsAPIClient::mt_UGCGReviewFilter(2), "negative");
  EXPECT_EQ(KVReviewsAPIClient::mt_UGCGReviewFilter(3), std::nullopt);
  EXPECT_TRUE(std::dynamic_pointer_cast<KVUSReviewsAPIClient>(KVReviewsAPIClient::APIClientForPlatform(0)));
  // A platform number without a client gives null.
  EXPECT_FALSE(KVReviewsAPIClient::APIClientForPlatform(5));
}

}  // namespace
