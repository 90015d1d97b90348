/*
 * Sets the contracts through which the un-pause screen, its presenter, the interactor and the
 * back-end requests work together without naming each other's classes. A tap goes from the screen
 * to UnpausePresenterProtocol; the presenter asks through UnpauseInteractorInputProtocol, gets its
 * answers as the did... calls and drives the screen through UnpauseViewProtocol.
 * UnpauseDataManagerProtocol hands its results to completions as KVDeal, while the screen and the
 * presenter deal in UnpauseDealDO.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/backend/KVOutcomeCheck.h"
#include "Source/growth/Unpause/UnpauseDealDO.h"
#include "Source/growth/Unpause/UnpauseError.h"
#include "Source/shell/module/MTErrorRecovererProtocol.h"

class KVDeal;
class KVMessage;

namespace ui {
class View;
}

class UnpauseViewProtocol {
 public:
  virtual ~UnpauseViewProtocol() = default;
  virtual void showLoading(bool loading) = 0;
  // The un-pause screen blocks its buttons and Escape on true, and false only takes the progress
  // display away. A failed un-pause therefore has to reach showError() as well, or the merchant
  // cannot try again.
  virtual void showLoadingUnpause(bool loading) = 0;
  virtual void showError(const MTAbstractError& error) = 0;
  // Ends the offer, unlike showError(): the screen covers its content, and the button of its alert
  // leaves.
  virtual void showRequestDetailError(const MTAbstractError& error) = 0;
  virtual void setupWithDO(const std::shared_ptr<UnpauseDealDO>& deal) = 0;
};

class UnpausePresenterProtocol {
 public:
  virtual ~UnpausePresenterProtocol() = default;
  virtual void eventViewReady() = 0;
  virtual void eventUnpauseWithDeal(const std::shared_ptr<UnpauseDealDO>& deal) = 0;
  virtual void eventNotNowWithDeal(const std::shared_ptr<UnpauseDealDO>& deal,
                                   const std::shared_ptr<ui::View>& senderView) = 0;
  virtual bool eventDismissView() = 0;
};

// The retry of a failed un-pause.
class UnpauseErrorRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  virtual void eventRequestUnpauseWithDealUUID(const std::string& dealUUID) = 0;
};

class UnpauseInteractorOutputProtocol {
 public:
  virtual ~UnpauseInteractorOutputProtocol() = default;
  // Brings no deal; that comes with the answer to the detail request.
  virtual void didRequestCheckUnpausableDeal() = 0;
  virtual void didFailRequestCheckUnpausableDealWithError(const UnpauseError& error) = 0;
  virtual void didRequestUnpausableDealDetailWithDeal(const std::shared_ptr<UnpauseDealDO>& deal) = 0;
  virtual void didFailRequestUnpausableDealDetailWithError(const UnpauseError& error) = 0;
  virtual void didRequestUnpauseWithDeal(const std::shared_ptr<UnpauseDealDO>& deal) = 0;
  virtual void didFailRequestUnpauseWithError(const UnpauseError& error) = 0;
};

class UnpauseInteractorInputProtocol {
 public:
  virtual ~UnpauseInteractorInputProtocol() = default;
  virtual void requestCheckUnpausableDeal() = 0;
  virtual void requestUnpausableDealDetail() = 0;
  virtual void requestUnpauseWithDealUUID(const std::string& dealUUID) = 0;
  // Has no answer in UnpauseInteractorOutputProtocol, so the presenter does not learn from there
  // whether the acknowledgement went through.
  virtual void requestMessageAcknowledgeWithMessageUUID(const std::string& messageUUID) = 0;
};

class UnpauseDataManagerProtocol {
 public:
  using Error = std::optional<UnpauseError>;
  using DealCompletion = std::function<void(const std::shared_ptr<KVDeal>& deal, const Error& error)>;
  using DetailCompletion = std::function<void(const std::shared_ptr<KVDeal>& deal,
                                              const std::optional<std::int64_t>& positiveReviews, const Error& error)>;
  // (accepted, error): accepted tells that the back end un-paused the deal.
  using UnpauseCompletion = std::function<void(bool accepted, const std::shared_ptr<KVDeal>& deal,
                                               const std::optional<foundation::DomainError>& error)>;
  using AckCompletion = std::function<void(const std::shared_ptr<KVMessage>& message, const Error& error)>;
  virtual ~UnpauseDataManagerProtocol() = default;
  virtual void requestCheckUnpausableDealOnCompletion(DealCompletion completion) = 0;
  virtual void requestUnpausableDealDetailOnCompletion(DetailCompletion completion) = 0;
  // Reports failure as foundation::DomainError, where the check, the detail and the
  // acknowledgement use UnpauseError, so their error handling cannot simply be shared.
  virtual void requestUnpauseWithDealUUID(const std::string& dealUUID, UnpauseCompletion completion) = 0;
  // The back end's record of the deal: selling again (done), still paused or closed (not done),
  // or the look-up could not tell.
  virtual void requestUnpauseStateWithDealUUID(const std::string& dealUUID,
                                               KVOutcomeCheck::StateCompletion completion) = 0;
  virtual void requestAckMessageWithMessageUUID(const std::string& messageUUID, AckCompletion completion) = 0;
};
