/*
 * Fetches the review summary, pages of reviews and review counts, posts merchant replies, and
 * turns the answers into stored reviews and replies. The path builders and the request steps are
 * shared by the platform clients; the public operations have default bodies here that only report
 * "not offered", for a back end that lacks them. Reviews and replies are first put in the store
 * one by one and then persisted together, before the completion runs. A missing figure is passed
 * on as none, not as zero.
 */
#include "Source/backend/KVReviewsAPIClient.h"

#include <utility>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVEMEAReviewsAPIClient.h"
#include "Source/backend/KVJSON.h"
#include "Source/backend/KVUSReviewsAPIClient.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVReview.h"
#include "Source/backend/model/KVReviewReply.h"

using foundation::Json;

namespace {

// Review and reply dates carry milliseconds.
std::optional<foundation::Date> reviewDate(const Json& object) {
  // Reviews and replies both carry their date under "createdAt", so one reader serves the two.
  return KVJSON::utcDateForKey(object, "createdAt", KVJSON::kDateFormatMilliseconds);
}

// Keeps a missing number apart from zero: none stays none, and a stored 0 gives 0.
std::optional<std::int64_t> integerOf(const std::optional<store::Value>& number) {
  if (!number) return std::nullopt;
  return number->integerValue();
}

// A reply object with both its date and its text, stored for the review in place of the one
// it had (a reply carries no identifier, so each answer makes a new object).
void storeReply(const Json& reply, const std::shared_ptr<KVReview>& review) {
  // A reply that does not say whether it is public counts as public.
  store::Dictionary values{
      {KVReviewReplyAttributes::date(), NullIfNil(reviewDate(reply))},
      {KVReviewReplyAttributes::reply(), NullIfNil(KVJSON::stringForKey(reply, "text"))},
      {KVReviewReplyAttributes::isPublic(), store::Value(KVJSON::boolForKey(reply, "publicReply", true))},
  };
  auto stored = KVReviewReply::persistManagedObjectWithDictionary(KVJSON::dictionaryRemovingEmptyEntries(values), false);
  // The old reply goes only once the new one is stored, so a failed store leaves the review as it
  // was. It is also looked up and deleted before the new one is linked, so the reply deleted here
  // cannot be the new one. Persisting is left to the callers, which both do it afterwards.
  if (!stored || !review) return;
  if (auto previous = review->reply()) previous->deleteEntity();
  stored->setReview(review);
}

// The text has to be a string, not merely present: a dated reply with "text": null is not
// complete. Both the page reader and the posting step ask this before they call storeReply.
bool isCompleteReply(const Json& reply) {
  return reviewDate(reply).has_value() && reply.is_object() && reply.contains("text") && reply["text"].is_string();
}

}  // namespace

std::shared_ptr<KVReviewsAPIClient> KVAPI::reviewsClient() { return clientForClass<KVReviewsAPIClient>(); }

std::shared_ptr<KVReviewsAPIClient> KVReviewsAPIClient::APIClientForPlatform(int platform) {
  if (platform == 0) return std::make_shared<KVUSReviewsAPIClient>();
  if (platform == 1) return std::make_shared<KVEMEAReviewsAPIClient>();
  return nullptr;
}

// Any value but the two named ones means no filter and gives none, which reviewsPath hands on as a
// false condition for "filter_by".
std::optional<std::string> KVReviewsAPIClient::mt_UGCGReviewFilter(int filter) {
  if (filter == kFilterPositive) return std::string(kSentimentPositive);
  if (filter == kFilterNegative) return std::string(kSentimentNegative);
  return std::nullopt;
}

// The common head of the paths below, ending in "ugc". Each of them appends its own parts to what
// this returns, so a component added here would show up in the summary, reviews and reply paths
// alike.
std::shared_ptr<KVPathMaker> KVReviewsAPIClient::ugcPath() const {
  auto maker = KVClientSupport::merchantPath(*this);
  maker->appendPathComponent(std::string("ugc"));
  return maker;
}

std::shared_ptr<KVPathMaker> KVReviewsAPIClient::summaryPath() const {
  auto maker = ugcPath();
  maker->appendPathComponent(std::string("summary"));
  return maker;
}

