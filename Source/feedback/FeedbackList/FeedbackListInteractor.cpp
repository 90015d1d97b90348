/*
 * Loads reviews page by page into one list per filter, serves them as rows, and sends the
 * merchant's reply. A page request goes to the data manager, and its answer clears the list if a
 * reset is pending, appends the new items and reports through the completion. A reply is wrapped
 * as an action with a send, a check and a comparison, and KVUnsettledActions decides which of them
 * to run. Its result reaches the presenter straight from the callback or through tellReplyResult.
 * The page answers and the row getters share feedbacks_, so rows change when an answer arrives,
 * not when a reset is asked for.
 */
#include "Source/feedback/FeedbackList/FeedbackListInteractor.h"

#include "Source/backend/KVAPIClientFactory.h"
#include "Source/backend/KVOutcomeCheck.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/model/KVReview.h"
#include "Source/backend/model/KVReviewReply.h"
#include "Source/feedback/FeedbackList/FeedbackListError.h"
#include "Source/shell/KVLocalizationManager.h"

namespace {

// Copies the error to the heap, because the error builders take shared ownership while the
// callback gets it by reference; no error gives null.
std::shared_ptr<const foundation::DomainError> shared(const std::optional<foundation::DomainError>& error) {
  return error ? std::make_shared<const foundation::DomainError>(*error) : nullptr;
}

}  // namespace

// --- segments

const std::vector<FeedbackListSegmentDO>& FeedbackListInteractor::segmentDOs() {
  // Built on first use and then kept, so the titles stay in the language of that moment unless
  // setSegmentDOs replaces them.
  if (!segmentDOs_) {
    // The order must match the numbers of FeedbackListFilterType (0, 1, 2), because a filter's
    // number is also used as its segment index.
    segmentDOs_ = std::vector<FeedbackListSegmentDO>{
        {KVLocalizedString("dashboard_feedback_show_all"), kFeedbackContentKeyAll},
        {KVLocalizedString("dashboard_feedback_show_positive"), kFeedbackContentKeyPositive},
        {KVLocalizedString("dashboard_feedback_show_negative"), kFeedbackContentKeyNegative}};
  }
  return *segmentDOs_;
}

std::vector<FeedbackListSegmentDO> FeedbackListInteractor::requestSegments() { return segmentDOs(); }

long FeedbackListInteractor::numberOfSegments() { return static_cast<long>(segmentDOs().size()); }

std::optional<FeedbackListSegmentDO> FeedbackListInteractor::segmentAtIndex(long index) {
  const auto& segments = segmentDOs();
  // With the three default segments, 0 to 2 are valid; -1 or 3 gives no segment instead of reading
  // past the vector.
  if (index < 0 || index >= static_cast<long>(segments.size())) return std::nullopt;
  return segments[static_cast<std::size_t>(index)];
}

// --- lists

void FeedbackListInteractor::resetContent(const std::optional<std::string>& key) {
  // The old rows stay readable until the answer comes. The set holds a filter once, so two resets
  // before one answer clear the list once.
  filtersToReset_.insert(filterOf(key));
}

long FeedbackListInteractor::numberOfObjectsInSection(long, const std::optional<std::string>& key) {
  return static_cast<long>(feedbacks_[filterOf(key)].size());
}

std::any FeedbackListInteractor::objectAtIndex(long index, long, const std::optional<std::string>& key) {
  const auto& items = feedbacks_[filterOf(key)];
  if (index < 0 || index >= static_cast<long>(items.size())) return {};
  // The std::any holds exactly a shared_ptr to FeedbackListItemDO; a reader must cast to that same
  // type or it gets nothing.
  return items[static_cast<std::size_t>(index)];
}

std::any FeedbackListInteractor::getObjectWithId(const std::string& identifier, const std::optional<std::string>&,
                                                 std::optional<MTAbstractError>&) {
  // Looks in the data manager's reviews, not in the lists here, and makes a new item on each call.
  // Its formatted texts are therefore still empty, and the error argument is left untouched.
  auto manager = dataManager();
  if (!manager) return {};
  auto review = manager->getReviewWithId(identifier);
  if (!review) return {};
  return itemDOFromReview(*review);
}

