/*
 * Chains the back-end calls of the un-pause flow and turns their outcome into a call of the given
 * completion. The check and the detail request share one search, which asks for the count of live
 * deals and then for the list of un-pausable ones; the detail request adds a review count to the
 * deal found. Un-pausing, the state check and the acknowledgement each make one back-end call.
 * Nothing is stored between calls, so each callback captures by value what it needs after the
 * method has returned.
 */
#include "Source/growth/Unpause/UnpauseDataManager.h"

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVClientSupport.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/KVMessageAPIClient.h"
#include "Source/backend/KVReviewsAPIClient.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVMessage.h"
#include "platform/foundation/RunLoop.h"

namespace {

constexpr int kPositiveReviewsFilter = 1;

// Copies the error to the heap so that an UnpauseError can share it as its cause; no error becomes
// a null pointer.
UnpauseError::Underlying wrap(const std::optional<foundation::DomainError>& error) {
  return error ? std::make_shared<const foundation::DomainError>(*error) : nullptr;
}

// Without a client (no configuration) the answer is still one, on the main queue.
void later(std::function<void()> work) { foundation::RunLoop::main().post(std::move(work)); }

}  // namespace

// Calls the completion without testing it, so it must not be empty. The two public callers meet
// this by passing a lambda of their own and testing the caller's completion inside it.
void UnpauseDataManager::searchUnpausableDeal(DealCompletion completion) {
  auto deals = KVAPI::dealClient();
  if (!deals) {
    // Posted and not called directly, so the caller gets its answer after this method has
    // returned, as it would from a real request.
    return later([completion] { completion(nullptr, UnpauseError::requestDealsErrorWithError(
                                                        wrap(KVClientSupport::notOfferedError()))); });
  }
  deals->getLiveDealsCountWithOnCompletion([completion](const std::optional<std::int64_t>& count,
                                                        const KVDealAPIClient::Error& error) {
    if (error) return completion(nullptr, UnpauseError::requestDealsErrorWithError(wrap(error)));
    // A missing count is an error and is not read as zero, since zero is what allows the search to
    // go on to an offer.
    if (!count) return completion(nullptr, UnpauseError::unpauseGenericErrorWithError());
    // The count must be exactly 0: with 0 the search goes on to the list, with 1 it ends here as
    // criteria not met, without a second request.
    if (*count != 0) return completion(nullptr, UnpauseError::unpausableCriteriaNotMetWithError());
    // The client is fetched again because the configuration can have changed while the count was
    // under way; the one from the first step could belong to the previous merchant.
    auto next = KVAPI::dealClient();
    if (!next) {
      return completion(nullptr,
                        UnpauseError::requestUnpausableErrorWithError(wrap(KVClientSupport::notOfferedError())));
    }
    next->getUnpausableDealsWithOnCompletion([completion](const std::optional<KVDealAPIClient::Deals>& list,
                                                          const KVDealAPIClient::Error& error) {
      if (error) return completion(nullptr, UnpauseError::requestUnpausableErrorWithError(wrap(error)));
      // Only the first entry is considered. An absent list, an empty one and a null first entry
      // all give the same answer as a merchant with live deals.
      if (!list || list->empty() || !list->front()) {
        return completion(nullptr, UnpauseError::unpausableCriteriaNotMetWithError());
      }
      completion(list->front(), std::nullopt);
    });
  });
}

void UnpauseDataManager::requestCheckUnpausableDealOnCompletion(DealCompletion completion) {
  searchUnpausableDeal([completion](const std::shared_ptr<KVDeal>& deal, const UnpauseDataManagerProtocol::Error& error) {
    if (completion) completion(deal, error);
  });
}

