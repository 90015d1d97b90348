/*
 * Carries the presenter's requests to the data manager and turns the answers into display objects
 * or module errors. An answer is passed on only while the interactor and its output still exist.
 * An un-pause takes a longer path: it is packed into an action with a send and a state check, run
 * by KVUnsettledActions, and its result goes through tellUnpauseResult(), which ends in a success
 * or an error. The last loaded detail is kept so that a success can still show the deal when no
 * stored one is found.
 */
#include "Source/growth/Unpause/UnpauseInteractor.h"

#include "Source/backend/KVAPIClientFactory.h"
#include "Source/backend/KVOutcomeCheck.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/backend/model/KVDeal.h"

std::shared_ptr<UnpauseInteractorOutputProtocol> UnpauseInteractor::output() const { return presenter(); }

void UnpauseInteractor::requestCheckUnpausableDeal() {
  auto manager = dataManager();
  if (!manager) return;
  // The callback holds a weak pointer, so a pending request does not keep the interactor alive.
  std::weak_ptr<UnpauseInteractor> weakSelf = weak_from_this();
  manager->requestCheckUnpausableDealOnCompletion([weakSelf](const std::shared_ptr<KVDeal>&,
                                                             const UnpauseDataManagerProtocol::Error& error) {
    auto self = weakSelf.lock();
    auto out = self ? self->output() : nullptr;
    if (!out) return;
    // The deal itself is not used here: the check answers yes or no, and the screen loads the
    // detail with its own request.
    if (error) {
      out->didFailRequestCheckUnpausableDealWithError(*error);
    } else {
      out->didRequestCheckUnpausableDeal();
    }
  });
}

void UnpauseInteractor::requestUnpausableDealDetail() {
  auto manager = dataManager();
  if (!manager) return;
  std::weak_ptr<UnpauseInteractor> weakSelf = weak_from_this();
  manager->requestUnpausableDealDetailOnCompletion(
      [weakSelf](const std::shared_ptr<KVDeal>& deal, const std::optional<std::int64_t>& positiveReviews,
                 const UnpauseDataManagerProtocol::Error& error) {
        auto self = weakSelf.lock();
        auto out = self ? self->output() : nullptr;
        if (!out) return;
        if (error) return out->didFailRequestUnpausableDealDetailWithError(*error);
        // An answer with neither deal nor error is reported as a failure, so that the screen's
        // loading state ends.
        if (!deal) return out->didFailRequestUnpausableDealDetailWithError(UnpauseError::unpauseGenericErrorWithError());
        // The presenter gets this same object and formats it in place, so lastDetail_ and the
        // screen share one set of texts.
        self->lastDetail_ = UnpauseDealDO::fromDeal(*deal, positiveReviews);
        out->didRequestUnpausableDealDetailWithDeal(self->lastDetail_);
      });
}

