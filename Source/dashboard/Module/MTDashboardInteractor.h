#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "Source/dashboard/Data/MTDashboardDataManagerInputProtocol.h"
#include "platform/foundation/NotificationCenter.h"

class MTDashboardBoxDO;
class MTDashboardBoxTileDO;
class MTDashboardInfoDO;
class MTDashboardTileError;

// What the dashboard's interactor tells its presenter (nothing of its own).
class MTDashboardInteractorOutputProtocol {
 public:
  virtual ~MTDashboardInteractorOutputProtocol() = default;
};

// The dashboard's and the tiles' interactor: the shared data manager in the presenters' terms,
// the paging of deal and payment tiles, and the process-wide cache of last good tile data.
class MTDashboardInteractor {
 public:
  using Error = std::shared_ptr<MTDashboardTileError>;
  using Completion = std::function<void(bool ok, const Error& error)>;
  using BoxesCompletion = std::function<void(std::nullptr_t, bool ok, const Error& error)>;
  using PageHandler = std::function<void(int page, bool ok, const Error& error)>;

  explicit MTDashboardInteractor(std::shared_ptr<MTDashboardDataManagerInputProtocol> dataManager);
  ~MTDashboardInteractor();
  MTDashboardInteractor(const MTDashboardInteractor&) = delete;
  MTDashboardInteractor& operator=(const MTDashboardInteractor&) = delete;

  std::shared_ptr<MTDashboardInteractorOutputProtocol> presenter() const { return presenter_.lock(); }
  void setPresenter(std::weak_ptr<MTDashboardInteractorOutputProtocol> presenter) { presenter_ = std::move(presenter); }
  const std::shared_ptr<MTDashboardDataManagerInputProtocol>& dataManager() const { return dataManager_; }

  void requestDashboardBoxes(bool force, BoxesCompletion completion);
  int numberOfBoxes() const;
  std::shared_ptr<MTDashboardBoxDO> boxAtIndex(int index) const;
  std::shared_ptr<MTDashboardBoxDO> boxForIdentifier(const std::string& identifier) const;
  int numberOfTilesInBox(const std::string& box) const;
  std::shared_ptr<MTDashboardBoxTileDO> tileInBox(const std::string& box, int index) const;
  void requestSummaryWithOnCompletion(Completion completion);
  void requestSurveyWithOnCompletion(Completion completion);
  void requestLastPaymentWithOnCompletion(Completion completion);
  void requestThisWeekSales(Completion completion);
  void requestThisMonthSales(Completion completion);
  void requestImpactReport(Completion completion);
  void requestRedemptionsPages(Completion completion, PageHandler pageHandler = {});
  void requestPaymentsPages(Completion completion, PageHandler pageHandler = {});
  void requestPendingBookings(std::function<void(bool ok)> completion);
  // The tile's data; while it loads, a placeholder copy of its last good data.
  std::shared_ptr<MTDashboardInfoDO> dashboardInfoForTile(const std::optional<std::string>& identifier) const;
  bool isUSAPI() const;

  int redemptionsPage() const { return redemptionsPage_; }
  int paymentsPage() const { return paymentsPage_; }

  // The process-wide last good data per tile (the merchant's: cleared with the rest of its data).
  static std::unordered_map<std::string, std::shared_ptr<MTDashboardInfoDO>>& lastGoodCache();

  static constexpr int kPageSize = 3;

 private:
  enum class Paged { Redemptions, Payments };
  void requestPages(Paged kind, Completion completion, PageHandler pageHandler);
  static Error wrap(const MTDashboardDataManagerInputProtocol::Error& error);
  MTDashboardDataManagerInputProtocol::Completion wrapped(Completion completion) const;

  std::weak_ptr<MTDashboardInteractorOutputProtocol> presenter_;
  std::shared_ptr<MTDashboardDataManagerInputProtocol> dataManager_;
  int redemptionsPage_ = 0;
  int paymentsPage_ = 0;
  // Answers of the paging loops are dropped once the interactor is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