// For page 2 of 20 with the positive filter the query holds "filter_by" with the positive
// sentiment's text, "page" 2 and "per_page" 20. The page number goes out as given, with no shift
// between counting from 0 and from 1.
std::shared_ptr<KVPathMaker> KVReviewsAPIClient::reviewsPath(int page, int pageSize, int filter) const {
  const auto filterText = mt_UGCGReviewFilter(filter);
  auto maker = ugcPath();
  maker->appendPathComponent(std::string("reviews"));
  maker->addQueryParamConditional("filter_by", filterText ? Json(*filterText) : Json(), filterText.has_value());
  maker->addQueryParam("page", Json(page));
  maker->addQueryParam("per_page", Json(pageSize));
  return maker;
}

std::shared_ptr<KVPathMaker> KVReviewsAPIClient::replyPath(const std::shared_ptr<KVReview>& review) const {
  auto maker = ugcPath();
  maker->appendPathComponent(std::string("answers"));
  // A null review is treated like one without an identifier: none goes to the required component.
  // Leaving the part out instead would address "answers/reply", which names no review.
  maker->appendRequiredPathComponent(review ? review->identifier() : std::nullopt, "review identifier");
  maker->appendPathComponent(std::string("reply"));
  return maker;
}

// MARK: Operations the back end in use does not offer

void KVReviewsAPIClient::getReviewsForDashboard(const std::shared_ptr<KVDashboardInfo>&, DashboardCompletion completion) {
  // The completion runs before this call returns, here and in the three defaults below, so a
  // caller must be ready for it by then. KVRequestOutcomes::of has a case for this error and reads
  // it as not sent.
  if (completion) completion(nullptr, KVClientSupport::notOfferedError());
}

void KVReviewsAPIClient::getReviewsPage(int, int, int, ReviewsCompletion completion) {
  if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
}

void KVReviewsAPIClient::replyReview(const std::shared_ptr<KVReview>&, const std::string&, bool,
                                     ReviewCompletion completion) {
  if (completion) completion(nullptr, KVClientSupport::notOfferedError());
}

void KVReviewsAPIClient::getReviewsCountForDeal(const std::string&, int, CountCompletion completion) {
  if (completion) completion(std::nullopt, KVClientSupport::notOfferedError());
}

// MARK: Shared request steps

