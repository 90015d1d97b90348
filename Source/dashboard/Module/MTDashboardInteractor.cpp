/*
 * Passes the presenter's requests to the shared data manager and turns the manager's errors into
 * dashboard errors. The box load also sets the page counters from which the paging of deals and
 * payments continues, so it has to come before the paging requests. Tile data is read through a
 * cache shared by all interactors, which fills the gap while a tile reloads.
 */
#include "Source/dashboard/Module/MTDashboardInteractor.h"

#include "Source/dashboard/Data/MTDashboardBoxDO.h"
#include "Source/dashboard/Data/MTDashboardBoxTileDO.h"
#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/dashboard/Data/MTDashboardTileClass.h"
#include "Source/dashboard/Data/MTDashboardTileError.h"
#include "Source/shell/MTMerchantData.h"

std::unordered_map<std::string, std::shared_ptr<MTDashboardInfoDO>>& MTDashboardInteractor::lastGoodCache() {
  // Declared before the registration, so that at exit the registration is destroyed first and the
  // cache it clears is still there.
  static std::unordered_map<std::string, std::shared_ptr<MTDashboardInfoDO>> cache;
  static const MTMerchantData::Registration registration =
      MTMerchantData::shared().add("dashboard last good data", [] { cache.clear(); });
  return cache;
}

MTDashboardInteractor::MTDashboardInteractor(std::shared_ptr<MTDashboardDataManagerInputProtocol> dataManager)
    : dataManager_(std::move(dataManager)) {
  lastGoodCache();  // registers its clearing
}

MTDashboardInteractor::~MTDashboardInteractor() {
  *alive_ = false;
}

MTDashboardInteractor::Error MTDashboardInteractor::wrap(const MTDashboardDataManagerInputProtocol::Error& error) {
  // A missing error stays null, so callers can go on testing the pointer to tell success from
  // failure.
  if (!error) return nullptr;
  return std::make_shared<MTDashboardTileError>(
      MTDashboardTileError::genericError(std::make_shared<foundation::DomainError>(*error), nullptr, {}));
}

// The returned closure holds only the completion and calls a static method, so it does not depend
// on the interactor's lifetime.
MTDashboardDataManagerInputProtocol::Completion MTDashboardInteractor::wrapped(Completion completion) const {
  return [completion](bool ok, const MTDashboardDataManagerInputProtocol::Error& error) {
    if (completion) completion(ok, wrap(error));
  };
}

void MTDashboardInteractor::requestDashboardBoxes(bool force, BoxesCompletion completion) {
  auto alive = alive_;
  dataManager_->getDashboardBoxes(force, [this, alive, completion](bool ok, const auto& error) {
    if (*alive) {
      // Each counter names the next page to fetch, one past the last page loaded. They are set
      // before the completion runs, so paging started from there sees the new values. The
      // completion itself is called even if the interactor is gone.
      paymentsPage_ = dataManager_->getLastPaymentsPage() + 1;
      redemptionsPage_ = dataManager_->getLastRedemptionsPage() + 1;
    }
    if (completion) completion(nullptr, ok, wrap(error));
  });
}

int MTDashboardInteractor::numberOfBoxes() const { return dataManager_->numberOfBoxes(); }
std::shared_ptr<MTDashboardBoxDO> MTDashboardInteractor::boxAtIndex(int index) const {
  return dataManager_->boxAtIndex(index);
}
std::shared_ptr<MTDashboardBoxDO> MTDashboardInteractor::boxForIdentifier(const std::string& identifier) const {
  return dataManager_->boxForIdentifier(identifier);
}
int MTDashboardInteractor::numberOfTilesInBox(const std::string& box) const {
  return dataManager_->numberOfTilesInBox(box);
}

std::shared_ptr<MTDashboardBoxTileDO> MTDashboardInteractor::tileInBox(const std::string& box, int index) const {
  auto tile = dataManager_->tileInBox(box, index);
  if (tile) {
    auto owner = dataManager_->boxForIdentifier(tile->group());
    // The weight belongs to the box, so it is copied to the tile on each read; a tile whose box is
    // not found counts as not weighty.
    tile->setWeighty(owner && owner->isWeighty());
  }
  return tile;
}

