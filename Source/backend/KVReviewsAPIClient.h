#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/KVAPIClient.h"
#include "platform/foundation/DomainError.h"

class KVDashboardInfo;
class KVReview;

// The reviews family ("ugc", user-generated content): the summary of recommendations and rating
// for the dashboard, pages of reviews by sentiment, the merchant's reply, and (US only) how many
// reviews one deal has. Reviews are stored as KVReview with their KVReviewReply.
//
// An operation that the back end in use does not offer sends nothing and completes at once (before
// the call returns) with KVError 19000. Every completion runs on the main queue.
class KVReviewsAPIClient : public KVAPIClient {
 public:
  using Error = std::optional<foundation::DomainError>;
  using Reviews = std::vector<std::shared_ptr<KVReview>>;
  using DashboardCompletion = std::function<void(const std::shared_ptr<KVDashboardInfo>& info, const Error& error)>;
  using ReviewsCompletion = std::function<void(const std::optional<Reviews>& reviews, const Error& error)>;
  using ReviewCompletion = std::function<void(const std::shared_ptr<KVReview>& review, const Error& error)>;
  using CountCompletion = std::function<void(const std::optional<std::int64_t>& count, const Error& error)>;

  // The filters of the list and the count.
  static constexpr int kFilterAll = 0;
  static constexpr int kFilterPositive = 1;
  static constexpr int kFilterNegative = 2;
  // The sentiment texts, in table order.
  static constexpr const char* kSentimentPositive = "positive";
  static constexpr const char* kSentimentNegative = "negative";
  static constexpr const char* kSentimentNeutral = "neutral";
  static constexpr const char* kSentimentUnknown = "unknown";

  // 0 a new US client, 1 a new EMEA client, anything else null.
  static std::shared_ptr<KVReviewsAPIClient> APIClientForPlatform(int platform);

  // Fills the four recommendation figures of the dashboard info (not saved).
  virtual void getReviewsForDashboard(const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                      DashboardCompletion completion);
  virtual void getReviewsPage(int page, int pageSize, int filter, ReviewsCompletion completion);
  // Posts the reply; the stored review gets the reply the answer holds.
  virtual void replyReview(const std::shared_ptr<KVReview>& review, const std::string& reply, bool isPublic,
                           ReviewCompletion completion);
  // US only: the number of reviews of one deal.
  virtual void getReviewsCountForDeal(const std::string& dealIdentifier, int filter, CountCompletion completion);

  // "positive" for 1, "negative" for 2, nothing otherwise.
  static std::optional<std::string> mt_UGCGReviewFilter(int filter);

 protected:
  KVReviewsAPIClient() = default;

  // "v2/merchants/<U>/ugc" on the US back end, "v2/<cc>/merchants/<U>/ugc" on EMEA.
  std::shared_ptr<KVPathMaker> ugcPath() const;
  // The paths of the operations, the same on both back ends: "<ugc>/summary"; "<ugc>/reviews"
  // with "filter_by" (for filters 1 and 2), "page" and "per_page"; "<ugc>/answers/<review
  // identifier>/reply".
  std::shared_ptr<KVPathMaker> summaryPath() const;
  std::shared_ptr<KVPathMaker> reviewsPath(int page, int pageSize, int filter) const;
  std::shared_ptr<KVPathMaker> replyPath(const std::shared_ptr<KVReview>& review) const;

  void mt_getUGCSummaryFromURLPath(const KVRequestPath& path, const std::shared_ptr<KVDashboardInfo>& dashboardInfo,
                                   DashboardCompletion completion);
  void mt_getUGCReviewsFromURLPath(const KVRequestPath& path, ReviewsCompletion completion);
  void mt_UGCPostReviewReply(const KVRequestPath& path, const std::shared_ptr<KVReview>& review,
                             const std::string& replyText, bool isPublic, ReviewCompletion completion);
  void getReviewsCountFromURLPath(const KVRequestPath& path, CountCompletion completion);
};
