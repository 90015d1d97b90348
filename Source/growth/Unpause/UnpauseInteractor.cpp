#include "Source/growth/Unpause/UnpauseInteractor.h"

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
  auto manager = dataManager();
  if (!manager) return;
  std::weak_ptr<UnpauseInteractor> weakSelf = weak_from_this();
  manager->requestUnpauseWithDealUUID(dealUUID, [weakSelf, dealUUID](bool accepted, const std::shared_ptr<KVDeal>& deal,
                                                                     const std::optional<foundation::DomainError>& error) {
    auto self = weakSelf.lock();
    auto out = self ? self->output() : nullptr;
    if (!out) return;
    if (!accepted) {
      auto recoverer = std::dynamic_pointer_cast<UnpauseErrorRecovererProtocol>(out);
      if (error && recoverer) {
        out->didFailRequestUnpauseWithError(UnpauseError::unpauseFailedErrorWithError(
            std::make_shared<const foundation::DomainError>(*error), dealUUID, recoverer));
      } else {
        out->didFailRequestUnpauseWithError(UnpauseError::unpauseGenericErrorWithError());
      }
      return;
    }
    std::shared_ptr<UnpauseDealDO> result;
    if (deal) {
      result = UnpauseDealDO::fromDeal(*deal, std::nullopt);
    } else if (self->lastDetail_ && self->lastDetail_->dealUUID() == dealUUID) {
      result = self->lastDetail_;
    } else {
      result = std::make_shared<UnpauseDealDO>(dealUUID, "--", std::nullopt, std::nullopt, 0, 0, std::nullopt,
                                               std::nullopt, std::nullopt);
    }
    out->didRequestUnpauseWithDeal(result);
  });
}

void UnpauseInteractor::requestMessageAcknowledgeWithMessageUUID(const std::string& messageUUID) {
  if (auto manager = dataManager()) manager->requestAckMessageWithMessageUUID(messageUUID, {});
}