void KVReviewsAPIClient::mt_getUGCSummaryFromURLPath(const KVRequestPath& path,
                                                     const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                                     DashboardCompletion completion) {
  GET(path,
      KVClientSupport::onObjectAnswer(
          completion, [dashboardInfo](const Json& answer, const DashboardCompletion& completion) {
            const Json& recommendation = KVClientSupport::objectForKey(answer, "recommendation");
            // Every figure is set, also when the answer lacks it, so a number from an earlier
            // answer is cleared rather than left beside newer ones. Without a dashboard object the
            // answer is read but kept nowhere.
            if (dashboardInfo) {
              dashboardInfo->setPossitiveRecommend(integerOf(KVJSON::numberForKey(recommendation, "positive")));
              dashboardInfo->setNegativeRecommend(integerOf(KVJSON::numberForKey(recommendation, "negative")));
              dashboardInfo->setTotalRecommend(integerOf(KVJSON::numberForKey(recommendation, "total")));
              const auto rating = KVJSON::numberForKey(recommendation, "rating");
              dashboardInfo->setRatingRecommend(
                  rating ? std::optional<float>(static_cast<float>(rating->doubleValue())) : std::nullopt);
            }
            // The caller gets back the very object it passed in; if that was null, it receives
            // null with no error.
            completion(dashboardInfo, std::nullopt);
          }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}

// Reads one page in answer order. Each usable item is stored as a review, its reply is brought in
// line with the answer, and the whole page is persisted once at the end.
void KVReviewsAPIClient::mt_getUGCReviewsFromURLPath(const KVRequestPath& path, ReviewsCompletion completion) {
  GET(path,
      KVClientSupport::onObjectAnswer(completion, [](const Json& answer, const ReviewsCompletion& completion) {
        Reviews reviews;
        for (const auto& item : KVClientSupport::arrayForKey(answer, "items")) {
          const auto date = reviewDate(item);
          const auto text = item.is_object() && item.contains("text") && item["text"].is_string()
                                ? std::optional<std::string>(item["text"].get<std::string>())
                                : std::nullopt;
          // Without its date or text a review cannot be shown; without an identifier it could
          // not be told from the others.
          const auto identifier = KVClientSupport::nonEmptyString(item, "id");
          // Skipped items make the result shorter than the page: 20 items with one lacking its
          // text give 19 reviews. The size of the result therefore does not tell whether this was
          // the last page.
          if (!date || !text || !identifier) continue;
          // Any entry here, complete or not, makes the review not replyable. A single reply
          // without text thus gives a review that cannot be replied to and has no reply stored.
          const Json& replies = KVClientSupport::arrayForKey(item, "merchantReplies");
          const auto rating = KVJSON::numberForKey(item, "rating");
          // Having a rating number at all makes it a star review, so a rating of 0 still counts as
          // one. A missing sentiment falls back to the unknown one.
          store::Dictionary values{
              {KVReviewAttributes::identifier(), *identifier},
              {KVReviewAttributes::date(), *date},
              {KVReviewAttributes::message(), *text},
              {KVReviewAttributes::sentimentType(),
               KVJSON::stringForKey(item, "sentimentType", std::string(kSentimentUnknown)).value()},
              {KVReviewAttributes::replyable(), store::Value(replies.empty())},
              {KVReviewAttributes::userName(),
               NullIfNil(KVJSON::stringForKey(KVClientSupport::objectForKey(item, "user"), "maskedName"))},
              {KVReviewAttributes::optionTitle(), NullIfNil(KVJSON::stringForKey(item, "optionTitle"))},
              {KVReviewAttributes::isStarReview(), store::Value(rating.has_value())},
              {KVReviewAttributes::stars(), NullIfNil(rating)},
          };
          auto review = KVReview::persistManagedObjectWithDictionary(KVJSON::dictionaryRemovingEmptyEntries(values), false);
          // A review the store did not take is left out of the result, and its reply is not
          // touched.
          if (!review) continue;
          // Only the first complete reply is read; a review the answer shows without one has none.
          const Json* firstReply = nullptr;
          // With an undated reply followed by two complete ones, the first of those two is taken.
          // The pointer refers into the answer, so it must not be kept beyond this callback.
          for (const auto& reply : replies) {
            if (isCompleteReply(reply)) {
              firstReply = &reply;
              break;
            }
          }
          if (firstReply) {
            storeReply(*firstReply, review);
          } else if (auto previous = review->reply()) {
            previous->deleteEntity();
          }
          reviews.push_back(std::move(review));
        }
        // One call covers the page's reviews, their new replies and the deleted ones, and it comes
        // before the completion so that the caller starts from persisted objects.
        KVManagedObject::persistContext();
        // A page without usable items ends as an empty list without an error; none is what the
        // not-offered default gives.
        completion(std::move(reviews), std::nullopt);
      }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}

void KVReviewsAPIClient::mt_UGCPostReviewReply(const KVRequestPath& path, const std::shared_ptr<KVReview>& review,
                                               const std::string& replyText, bool isPublic,
                                               ReviewCompletion completion) {
  POST(path, JSONparameters{Json{{"text", replyText}, {"publicReply", isPublic}}},
       KVClientSupport::onObjectAnswer(completion, [review](const Json& answer, const ReviewCompletion& completion) {
         // The reply went through; an answer without its date or text only leaves it unstored.
         if (review && isCompleteReply(answer)) {
           // The answer is itself the reply object, in the same form as an entry of
           // "merchantReplies", so it is stored by the same step and replaces a reply the review
           // already had.
           storeReply(answer, review);
           KVManagedObject::persistContext();
         }
         // Success is reported with the review that was passed in, whether or not the reply could
         // be stored.
         completion(review, std::nullopt);
       }),
       KVClientSupport::onFailure(shared_from_this(), completion));
}

void KVReviewsAPIClient::getReviewsCountFromURLPath(const KVRequestPath& path, CountCompletion completion) {
  GET(path,
      KVClientSupport::onObjectAnswer(completion, [](const Json& answer, const CountCompletion& completion) {
        // The count is the total the back end states, not the number of items in this answer:
        // "pagination" with "total" 57 gives 57. Without that number the completion gets none and
        // no error, so callers must not take a missing error as proof of a count.
        completion(integerOf(KVJSON::numberForKey(KVClientSupport::objectForKey(answer, "pagination"), "total")),
                   std::nullopt);
      }),
      KVClientSupport::onFailure(shared_from_this(), completion));
}
