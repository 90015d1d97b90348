#pragma once

#include <memory>
#include <vector>

#include "Source/deals/DealList/DealListDataManager.h"
#include "Source/deals/DealList/DealListItemDO.h"
#include "Source/deals/DealList/DealListProtocols.h"
#include "Source/shell/module/MTInteractor.h"
#include "Source/shell/module/MTListInteractorOutputProtocol.h"

// The campaign picker's list: the merchant's deals, twenty a page, in arrival order.
class DealListInteractor : public MTInteractor<MTListInteractorOutputProtocol, DealListDataManagerProtocol>,
                           public std::enable_shared_from_this<DealListInteractor>,
                           public virtual DealListInteractorInputProtocol {
 public:
  using DataManager = DealListDataManager;
  static constexpr int kPageSize = 20;

  void requestPage(unsigned long page, const std::string& key, PageCompletion completion) override;
  // The list is replaced by the next page 1 that arrives without an error; until then it stays.
  void resetContent(const std::optional<std::string>& key) override;
  long numberOfSectionsForContent(const std::optional<std::string>& key) override;
  std::any sectionAtIndex(long section, const std::optional<std::string>& key) override;
  long numberOfObjectsInSection(long section, const std::optional<std::string>& key) override;
  // A std::shared_ptr<DealListItemDO>, or empty.
  std::any objectAtIndex(long index, long section, const std::optional<std::string>& key) override;
  std::optional<ui::IndexPath> preselectedIndexPath(const std::optional<std::string>& dealUUID) override;

  const std::vector<std::shared_ptr<DealListItemDO>>& deals() const { return deals_; }
  bool resetContentPending() const { return resetContent_; }

 private:
  std::vector<std::shared_ptr<DealListItemDO>> deals_;
  bool resetContent_ = false;
};
