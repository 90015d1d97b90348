#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/growth/CapIncrease/CapIncreaseDataManager.h"
#include "Source/growth/CapIncrease/CapIncreaseProtocols.h"
#include "Source/shell/module/MTInteractor.h"

// The cap arithmetic of one deal and the sending of the new caps.
//
// A proposal is computed from the stored deal by percent (30 at first) or by a number of extra
// vouchers for the whole deal, over the options the merchant left switched on; each option gets
// its share rounded down and the remainder goes to the least sold-out option still pending.
// Percent and units below 0 count as 0; units never exceed the total cap.
//
// An update starts one request per option from the main thread (the client is asynchronous, so
// they run side by side) and reports once, on the main queue, after the last answer. An option
// counts as done when the back end accepted exactly the cap it would now be sent, or when it has
// nothing to add; so a retry sends only what failed or changed since. A cap whose outcome was not
// known is looked up first and sent only when the record still holds the cap before; a cap the
// record shows set elsewhere is never sent over.
class CapIncreaseInteractor : public MTInteractor<CapIncreaseInteractorOutputProtocol, CapIncreaseDataManagerProtocol>,
                              public CapIncreaseInteractorInputProtocol,
                              public std::enable_shared_from_this<CapIncreaseInteractor> {
 public:
  using DataManager = CapIncreaseDataManager;
  static constexpr std::int64_t kDefaultPercent = 30;

  std::shared_ptr<CapIncreaseDO> fetchDealWithUUID(const std::string& uuid) override;
  std::shared_ptr<CapIncreaseDO> calculateUpdateWithPercent(std::int64_t percent) override;
  std::shared_ptr<CapIncreaseDO> calculateUpdateWithPercent(std::int64_t percent,
                                                            const std::optional<std::string>& addingOptionId,
                                                            const std::optional<std::string>& removingOptionId) override;
  std::shared_ptr<CapIncreaseDO> calculateUpdateWithUnits(std::int64_t units) override;
  void updateCap() override;

  const std::shared_ptr<KVDeal>& cachedDeal() const { return cachedDeal_; }
  const std::shared_ptr<CapIncreaseDO>& cachedDO() const { return cachedDO_; }
  const std::vector<std::string>& optionsIncreaseExcluded() const { return optionsIncreaseExcluded_; }
  // The caps the back end accepted, by option.
  const std::map<std::string, std::int64_t>& acceptedCaps() const { return acceptedCaps_; }

 private:
  bool isExcluded(const std::string& optionId) const;
  std::shared_ptr<CapIncreaseDO> calculate(std::optional<std::int64_t> percent, std::optional<std::int64_t> units);

  std::shared_ptr<KVDeal> cachedDeal_;
  std::shared_ptr<CapIncreaseDO> cachedDO_;
  std::vector<std::string> optionsIncreaseExcluded_;
  std::map<std::string, std::int64_t> acceptedCaps_;
};
