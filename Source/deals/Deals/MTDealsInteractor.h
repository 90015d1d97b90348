#pragma once

#include <memory>
#include <vector>

#include "Source/deals/Common/DealHelpers.h"
#include "Source/deals/Deals/MTDealsDataManager.h"
#include "Source/deals/Deals/MTDealsProtocols.h"
#include "Source/deals/Deals/MTDealsSectionDO.h"
#include "Source/deals/Tracking/DealListTracker.h"
#include "Source/shell/module/MTInteractor.h"
#include "Source/shell/module/MTListInteractorOutputProtocol.h"

class KVDeal;

// The campaigns list: the merchant's deals, ten a page, grouped by the year they started (newest
// first, deals without a start date last), with the voucher-search shortcut above the years on
// the US back end. The groups are the sticky groups (the shortcut's) followed by the years.
class MTDealsInteractor : public MTInteractor<MTListInteractorOutputProtocol, MTDealsDataManagerInputProtocol>,
                          public std::enable_shared_from_this<MTDealsInteractor>,
                          public virtual MTDealsInteractorInputProtocol {
 public:
  using DataManager = MTDealsDataManager;
  static constexpr int kPageSize = 10;

  void requestPage(unsigned long page, const std::string& key, PageCompletion completion) override;
  // The content is replaced by the next page that arrives without an error; until then it stays.
  void resetContent(const std::optional<std::string>& key) override;
  long numberOfSectionsForContent(const std::optional<std::string>& key) override;
  // A std::shared_ptr<MTDealsSectionDO>, or empty.
  std::any sectionAtIndex(long section, const std::optional<std::string>& key) override;
  long numberOfObjectsInSection(long section, const std::optional<std::string>& key) override;
  std::any objectAtIndex(long index, long section, const std::optional<std::string>& key) override;
  bool isUSAPI() const override;

  const std::vector<std::shared_ptr<MTDealsSectionDO>>& stickySections() const { return stickySections_; }
  const std::vector<std::shared_ptr<MTDealsSectionDO>>& sections() const { return sections_; }
  bool resetContentPending() const { return resetContent_; }
  const DealListTracker& tracker() const { return tracker_; }

  void mt_addDeals(const std::vector<std::shared_ptr<KVDeal>>& deals);
  void mt_addVouchersSection();

 private:
  std::shared_ptr<MTDealsSectionDO> groupAt(long index) const;

  std::vector<std::shared_ptr<MTDealsSectionDO>> stickySections_;
  std::vector<std::shared_ptr<MTDealsSectionDO>> sections_;
  bool resetContent_ = false;
  DealListTracker tracker_;
  DealHelpers dealHelper_;
};