void UnpauseDataManager::requestUnpausableDealDetailOnCompletion(DetailCompletion completion) {
  searchUnpausableDeal([completion](const std::shared_ptr<KVDeal>& deal, const UnpauseDataManagerProtocol::Error& error) {
    if (!completion) return;
    // The search error is passed on as it is, and no reviews are requested without a deal.
    if (error || !deal) return completion(nullptr, std::nullopt, error);
    auto reviews = KVAPI::reviewsClient();
    // The review count is optional for the caller: without a client the deal is still delivered,
    // with no count and no error.
    if (!reviews) return completion(deal, std::nullopt, std::nullopt);
    // A failed count only leaves the figure out.
    reviews->getReviewsCountForDeal(deal->identifier().value_or(""), kPositiveReviewsFilter,
                                    [completion, deal](const std::optional<std::int64_t>& count,
                                                       const KVReviewsAPIClient::Error&) {
                                      completion(deal, count, std::nullopt);
                                    });
  });
}

void UnpauseDataManager::requestUnpauseWithDealUUID(const std::string& dealUUID, UnpauseCompletion completion) {
  auto deals = KVAPI::dealClient();
  if (!deals) {
    return later([completion] {
      if (completion) completion(false, nullptr, KVClientSupport::notOfferedError());
    });
  }
  deals->unpauseDeal(dealUUID, [completion, dealUUID](bool success, const KVDealAPIClient::Error& error) {
    if (!completion) return;
    // A refusal can arrive without an error, so callers must test the success flag and not rely on
    // the error being set.
    if (error || !success) return completion(false, nullptr, error);
    // The deal handed back is looked up by its identifier, as the answer itself carries only
    // success or an error; this is why the UUID is captured.
    completion(true, KVDeal::fetchWithIdentifier(dealUUID), std::nullopt);
  });
}

// Tells whether an un-pause took effect by loading the deal and looking at its status, so it
// changes nothing and can be repeated.
void UnpauseDataManager::requestUnpauseStateWithDealUUID(const std::string& dealUUID,
                                                         KVOutcomeCheck::StateCompletion completion) {
  auto deals = KVAPI::dealClient();
  if (!deals) {
    return later([completion] {
      if (completion) completion(KVActionState::kNotKnown, KVClientSupport::notOfferedError());
    });
  }
  deals->getDealDetails(dealUUID, [completion](const std::shared_ptr<KVDeal>& deal, const KVDealAPIClient::Error& error) {
    if (!completion) return;
    // When the deal can't be loaded the state is reported as not known, not as not done, because
    // the un-pause may still have gone through.
    if (error || !deal) return completion(KVActionState::kNotKnown, error);
    // Live is the one status that counts as done; a deal in any other status is reported as not
    // done.
    completion(deal->composedDealStatus() == DealStatus::Live ? KVActionState::kDone : KVActionState::kNotDone,
               std::nullopt);
  });
}

std::shared_ptr<KVMessage> UnpauseDataManager::getMessageWithIdentifier(const std::string& identifier) {
  return KVMessage::fetchWithIdentifier(identifier);
}

void UnpauseDataManager::requestAckMessageWithMessageUUID(const std::string& messageUUID, AckCompletion completion) {
  auto message = getMessageWithIdentifier(messageUUID);
  auto messages = KVAPI::messageClient();
  // The message is tested before the client, so an unknown identifier gives the invalid-parameters
  // error even when there is no client either.
  if (!message) {
    return later([completion] {
      if (completion) completion(nullptr, UnpauseError::invalidParamsErrorWithError());
    });
  }
  if (!messages) {
    return later([completion] {
      if (completion) completion(nullptr, UnpauseError::acknowledgeErrorWithError(wrap(KVClientSupport::notOfferedError())));
    });
  }
  // Capturing the message keeps it alive until the answer comes, and the same object is then
  // handed to the completion.
  messages->ackMessages(message, [completion, message](const std::optional<foundation::DomainError>& error) {
    if (!completion) return;
    if (error) return completion(nullptr, UnpauseError::acknowledgeErrorWithError(wrap(error)));
    completion(message, std::nullopt);
  });
}
