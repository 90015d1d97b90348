/*
 * Lets dashboard code load figures and read them back without depending on the class that stores
 * them. The work is split in two: the void requests take a callback that reports only success or
 * an error, and the figures are then read through the const getters. A caller therefore requests
 * first, waits for the callback, and then reads. Boxes are found by index or by identifier, tiles
 * by their box's identifier plus an index.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/DomainError.h"

// Forward declarations are enough here because these types pass only through shared pointers; code
// that looks inside one must include its header.
class MTDashboardBoxDO;
class MTDashboardBoxTileDO;
class MTDashboardInfoDO;

// What the tablet dashboard's interactors ask of the shared data manager. A completion runs
// exactly once, on the main queue.
class MTDashboardDataManagerInputProtocol {
 public:
  using Error = std::optional<foundation::DomainError>;
  using Completion = std::function<void(bool ok, const Error& error)>;
  using PageCompletion = std::function<void(bool ok, int nextPage, const Error& error)>;

  virtual ~MTDashboardDataManagerInputProtocol() = default;

  virtual void getDashboardBoxes(bool force, Completion completion) = 0;
  virtual int numberOfBoxes() const = 0;
  virtual std::string identifierForBoxAtIndex(int index) const = 0;
  virtual std::shared_ptr<MTDashboardBoxDO> boxAtIndex(int index) const = 0;
  virtual std::shared_ptr<MTDashboardBoxDO> boxForIdentifier(const std::string& identifier) const = 0;
  virtual int numberOfTilesInBox(const std::string& box) const = 0;
  virtual std::shared_ptr<MTDashboardBoxTileDO> tileInBox(const std::string& box, int index) const = 0;
  virtual int getLastRedemptionsPage() const = 0;
  virtual void getSummaryWithOnCompletion(Completion completion) = 0;
  // The caller keeps the paging position: the callback's nextPage is what it passes as page in its
  // next call.
  virtual void getDealsPage(int page, int pageSize, PageCompletion completion) = 0;
  virtual int getLastPaymentsPage() const = 0;
  virtual void getLastPaymentWithOnCompletion(Completion completion) = 0;
  virtual void getPaymentsPage(int page, int pageSize, PageCompletion completion) = 0;
  virtual void getSurveyWithOnCompletion(Completion completion) = 0;
  virtual void getThisWeekSalesWithOnCompletion(Completion completion) = 0;
  virtual void getThisMonthSalesWithOnCompletion(Completion completion) = 0;
  virtual void getImpactReportWithOnCompletion(Completion completion) = 0;
  virtual void getPendingBookingsOnCompletion(Completion completion) = 0;
  virtual std::shared_ptr<MTDashboardInfoDO> dashboardInfoForTile(const std::optional<std::string>& identifier) const = 0;
  virtual bool isUSAPI() const = 0;
};
