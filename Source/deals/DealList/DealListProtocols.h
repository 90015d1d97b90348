#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/MTErrorRecovererProtocol.h"
#include "Source/shell/module/MTListInteractorInputProtocol.h"
#include "Source/shell/module/MTListPresenterProtocol.h"
#include "Source/shell/module/MTListViewProtocol.h"
#include "platform/foundation/DomainError.h"
#include "platform/ui/IndexPath.h"

class KVDeal;
class DealListDelegate;

// The campaign picker's protocols.

// The retry of a failed page: asks the list for more data of its key, forced.
class DealListErrorRecovererProtocol : public virtual MTErrorRecovererProtocol {
 public:
  virtual void eventRequestDeals() = 0;
};

class DealListDataManagerProtocol {
 public:
  using DealsCompletion = std::function<void(const std::optional<std::vector<std::shared_ptr<KVDeal>>>& deals,
                                             const std::optional<foundation::DomainError>& error)>;
  virtual ~DealListDataManagerProtocol() = default;
  // The merchant's deals in the "Filter" context; completes once, on the main queue.
  virtual void getDealsPage(int page, int pageSize, DealsCompletion completion) = 0;
};

class DealListInteractorInputProtocol : public virtual MTListInteractorInputProtocol {
 public:
  // The row of the first loaded deal with this identifier (section 0), or nothing.
  virtual std::optional<ui::IndexPath> preselectedIndexPath(const std::optional<std::string>& dealUUID) = 0;
};

class DealListPresenterProtocol : public virtual MTListPresenterProtocol {
 public:
  virtual void eventViewReady() = 0;
  // Where the given campaign sits in the list now, or nothing when it is not loaded.
  virtual std::optional<ui::IndexPath> indexPathForDeal(const std::optional<std::string>& dealUUID) = 0;
  virtual const std::optional<std::string>& preselectedDealId() const = 0;
  virtual void eventViewDidReturnWithCampaign(const std::string& campaignUUID) = 0;
};

class DealListViewProtocol : public virtual MTListViewProtocol {};
