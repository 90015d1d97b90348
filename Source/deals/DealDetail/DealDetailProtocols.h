#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/DomainError.h"

class KVDeal;
class DealDetailDO;
class MTAbstractError;

// The deal detail module's protocols.

class DealDetailDataManagerProtocol {
 public:
  using DealCompletion =
      std::function<void(const std::shared_ptr<KVDeal>& deal, const std::optional<foundation::DomainError>& error)>;
  virtual ~DealDetailDataManagerProtocol() = default;
  // The stored deal, or null; sends nothing.
  virtual std::shared_ptr<KVDeal> fetchDealWithId(const std::string& dealId) = 0;
  // The deal with its options from the back end (stored before the completion runs).
  virtual void getDealWithId(const std::string& dealId, DealCompletion completion) = 0;
};

class DealDetailInteractorOutputProtocol {
 public:
  virtual ~DealDetailInteractorOutputProtocol() = default;
  virtual void didReceiveDeal(const std::shared_ptr<DealDetailDO>& deal) = 0;
  virtual void didFailRequestDeal(const MTAbstractError& error) = 0;
};

class DealDetailInteractorInputProtocol {
 public:
  virtual ~DealDetailInteractorInputProtocol() = default;
  // The stored deal without its options, or null.
  virtual std::shared_ptr<DealDetailDO> fetchDeal(const std::string& dealUUID) = 0;
  // Answers later with didReceiveDeal or didFailRequestDeal, exactly once.
  virtual void requestDeal(const std::string& dealUUID) = 0;
};

class DealDetailPresenterProtocol {
 public:
  virtual ~DealDetailPresenterProtocol() = default;
  virtual void eventViewReady() = 0;
  virtual void eventShowVouchers() = 0;
  virtual void eventSalesCap() = 0;
  virtual void eventShowImpactReport() = 0;
};

class DealDetailViewProtocol {
 public:
  virtual ~DealDetailViewProtocol() = default;
  virtual void updateViewWithDO(const std::shared_ptr<DealDetailDO>& deal) = 0;
  virtual void showLoading(bool show) = 0;
  virtual void showError(const MTAbstractError& error) = 0;
};
