#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Source/dashboard/Data/MTDashboardDataManagerInputProtocol.h"
#include "Source/dashboard/Data/MTDashboardTileClass.h"
#include "platform/foundation/Date.h"
#include "Source/shell/MTMerchantData.h"

class KVDashboardInfo;
class KVImpactReport;
class KVSaleSummary;
class MTDashboardTileError;

// The one source of the tablet dashboard's boxes, tiles and tile data, shared by the dashboard's
// interactor and every tile presenter's for the life of the process.
//
// The tile list object marks a generation: a request remembers the list current when it was sent
// and its answer counts only while that list is still current (the impact report and the pending
// bookings excepted: they count while the merchant is the same). A forced load, a load after a
// failure, a merchant change and a sign-out start a new generation; the last two also drop the
// boxes and every stored info, so that one merchant's figures never show for another.
class MTDashboardDataManager : public MTDashboardDataManagerInputProtocol,
                               public std::enable_shared_from_this<MTDashboardDataManager> {
 public:
  static constexpr const char* kPendingBookingsCountKey = "kPendingBookingsCount";
  using Tiles = std::vector<std::shared_ptr<MTDashboardBoxTileDO>>;

  static std::shared_ptr<MTDashboardDataManager> sharedDataManager();
  MTDashboardDataManager();
  ~MTDashboardDataManager() override;

  void getDashboardBoxes(bool force, Completion completion) override;
  int numberOfBoxes() const override;
  std::string identifierForBoxAtIndex(int index) const override;
  std::shared_ptr<MTDashboardBoxDO> boxAtIndex(int index) const override;
  std::shared_ptr<MTDashboardBoxDO> boxForIdentifier(const std::string& identifier) const override;
  int numberOfTilesInBox(const std::string& box) const override;
  std::shared_ptr<MTDashboardBoxTileDO> tileInBox(const std::string& box, int index) const override;
  int getLastRedemptionsPage() const override;
  void getSummaryWithOnCompletion(Completion completion) override;
  void getDealsPage(int page, int pageSize, PageCompletion completion) override;
  int getLastPaymentsPage() const override;
  void getLastPaymentWithOnCompletion(Completion completion) override;
  void getPaymentsPage(int page, int pageSize, PageCompletion completion) override;
  void getSurveyWithOnCompletion(Completion completion) override;
  void getThisWeekSalesWithOnCompletion(Completion completion) override;
  void getThisMonthSalesWithOnCompletion(Completion completion) override;
  void getImpactReportWithOnCompletion(Completion completion) override;
  void getPendingBookingsOnCompletion(Completion completion) override;
  std::shared_ptr<MTDashboardInfoDO> dashboardInfoForTile(const std::optional<std::string>& identifier) const override;
  bool isUSAPI() const override;

  // Drops the boxes, the tiles (a new generation) and every stored info.
  void dropMerchantData();
  // The current generation's recorded failures.
  std::size_t numberOfErrors() const { return errors_ ? errors_->size() : 0; }
  const std::vector<std::shared_ptr<MTDashboardBoxDO>>& boxes() const { return boxes_; }

  // The sales info of (list, start, end): one slot per calendar day from the start's day to the
  // end's, counted from 0; a summary outside them is ignored, a later one for a day wins.
  static std::shared_ptr<MTDashboardInfoDO> dashboardInfoWithSalesSummary(
      const std::optional<std::vector<std::shared_ptr<KVSaleSummary>>>& list, foundation::Date from,
      foundation::Date to);
  // The current merchant's dashboard figures (made empty when the merchant has none yet); none
  // without a merchant.
  static std::shared_ptr<KVDashboardInfo> currentDashboardInfoEntity();
  // The info of the dashboard-info entity (loading when there is none).
  static std::shared_ptr<MTDashboardInfoDO> dashboardInfoWithEntity(const std::shared_ptr<KVDashboardInfo>& entity);

 private:
  using Generation = std::shared_ptr<Tiles>;
  void addTile(std::optional<std::string> identifier, std::optional<std::string> group, int page,
               const MTDashboardTileClass& viewClass, std::shared_ptr<MTDashboardInfoDO> info);
  std::shared_ptr<MTDashboardBoxTileDO> tileForViewClass(const MTDashboardTileClass& viewClass) const;
  void storeInfo(const std::string& identifier, std::shared_ptr<MTDashboardInfoDO> info);
  bool isFresh(const Generation& sent) const { return sent == tiles_; }
  void recordError(const Error& error);
  // The handler of a reply for the tiles current now: it records the reply's error, and only a
  // reply without one that comes while those tiles are still current reaches `use`, which stores
  // it and says whether it held figures; the completion hears that or the failure.
  template <class Reply, class Use>
  auto replyHandler(Completion completion, Use use);
  // The same for a page of a paged box: `use` adds the page's tiles; the completion hears the next
  // page to ask for (this one again when it came empty or failed).
  template <class Items, class Use>
  auto pageHandler(int page, PageCompletion completion, Use use);
  int lastPageInGroup(const std::string& group) const;
  void requestSales(int daysBack, bool month, Completion completion);
  void applyImpactReport(const std::shared_ptr<KVImpactReport>& report);
  void registerMerchantData();

  std::vector<std::shared_ptr<MTDashboardBoxDO>> boxes_;
  Generation tiles_ = std::make_shared<Tiles>();
  std::shared_ptr<std::vector<foundation::DomainError>> errors_ = std::make_shared<std::vector<foundation::DomainError>>();
  std::optional<std::unordered_map<std::string, std::shared_ptr<MTDashboardInfoDO>>> tileDashboardInfos_;
  mutable std::recursive_mutex lock_;
  MTMerchantData::Registration merchantData_;
};
