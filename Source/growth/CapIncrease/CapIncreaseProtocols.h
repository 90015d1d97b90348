#pragma once

#include "Source/backend/KVOutcomeCheck.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Source/growth/CapIncrease/CapIncreaseDO.h"
#include "Source/shell/module/MTAbstractError.h"

class KVDeal;

// What one update of an option's cap sends: the cap asked and the cap it was computed from.
struct CapIncreaseSentCap {
  std::int64_t cap = 0;
  std::int64_t capBefore = 0;

  bool operator==(const CapIncreaseSentCap&) const = default;
};

// The calls between the parts of the cap increase module. Percentages travel from the screen as
// fractions (0.3) and from the presenter on as whole percentages (30).

class CapIncreaseViewProtocol {
 public:
  virtual ~CapIncreaseViewProtocol() = default;
  virtual void updateViewWithDO(const std::shared_ptr<CapIncreaseDO>& capDO) = 0;
  virtual void showError(const MTAbstractError& error) = 0;
  virtual void showResultWithDO(const std::shared_ptr<CapIncreaseDO>& capDO) = 0;
  virtual void showLoading(bool loading) = 0;
};

class CapIncreasePresenterProtocol {
 public:
  virtual ~CapIncreasePresenterProtocol() = default;
  virtual std::optional<std::string> dealUUID() const = 0;
  virtual void setDealUUID(const std::optional<std::string>& uuid) = 0;
  virtual void eventViewReady() = 0;
  virtual void eventUpdateWithPercent(float fraction) = 0;
  virtual void eventUpdateWithPercentDisablingOption(float fraction, const std::string& optionId) = 0;
  virtual void eventUpdateWithPercentEnablingOption(float fraction, const std::string& optionId) = 0;
  virtual void eventUpdateWithUnits(std::int64_t units) = 0;
  virtual void eventPerformUpdate() = 0;
};

class CapIncreaseInteractorOutputProtocol {
 public:
  virtual ~CapIncreaseInteractorOutputProtocol() = default;
  virtual void didUpdateWithDO(const std::shared_ptr<CapIncreaseDO>& capDO) = 0;
  virtual void didFailUpdate(const MTAbstractError& error) = 0;
  virtual void didFetchDeal(const std::shared_ptr<CapIncreaseDO>& capDO) = 0;
  virtual void didFailFetchDeal(const MTAbstractError& error) = 0;
};

class CapIncreaseInteractorInputProtocol {
 public:
  virtual ~CapIncreaseInteractorInputProtocol() = default;
  virtual std::shared_ptr<CapIncreaseDO> fetchDealWithUUID(const std::string& uuid) = 0;
  virtual std::shared_ptr<CapIncreaseDO> calculateUpdateWithPercent(std::int64_t percent) = 0;
  virtual std::shared_ptr<CapIncreaseDO> calculateUpdateWithPercent(std::int64_t percent,
                                                                    const std::optional<std::string>& addingOptionId,
                                                                    const std::optional<std::string>& removingOptionId) = 0;
  virtual std::shared_ptr<CapIncreaseDO> calculateUpdateWithUnits(std::int64_t units) = 0;
  virtual void updateCap() = 0;
};

class CapIncreaseDataManagerProtocol {
 public:
  using UpdateCompletion = std::function<void(bool success, const std::optional<foundation::DomainError>& error)>;
  virtual ~CapIncreaseDataManagerProtocol() = default;
  // The deal from the object store, without a request.
  virtual std::shared_ptr<KVDeal> fetchDealWithIdentifier(const std::string& identifier) = 0;
  // Sets the option's whole new cap; the completion runs once, on the main queue.
  virtual void updateCapForDeal(const std::string& dealId, const std::string& optionId, std::int64_t newCap,
                                UpdateCompletion completion) = 0;
  // The back end's record of the option: its cap is `newCap` (done), `capBefore` (not done),
  // the cap an earlier update of the merchant's own asked (`earlier`, whose outcome was not
  // known: otherwise, told as that update made), or another one (otherwise: changed elsewhere);
  // either error says which cap, as "cap" in its user info; or the deal could not be read. The
  // deal read is stored.
  virtual void requestCapStateForDeal(const std::string& dealId, const std::string& optionId, std::int64_t newCap,
                                      std::int64_t capBefore, const std::optional<CapIncreaseSentCap>& earlier,
                                      KVOutcomeCheck::StateCompletion completion) = 0;
};
