#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Source/backend/KVOutcomeCheck.h"
#include "Source/feedback/FeedbackList/FeedbackListDataManager.h"
#include "Source/feedback/FeedbackList/FeedbackListFilterType.h"
#include "Source/feedback/FeedbackList/FeedbackListProtocols.h"
#include "Source/shell/module/MTInteractor.h"

// The feedback list's interactor: one list of review items per filter, loaded 25 reviews a page,
// the three segments, and the merchant's reply.
//
// A reset is kept per filter and carried out by the next answer for that filter, whether it
// brings reviews or an error, so that two segments reset in a row each start again from their
// first page without losing or doubling a row.
//
// A reply whose answer could not tell is kept by KVUnsettledActions, not by this screen: the next
// press, here or on the screen opened again, looks the review up before anything is sent.
class FeedbackListInteractor
    : public MTInteractor<FeedbackListInteractorOutputProtocol, FeedbackListDataManagerProtocol>,
      public FeedbackListInteractorInputProtocol,
      public std::enable_shared_from_this<FeedbackListInteractor> {
 public:
  using DataManager = FeedbackListDataManager;
  static constexpr int kPageSize = 25;

  // MTListInteractorInputProtocol
  void resetContent(const std::optional<std::string>& key) override;
  long numberOfObjectsInSection(long section, const std::optional<std::string>& key) override;
  std::any objectAtIndex(long index, long section, const std::optional<std::string>& key) override;
  std::any getObjectWithId(const std::string& identifier, const std::optional<std::string>& key,
                           std::optional<MTAbstractError>& error) override;
  void requestPage(unsigned long page, const std::string& key, PageCompletion completion) override;

  // FeedbackListInteractorInputProtocol
  std::vector<FeedbackListSegmentDO> requestSegments() override;
  long numberOfSegments() override;
  std::optional<FeedbackListSegmentDO> segmentAtIndex(long index) override;
  void requestSendReplyWithFeedbackIdentifier(const std::string& identifier, const std::string& text,
                                              bool isPublic) override;

  const std::vector<FeedbackListSegmentDO>& segmentDOs();
  void setSegmentDOs(std::vector<FeedbackListSegmentDO> segments) { segmentDOs_ = std::move(segments); }
  // The filters whose list the next answer for them empties.
  const std::set<FeedbackListFilterType>& filtersToReset() const { return filtersToReset_; }
  const std::vector<std::shared_ptr<FeedbackListItemDO>>& feedbacks(FeedbackListFilterType filter) {
    return feedbacks_[filter];
  }

  static std::shared_ptr<FeedbackListItemDO> itemDOFromReview(const KVReview& review);

 private:
  void tellReplyResult(const std::string& identifier, const std::string& text, bool isPublic,
                       const KVActionResult& result);
  static FeedbackListFilterType filterOf(const std::optional<std::string>& key) {
    return filterTypeForContentKey(key.value_or(kFeedbackContentKeyAll));
  }
  std::shared_ptr<FeedbackListErrorRecovererProtocol> errorRecoverer() const;

  std::set<FeedbackListFilterType> filtersToReset_;
  std::map<FeedbackListFilterType, std::vector<std::shared_ptr<FeedbackListItemDO>>> feedbacks_{
      {FeedbackListFilterType::all, {}}, {FeedbackListFilterType::positive, {}}, {FeedbackListFilterType::negative, {}}};
  std::optional<std::vector<FeedbackListSegmentDO>> segmentDOs_;
};