void MTDashboardInteractor::requestSummaryWithOnCompletion(Completion completion) {
  dataManager_->getSummaryWithOnCompletion(wrapped(std::move(completion)));
}
void MTDashboardInteractor::requestSurveyWithOnCompletion(Completion completion) {
  dataManager_->getSurveyWithOnCompletion(wrapped(std::move(completion)));
}
void MTDashboardInteractor::requestLastPaymentWithOnCompletion(Completion completion) {
  dataManager_->getLastPaymentWithOnCompletion(wrapped(std::move(completion)));
}
void MTDashboardInteractor::requestThisWeekSales(Completion completion) {
  dataManager_->getThisWeekSalesWithOnCompletion(wrapped(std::move(completion)));
}
void MTDashboardInteractor::requestThisMonthSales(Completion completion) {
  dataManager_->getThisMonthSalesWithOnCompletion(wrapped(std::move(completion)));
}
void MTDashboardInteractor::requestImpactReport(Completion completion) {
  dataManager_->getImpactReportWithOnCompletion(wrapped(std::move(completion)));
}

void MTDashboardInteractor::requestPendingBookings(std::function<void(bool ok)> completion) {
  dataManager_->getPendingBookingsOnCompletion([completion](bool ok, const auto&) {
    if (completion) completion(ok);
  });
}

void MTDashboardInteractor::requestRedemptionsPages(Completion completion, PageHandler pageHandler) {
  requestPages(Paged::Redemptions, std::move(completion), std::move(pageHandler));
}

void MTDashboardInteractor::requestPaymentsPages(Completion completion, PageHandler pageHandler) {
  requestPages(Paged::Payments, std::move(completion), std::move(pageHandler));
}

// Fetches one page at a time and calls itself from the answer for as long as the next page number
// changes. With the counter at 1 and an answer naming page 2, the counter becomes 2, the call
// repeats, and the check below ends the chain with success.
void MTDashboardInteractor::requestPages(Paged kind, Completion completion, PageHandler pageHandler) {
  int& counter = kind == Paged::Redemptions ? redemptionsPage_ : paymentsPage_;
  if (counter >= 2) {
    if (completion) completion(true, nullptr);
    return;
  }
  // Copied because the counter may have moved by the time the answer arrives, while the handler
  // must hear which page was asked for.
  const int page = counter;
  auto alive = alive_;
  auto answer = [this, alive, kind, page, completion, pageHandler](bool ok, int nextPage, const auto& error) {
    // Checked before any member is touched. Once the interactor is destroyed, neither the page
    // handler nor the completion is called.
    if (!*alive) return;
    const auto wrappedError = wrap(error);
    if (pageHandler) pageHandler(page, ok, wrappedError);
    int& current = kind == Paged::Redemptions ? redemptionsPage_ : paymentsPage_;
    // An unchanged number means there is nowhere further to go, for instance when the page stays
    // the same after a failure, so the chain ends here.
    if (nextPage != current) {
      current = nextPage;
      requestPages(kind, completion, pageHandler);
      return;
    }
    // Success is judged by the absence of an error, not by the ok flag, which only the page
    // handler receives.
    if (completion) completion(!error, wrappedError);
  };
  if (kind == Paged::Redemptions) {
    dataManager_->getDealsPage(page, kPageSize, answer);
  } else {
    dataManager_->getPaymentsPage(page, kPageSize, answer);
  }
}

std::shared_ptr<MTDashboardInfoDO> MTDashboardInteractor::dashboardInfoForTile(
    const std::optional<std::string>& identifier) const {
  auto info = dataManager_->dashboardInfoForTile(identifier);
  // Without an identifier there is no cache key, so the data goes back as it is.
  if (!info || !identifier) return info;
  auto& cache = lastGoodCache();
  if (info->isLoading()) {
    auto it = cache.find(*identifier);
    // The copy keeps the cached object itself from being marked as a placeholder. With nothing
    // cached yet, the loading object is returned instead.
    if (it != cache.end()) return it->second->placeholderCopy();
  }
  // Placeholders are kept out, so the cache holds only data that was loaded when it was stored.
  // The entry shares its object with the caller.
  if (!info->isLoading() && !info->isPlaceholder()) cache[*identifier] = info;
  return info;
}

bool MTDashboardInteractor::isUSAPI() const { return dataManager_->isUSAPI(); }
