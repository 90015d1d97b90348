#include "Source/growth/Unpause/UnpauseInteractor.h"

#include "Source/backend/KVOutcomeCheck.h"
#include "Source/backend/model/KVDeal.h"

std::shared_ptr<UnpauseInteractorOutputProtocol> UnpauseInteractor::output() const { return presenter(); }

void UnpauseInteractor::requestCheckUnpausableDeal() {
  auto manager = dataManager();
  if (!manager) return;
  std::weak_ptr<UnpauseInteractor> weakSelf = weak_from_this();
  manager->requestCheckUnpausableDealOnCompletion([weakSelf](const std::shared_ptr<KVDeal>&,
                                                             const UnpauseDataManagerProtocol::Error& error) {
    auto self = weakSelf.lock();
    auto out = self ? self->output() : nullptr;
    if (!out) return;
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
        if (!deal) return out->didFailRequestUnpausableDealDetailWithError(UnpauseError::unpauseGenericErrorWithError());
        self->lastDetail_ = UnpauseDealDO::fromDeal(*deal, positiveReviews);
        out->didRequestUnpausableDealDetailWithDeal(self->lastDetail_);
      });
}

void UnpauseInteractor::requestUnpauseWithDealUUID(const std::string& dealUUID) {
  if (!dataManager()) return;
  // An un-pause whose outcome is not known yet is looked up before it goes again.
  if (auto open = unsettled_.find(dealUUID); open != unsettled_.end()) {
    std::weak_ptr<UnpauseInteractor> weakSelf = weak_from_this();
    return settleUnpause(dealUUID, open->second, [weakSelf, dealUUID](const KVActionResult& result) {
      auto self = weakSelf.lock();
      if (!self) return;
      if (result.kind == KVActionResult::Kind::kNotDone) return self->sendUnpause(dealUUID);
      self->tellUnpauseResult(dealUUID, result);
    });
  }
  sendUnpause(dealUUID);
}

void UnpauseInteractor::sendUnpause(const std::string& dealUUID) {
  unsettled_.erase(dealUUID);
  auto manager = dataManager();
  if (!manager) return;
  std::weak_ptr<UnpauseInteractor> weakSelf = weak_from_this();
  manager->requestUnpauseWithDealUUID(dealUUID, [weakSelf, dealUUID](bool accepted, const std::shared_ptr<KVDeal>& deal,
                                                                     const std::optional<foundation::DomainError>& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (accepted) return self->tellUnpaused(dealUUID, deal);
    if (!error) {
      if (auto out = self->output()) out->didFailRequestUnpauseWithError(UnpauseError::unpauseGenericErrorWithError());
      return;
    }
    // An answer that cannot tell, or a second send's 409, is settled by the deal's own record.
    self->settleUnpause(dealUUID, error, [weakSelf, dealUUID](const KVActionResult& result) {
      if (auto self = weakSelf.lock()) self->tellUnpauseResult(dealUUID, result);
    });
  });
}

void UnpauseInteractor::settleUnpause(const std::string& dealUUID, const std::optional<foundation::DomainError>& error,
                                      KVOutcomeCheck::Completion completion) {
  std::weak_ptr<UnpauseInteractor> weakSelf = weak_from_this();
  KVOutcomeCheck::settle(
      error, KVOutcomeCheck::isConflict,
      [weakSelf, dealUUID](const KVOutcomeCheck::StateCompletion& done) {
        auto self = weakSelf.lock();
        auto manager = self ? self->dataManager() : nullptr;
        if (!manager) return done(KVActionState::kNotKnown, std::nullopt);
        manager->requestUnpauseStateWithDealUUID(dealUUID, done);
      },
      [weakSelf, dealUUID, error, completion = std::move(completion)](const KVActionResult& result) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (result.kind == KVActionResult::Kind::kNotKnown && error) {
          self->unsettled_.insert_or_assign(dealUUID, *error);
        } else {
          self->unsettled_.erase(dealUUID);
        }
        if (completion) completion(result);
      });
}

void UnpauseInteractor::tellUnpauseResult(const std::string& dealUUID, const KVActionResult& result) {
  if (result.done()) return tellUnpaused(dealUUID, KVDeal::fetchWithIdentifier(dealUUID));
  auto out = output();
  if (!out) return;
  auto recoverer = std::dynamic_pointer_cast<UnpauseErrorRecovererProtocol>(out);
  if (!recoverer || !result.error) return out->didFailRequestUnpauseWithError(UnpauseError::unpauseGenericErrorWithError());
  auto cause = std::make_shared<const foundation::DomainError>(*result.error);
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
    result = UnpauseDealDO::fromDeal(*deal, std::nullopt);
  } else if (lastDetail_ && lastDetail_->dealUUID() == dealUUID) {
    result = lastDetail_;
  } else {
    result = std::make_shared<UnpauseDealDO>(dealUUID, "--", std::nullopt, std::nullopt, 0, 0, std::nullopt,
                                             std::nullopt, std::nullopt);
  }
  out->didRequestUnpauseWithDeal(result);
}

void UnpauseInteractor::requestMessageAcknowledgeWithMessageUUID(const std::string& messageUUID) {
  if (auto manager = dataManager()) manager->requestAckMessageWithMessageUUID(messageUUID, {});
}