void UnpauseInteractor::requestUnpauseWithDealUUID(const std::string& dealUUID) {
  auto manager = dataManager();
  if (!manager) return;
  // Whether an answer brought neither acceptance nor error.
  auto empty = std::make_shared<bool>(false);
  KVUnsettledActions::Action action;
  // Merchant, kind of action and deal together identify the action, so a later press for the same
  // deal finds the unsettled one, while another deal has a key of its own.
  action.key = {KVAPIClientFactory::kv_currentmerchantId().value_or(""), KVActionKind::kUnpause, dealUUID};
  // The check and the send capture the manager and not the interactor, so they can still run after
  // the screen is closed.
  action.check = [manager, dealUUID](const std::any*) -> KVOutcomeCheck::StateCheck {
    return [manager, dealUUID](const KVOutcomeCheck::StateCompletion& done) {
      manager->requestUnpauseStateWithDealUUID(dealUUID, done);
    };
  };
  action.send = [manager, dealUUID, empty](KVUnsettledActions::SendCompletion sent) {
    manager->requestUnpauseWithDealUUID(dealUUID, [empty, sent](bool accepted, const std::shared_ptr<KVDeal>&,
                                                                const std::optional<foundation::DomainError>& error) {
      // Acceptance is tested first, so an accepted answer counts as a success even if no deal or
      // an error comes with it.
      if (accepted) return sent(std::nullopt);
      if (error) return sent(*error);
      *empty = true;
      // The flag is raised before this call, because the result callback below reads it and may
      // run as a consequence.
      sent(UnpauseError::unpauseGenericErrorWithError());
    });
  };
  // A second send's 409 for a deal that sells is this un-pause made: the deal's record says so.
  action.refusalMayBeDone = KVOutcomeCheck::isConflict;
  std::weak_ptr<UnpauseInteractor> weakSelf = weak_from_this();
  KVUnsettledActions::shared().perform(std::move(action), [weakSelf, dealUUID, empty](const KVActionResult& result) {
    auto self = weakSelf.lock();
    if (!self) return;
    // An answer without acceptance or error is told with the generic error, which has no retry,
    // whatever kind the result has.
    if (*empty) {
      if (auto out = self->output()) out->didFailRequestUnpauseWithError(UnpauseError::unpauseGenericErrorWithError());
      return;
    }
    self->tellUnpauseResult(dealUUID, result);
  });
}

void UnpauseInteractor::tellUnpauseResult(const std::string& dealUUID, const KVActionResult& result) {
  // Success is handled before the recoverer and the error are looked at, since neither is needed
  // for it.
  if (result.done()) return tellUnpaused(dealUUID, KVDeal::fetchWithIdentifier(dealUUID));
  auto out = output();
  if (!out) return;
  auto recoverer = std::dynamic_pointer_cast<UnpauseErrorRecovererProtocol>(out);
  // The retry needs both a recoverer, which is the output itself if it implements that protocol,
  // and a cause. If either is missing, the generic error is told instead.
  if (!recoverer || !result.error) return out->didFailRequestUnpauseWithError(UnpauseError::unpauseGenericErrorWithError());
  auto cause = std::make_shared<const foundation::DomainError>(*result.error);
  // Known not to have happened, so the texts say it failed. The other kinds fall through to texts
  // chosen from the cause, as the un-pause may have reached the back end.
  if (result.kind == KVActionResult::Kind::kNotDone) {
    return out->didFailRequestUnpauseWithError(UnpauseError::unpauseNotDoneErrorWithError(cause, dealUUID, recoverer));
  }
  out->didFailRequestUnpauseWithError(UnpauseError::unpauseFailedErrorWithError(cause, dealUUID, recoverer));
}

void UnpauseInteractor::tellUnpaused(const std::string& dealUUID, const std::shared_ptr<KVDeal>& deal) {
  auto out = output();
  if (!out) return;
  std::shared_ptr<UnpauseDealDO> result;
  if (deal) {
    // The number of positive reviews is not known here, so format() would show "-" for it.
    result = UnpauseDealDO::fromDeal(*deal, std::nullopt);
  } else if (lastDetail_ && lastDetail_->dealUUID() == dealUUID) {
    // The UUIDs are compared so that the figures of another deal are not shown for this one.
    result = lastDetail_;
  } else {
    // The last resort keeps the UUID and a "--" title with zero counts, so an accepted un-pause is
    // still told as a success.
    result = std::make_shared<UnpauseDealDO>(dealUUID, "--", std::nullopt, std::nullopt, 0, 0, std::nullopt,
                                             std::nullopt, std::nullopt);
  }
  out->didRequestUnpauseWithDeal(result);
}

void UnpauseInteractor::requestMessageAcknowledgeWithMessageUUID(const std::string& messageUUID) {
  // The empty completion means that the outcome of the acknowledgement is not reported to the
  // presenter.
  if (auto manager = dataManager()) manager->requestAckMessageWithMessageUUID(messageUUID, {});
}
