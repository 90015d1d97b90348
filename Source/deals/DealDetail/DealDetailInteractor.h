/*
 * Declares the step between the presenter and the data manager: a display object returned at once,
 * or a request answered through the output protocol. The mapping helpers are public, and those
 * that need neither the feature manager nor the deal helpers are static, so they can be called
 * without an interactor.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/deals/Common/DealHelpers.h"
#include "Source/deals/DealDetail/DealDetailDO.h"
#include "Source/deals/DealDetail/DealDetailDataManager.h"
#include "Source/deals/DealDetail/DealDetailProtocols.h"
#include "Source/shell/module/MTInteractor.h"

class FeatureManager;
class KVDeal;
class KVOption;

// Builds the deal detail's display objects from the stored deal and from the back end's answer.
class DealDetailInteractor : public MTInteractor<DealDetailInteractorOutputProtocol, DealDetailDataManagerProtocol>,
                             public std::enable_shared_from_this<DealDetailInteractor>,
                             public DealDetailInteractorInputProtocol {
 public:
  using DataManager = DealDetailDataManager;

  DealDetailInteractor();

  // Returns a deal without its options; requestDeal is the way to get them.
  std::shared_ptr<DealDetailDO> fetchDeal(const std::string& dealUUID) override;
  void requestDeal(const std::string& dealUUID) override;

  FeatureManager& featureManager() const { return *featureManager_; }
  // Only the address is kept, so the manager passed in must outlive its use here.
  void setFeatureManager(FeatureManager& manager) { featureManager_ = &manager; }
  const DealHelpers& dealHelpers() const { return dealHelpers_; }

  std::shared_ptr<DealDetailDO> dealDetailDOFromDeal(const KVDeal& deal, bool withOptions) const;
  static std::shared_ptr<DealDetailOptionDO> optionDOFromOption(const KVOption& option);
  static OptionExpirationType expirationTypeFromString(const std::optional<std::string>& text);
  // Ascending by title: plain ASCII titles in byte order, others by root-locale collation.
  static bool titleOrder(const std::string& a, const std::string& b);

 private:
  // Never null: it starts at the shared manager and is replaced only from a reference.
  FeatureManager* featureManager_;
  DealHelpers dealHelpers_;
};