std::shared_ptr<FeedbackListErrorRecovererProtocol> FeedbackListInteractor::errorRecoverer() const {
  auto presenter = this->presenter();
  if (!presenter) return nullptr;
  // Null without a presenter or when its recoverer is of another type; callers must check before
  // building an error with a retry.
  return std::dynamic_pointer_cast<FeedbackListErrorRecovererProtocol>(presenter->getErrorRecoverer());
}

void FeedbackListInteractor::requestPage(unsigned long page, const std::string& key, PageCompletion completion) {
  const FeedbackListFilterType filter = filterTypeForContentKey(key);
  auto manager = dataManager();
  if (!manager) return;
  // The callback holds the interactor strongly, so the lists it writes to still exist when the
  // answer arrives.
  auto self = shared_from_this();
  manager->getReviewsPage(
      static_cast<int>(page), kPageSize, static_cast<int>(filter),
      [self, page, filter, completion](const std::optional<KVReviewsAPIClient::Reviews>& reviews,
                                       const KVReviewsAPIClient::Error& error) {
        auto& items = self->feedbacks_[filter];
        // erase returns 1 only for a marked filter, so the clearing happens once and later pages
        // append. With 25 old rows and a reset pending, an answer of 25 leaves 25 rows, and a
        // following page of 10 makes 35.
        if (self->filtersToReset_.erase(filter) > 0) items.clear();
        if (reviews) {
          for (const auto& review : *reviews) {
            // Null entries are skipped, so a list can grow by less than the size of the answer.
            if (review) items.push_back(itemDOFromReview(*review));
          }
        }
        std::optional<MTAbstractError> handedOn;
        if (error) {
          if (auto recoverer = self->errorRecoverer()) {
            handedOn = FeedbackListError::listingErrorWithError(shared(error), recoverer);
          }
        }
        if (!completion) return;
        // Pages count from 1, and an empty later page is just the end of the list, so the
        // no-results error is kept for the first one.
        if (!handedOn && reviews && page == 1 && reviews->empty()) {
          completion(false, false, FeedbackListError::listingNoResultsError());
          return;
        }
        // The second flag is true for each non-empty page, even a short one: 10 reviews out of 25
        // still give true, and the empty page after them gives false.
        completion(reviews.has_value(), reviews && !reviews->empty(), handedOn);
      });
}

// --- reply

void FeedbackListInteractor::requestSendReplyWithFeedbackIdentifier(const std::string& identifier,
                                                                    const std::string& text, bool isPublic) {
  auto manager = dataManager();
  if (!manager) return;
  // The review as the answer brought it, and whether an answer brought neither review nor error.
  auto answered = std::make_shared<std::shared_ptr<KVReview>>();
  // Both values live on the heap because the send callback writes them and the separate result
  // callback reads them after this method may have returned.
  auto empty = std::make_shared<bool>(false);
  KVUnsettledActions::Action action;
  // The key names merchant, kind of action and review but not the text, so a press with a changed
  // text falls under the same key; asksAs tells the two apart.
  action.key = {KVAPIClientFactory::kv_currentmerchantId().value_or(""), KVActionKind::kReviewReply, identifier};
  const FeedbackListSentReply sentReply{text, isPublic};
  action.sent = sentReply;
  // The review holds this press's reply (its text and flag), or the reply an earlier press of the
  // merchant's own sent: a review takes one reply, so that one stays, told as theirs.
  action.check = [manager, identifier, text, isPublic](const std::any* earlier) -> KVOutcomeCheck::StateCheck {
    // Gives null when there was no earlier press or when the stored value is of another type, so
    // it must name the type stored in action.sent.
    const auto* sent = earlier ? std::any_cast<FeedbackListSentReply>(earlier) : nullptr;
    // Copied out of the std::any, because the returned check can run after the pointer is no
    // longer valid.
    const std::optional<FeedbackListSentReply> earlierReply =
        sent ? std::optional<FeedbackListSentReply>(*sent) : std::nullopt;
    return [manager, identifier, text, isPublic, earlierReply](const KVOutcomeCheck::StateCompletion& done) {
      manager->requestReplyStateWithIdentifier(identifier, text, isPublic, earlierReply, done);
    };
  };
  action.asksAs = [sentReply](const std::any& other) {
    const auto* sent = std::any_cast<FeedbackListSentReply>(&other);
    // Text and public flag must both match; the same words sent once publicly and once privately
    // are two different requests.
    return sent && *sent == sentReply;
  };
  action.send = [manager, identifier, text, isPublic, answered, empty](KVUnsettledActions::SendCompletion sent) {
    manager->replyReviewWithIdentifier(
        identifier, text, isPublic,
        [answered, empty, sent](const std::shared_ptr<KVReview>& review, const KVReviewsAPIClient::Error& error) {
          // The review is stored before sent is called, because the result callback may run at
          // once and reads it.
          if (review && !error) {
            *answered = review;
            return sent(std::nullopt);
          }
          if (error) return sent(*error);
          *empty = true;
          // An error is handed on so that the send is not taken for a success; the flag lets the
          // result callback recognise this case.
          sent(FeedbackListError::genericError(nullptr, nullptr, {}));
        });
  };
  // A second send's 409 is settled by the review's record too.
  action.refusalMayBeDone = KVOutcomeCheck::isConflict;
  // The action's callbacks hold the data manager strongly but the interactor weakly, so a check or
  // send does not depend on the screen; if the screen is gone, just the telling is dropped.
  std::weak_ptr<FeedbackListInteractor> weak = shared_from_this();
  KVUnsettledActions::shared().perform(
      std::move(action), [weak, identifier, text, isPublic, answered, empty](const KVActionResult& result) {
        auto interactor = weak.lock();
        auto presenter = interactor ? interactor->presenter() : nullptr;
        if (!presenter) return;
        // Tested first, so that an answer with neither review nor error ends here and does not
        // reach tellReplyResult.
        if (*empty) return presenter->didFailRequestSendReply(FeedbackListError::genericError(nullptr, nullptr, {}));
        // A done result without a stored review was settled by the check, and tellReplyResult then
        // takes the review from the data manager.
        if (result.done() && *answered) return presenter->didRequestSendReplyWithItemDO(itemDOFromReview(**answered));
        interactor->tellReplyResult(identifier, text, isPublic, result);
      });
}

