// Customers' reviews ("ugc") of the US and EMEA back ends: the recommendation summary, pages of
// reviews by sentiment (and, on the US back end, by deal) and the merchant's reply.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/DemoData.h"
#include "sandbox/Server.h"
#include "sandbox/routes/MerchantScope.h"
#include "sandbox/routes/Routes.h"

namespace sandbox {

namespace {

using foundation::Json;

// Newest first; a review without a readable date comes last.
std::vector<Json> reviewsOf(DemoData& data, const Json& merchant) {
  std::vector<Json> reviews = recordsOfMerchant(data, merchant, "reviews");
  sortNewestFirst(reviews, "createdAt");
  return reviews;
}

// A creation time that demoTime cannot read becomes null instead of failing the answer, and a
// reply without "publicReply" counts as public.
Json replyObject(const Json& reply) {
  const auto created = demoTime(reply.value("createdAt", Json()));
  return Json{{"createdAt", created ? Json(formatMilliseconds(*created)) : Json(nullptr)},
              {"text", textAt(reply, "text")},
              {"publicReply", flag(reply, "publicReply", true)}};
}

Json reviewObject(const Json& review) {
  const auto created = demoTime(review.value("createdAt", Json()));
  Json replies = Json::array();
  // A review without "merchantReplies" yields an empty array, so clients find the key in either
  // case.
  for (const auto& reply : review.value("merchantReplies", Json::array())) replies.push_back(replyObject(reply));
  Json object = {{"id", textAt(review, "id")},
                 {"createdAt", created ? Json(formatMilliseconds(*created)) : Json(nullptr)},
                 {"text", textAt(review, "text")},
                 {"sentimentType", textAt(review, "sentimentType")},
                 {"user", review.value("user", Json::object())},
                 {"optionTitle", textAt(review, "optionTitle")},
                 {"dealId", textAt(review, "dealId")},
                 {"merchantReplies", replies}};
  // "rating" is passed on as stored and left out when the review has none, unlike "createdAt",
  // which is sent as null.
  if (review.contains("rating")) object["rating"] = review["rating"];
  return object;
}

// Counts the merchant's reviews in one pass. merchantOfPath gets the reply because it answers a
// refused merchant itself, so the handler just returns.
void summary(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  long long positive = 0;
  long long negative = 0;
  long long total = 0;
  double ratingSum = 0;
  long long rated = 0;
  for (const auto& review : reviewsOf(call.data(), *merchant)) {
    // Counts each review whatever its sentiment, so positive and negative together may be less
    // than total: 3 positive, 1 negative and 2 neutral reviews give a total of 6.
    ++total;
    if (textAt(review, "sentimentType") == "positive") ++positive;
    if (textAt(review, "sentimentType") == "negative") ++negative;
    // A review without a numeric rating stays out of both the sum and the divisor, so it does not
    // pull the average down.
    if (review.contains("rating") && review["rating"].is_number()) {
      ratingSum += review["rating"].get<double>();
      ++rated;
    }
  }
  // Rounds the mean to one decimal: ratings 5, 4 and 4 give 4.333, times 10 is 43.33, rounded 43,
  // answered as 4.3. With no rated review the division is skipped and 0 is answered.
  const double rating = rated == 0 ? 0.0 : std::round(ratingSum / static_cast<double>(rated) * 10.0) / 10.0;
  reply.json(200, {{"recommendation",
                    {{"positive", positive}, {"negative", negative}, {"total", total}, {"rating", rating}}}});
}

void reviewsPage(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  long long page = 0;
  long long perPage = 0;
  if (!readPaging(call, reply, page, perPage)) return;
  const auto filter = call.query("filter_by");
  // A misspelt sentiment is refused here; otherwise it would match nothing and look like a
  // merchant without reviews.
  if (filter && *filter != "positive" && *filter != "negative" && *filter != "neutral") {
    reply.error(400, "invalid_request", "unknown filter_by");
    return;
  }
  const auto dealId = call.query("dealId");
  std::vector<Json> matching;
  for (const auto& review : reviewsOf(call.data(), *merchant)) {
    if (filter && textAt(review, "sentimentType") != *filter) continue;
    if (dealId && textAt(review, "dealId") != *dealId) continue;
    // Filtering comes before paging, so the page is cut from the matching reviews and the
    // pagination counts just those, in the newest-first order of reviewsOf.
    matching.push_back(reviewObject(review));
  }
  reply.json(200, {{"items", pageOf(matching, page, perPage)},
                   {"pagination", pagination(matching.size(), page, perPage)}});
}

// One reply per review: a second one is a conflict.
void replyToReview(Call& call, Reply& reply) {
  const auto merchant = merchantOfPath(call, reply);
  if (!merchant) return;
  const auto body = call.jsonBody();
  // The order of the tests matters: each key is known to be there before its type is read, and the
  // text is known to be a string before it is taken as one.
  if (!body || !body->is_object() || !body->contains("text") || !(*body)["text"].is_string() ||
      (*body)["text"].get<std::string>().empty() || !body->contains("publicReply") ||
      !(*body)["publicReply"].is_boolean()) {
    reply.error(400, "invalid_request", "text and publicReply are required");
    return;
  }
  const std::string merchantId = idText((*merchant)["id"]);
  const std::string reviewId = call.arg("review");
  // Starts as "not found", so leaving the update without a matching review needs no handling of
  // its own.
  int outcome = 404;
  Json stored;
  // The check for an earlier reply and the adding of the new one happen in the same update; the
  // answer is written afterwards from outcome and stored.
  call.data().updateKeepingVouchers([&](Json& all) {
    if (!all.contains("reviews") || !all["reviews"].is_array()) return;
    for (auto& review : all["reviews"]) {
      // The merchant is compared as well as the review id, so a review of another merchant is
      // answered as unknown.
      if (!review.is_object() || textAt(review, "id") != reviewId || textAt(review, "merchantId") != merchantId) continue;
      // A missing or malformed list is replaced by an empty one, so that empty() and push_back
      // below work on an array.
      if (!review.contains("merchantReplies") || !review["merchantReplies"].is_array()) {
        review["merchantReplies"] = Json::array();
      }
      if (!review["merchantReplies"].empty()) {
        outcome = 409;
        return;
      }
      stored = {{"createdAt", formatMilliseconds(nowSeconds())},
                {"text", (*body)["text"]},
                {"publicReply", (*body)["publicReply"]}};
      review["merchantReplies"].push_back(stored);
      outcome = 200;
      return;
    }
  });
  if (outcome == 404) {
    reply.error(404, "not_found", "unknown review");
  } else if (outcome == 409) {
    reply.error(409, "already_replied", "the review has a reply");
  } else {
    // The stored reply goes through the same conversion as in the review pages, so both show it in
    // the same form.
    reply.json(200, replyObject(stored));
  }
}

}  // namespace

// Each handler is registered under two paths, with and without the {cc} segment, and both lead to
// the same code.
void registerReviewRoutes(Server& server) {
  const auto authorised = Server::Access::Authorised;
  server.route("GET", "v2/merchants/{u}/ugc/summary", authorised, withDemoClock(summary));
  server.route("GET", "v2/{cc}/merchants/{u}/ugc/summary", authorised, withDemoClock(summary));
  server.route("GET", "v2/merchants/{u}/ugc/reviews", authorised, withDemoClock(reviewsPage));
  server.route("GET", "v2/{cc}/merchants/{u}/ugc/reviews", authorised, withDemoClock(reviewsPage));
  server.route("POST", "v2/merchants/{u}/ugc/answers/{review}/reply", authorised, withDemoClock(replyToReview));
  server.route("POST", "v2/{cc}/merchants/{u}/ugc/answers/{review}/reply", authorised, withDemoClock(replyToReview));
}

}  // namespace sandbox