void FeedbackListInteractor::tellReplyResult(const std::string& identifier, const std::string& text, bool isPublic,
                                             const KVActionResult& result) {
  auto presenter = this->presenter();
  if (!presenter) return;
  if (result.done()) {
    // The review as the check read it, its reply with it.
    auto manager = dataManager();
    auto review = manager ? manager->getReviewWithId(identifier) : nullptr;
    // The item may be null here; the presenter does not read it but loads the list again.
    return presenter->didRequestSendReplyWithItemDO(review ? itemDOFromReview(*review) : nullptr);
  }
  if (result.kind == KVActionResult::Kind::kOtherwise) {
    return presenter->didFailRequestSendReply(FeedbackListError::replyAnsweredMeanwhileErrorWithError(shared(result.error)));
  }
  auto recoverer = errorRecoverer();
  // A retry needs both an error to show and a recoverer to call; if either is missing, the generic
  // error is told.
  if (!result.error || !recoverer) {
    return presenter->didFailRequestSendReply(FeedbackListError::genericError(nullptr, nullptr, {}));
  }
  // kNotDone is the one kind passed as a known outcome, which gives the plain failure texts; for
  // the kinds left over, the error itself decides how the outcome is worded.
  presenter->didFailRequestSendReply(FeedbackListError::replyErrorWithError(
      shared(result.error), identifier, text, isPublic, recoverer, result.kind == KVActionResult::Kind::kNotDone));
}

// --- conversion

std::shared_ptr<FeedbackListItemDO> FeedbackListInteractor::itemDOFromReview(const KVReview& review) {
  // Without a reply, isReplied is false, the reply's date and text are empty and the public flag
  // is true, so no private-reply note is made.
  const auto reply = review.reply();
  // positive() is passed twice, as isPositive and, in the last place, as canShare: a review can be
  // shared exactly when it is positive.
  return std::make_shared<FeedbackListItemDO>(
      review.identifier().value_or(""), review.userName(), review.date(), review.isStarReviewValue(),
      review.starsValue(), review.positive(), review.optionTitle(), review.message().value_or(""),
      reply != nullptr, reply ? reply->date() : std::nullopt, reply ? reply->reply() : std::nullopt,
      reply ? reply->isPublicValue() : true, review.replyableValue(), review.positive());
}
