/*
 * Holds the dashboard's boxes and tiles and fills them from the backend clients. getDashboardBoxes
 * lays out the boxes and puts the fixed tiles in a loading state; the requests then store figures
 * under a tile's identifier or add further tiles. Handlers made by replyHandler and pageHandler
 * capture the tile list current at sending and let isFresh judge the reply by it, so
 * getDashboardBoxes should run before the requests. Errors gathered from those handlers make the
 * next getDashboardBoxes start over.
 */
#include "Source/dashboard/Data/MTDashboardDataManager.h"

#include <algorithm>

#include "Source/backend/KVAPI.h"
#include "Source/backend/KVDealAPIClient.h"
#include "Source/backend/KVImpactReportAPIClient.h"
#include "Source/backend/KVMerchantAPIClient.h"
#include "Source/backend/KVPaymentAPIClient.h"
#include "Source/backend/KVReviewsAPIClient.h"
#include "Source/backend/KVSalesAPIClient.h"
#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVDashboardInfo.h"
#include "Source/backend/model/KVDeal.h"
#include "Source/backend/model/KVImpactReport.h"
#include "Source/backend/model/KVImpactReportItem.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVMerchantPayment.h"
#include "Source/backend/model/KVSaleSummary.h"
#include "Source/backend/model/KVUser.h"
#include "Source/dashboard/Data/MTDashboardBoxDO.h"
#include "Source/dashboard/Data/MTDashboardBoxTileDO.h"
#include "Source/dashboard/Data/MTDashboardInfoDO.h"
#include "Source/shell/FeatureManager.h"
#include "Source/shell/KVConfigurationManager.h"
#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/MTPendingBookings.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/shell/router/MTObservation.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/TimeZone.h"

namespace {

// Asked anew at each use, so a change of the feature takes effect with the next load or request.
bool impactReportEnabled() { return FeatureManager::shared().isFeatureEnabled(Feature::impactReport); }

// Null when the configuration, its user or the user's merchant login is missing; callers have to
// check.
std::shared_ptr<KVMerchant> currentMerchant() {
  auto configuration = KVConfigurationManager::sharedMananger().configuration();
  auto user = configuration ? configuration->appUser() : nullptr;
  return user ? user->merchantLogin() : nullptr;
}

// A missing item and an item without a count both come out as no value.
std::optional<std::int64_t> kolvaneCount(const std::shared_ptr<KVImpactReportItem>& item) {
  return item ? item->kolvane() : std::nullopt;
}

// A missing item counts as empty, so callers need no null check of their own.
bool isEmptyItem(const std::shared_ptr<KVImpactReportItem>& item) { return !item || item->isEmptyReport(); }

}  // namespace

std::shared_ptr<MTDashboardDataManager> MTDashboardDataManager::sharedDataManager() {
  static const std::shared_ptr<MTDashboardDataManager> shared = [] {
    auto manager = std::make_shared<MTDashboardDataManager>();
    // Registration needs weak_from_this, which is empty until a shared pointer owns the object; it
    // therefore happens here and not in the constructor.
    manager->registerMerchantData();
    return manager;
  }();
  return shared;
}

MTDashboardDataManager::MTDashboardDataManager() = default;

MTDashboardDataManager::~MTDashboardDataManager() = default;

void MTDashboardDataManager::registerMerchantData() {
  std::weak_ptr<MTDashboardDataManager> weak = weak_from_this();
  // The callback holds the manager weakly, so being registered does not keep it alive, and a call
  // after its end does nothing.
  merchantData_ = MTMerchantData::shared().add("dashboard boxes", [weak] {
    if (auto self = weak.lock()) self->dropMerchantData();
  });
}

void MTDashboardDataManager::dropMerchantData() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  boxes_.clear();
  // A new list, not a cleared one: handlers under way hold the old pointer for isFresh to judge,
  // and clearing in place would leave that pointer equal to the current one.
  tiles_ = std::make_shared<Tiles>();
  if (tileDashboardInfos_) tileDashboardInfos_->clear();
}

// --- boxes and tiles

void MTDashboardDataManager::getDashboardBoxes(bool force, Completion completion) {
  if (!tileDashboardInfos_) tileDashboardInfos_.emplace();
  // Read before errors_ is replaced at the end, since both the boxes and the tiles depend on it.
  const bool failedBefore = !errors_->empty();
  // Without one of these reasons the existing box objects stay, along with whatever has been set
  // on them.
  if (force || boxes_.empty() || failedBefore) {
    // The order here is the order of the indexes that boxAtIndex takes.
    std::vector<std::shared_ptr<MTDashboardBoxDO>> boxes{
        MTDashboardBoxDO::boxWithIdentifier(kDashboardBoxDealHistory, true),
        MTDashboardBoxDO::boxWithIdentifier(kDashboardBoxReviews, false),
        MTDashboardBoxDO::boxWithIdentifier(kDashboardBoxPayments, false),
        MTDashboardBoxDO::boxWithIdentifier(kDashboardBoxSales, true)};
    if (impactReportEnabled()) {
      // Position 3 puts the impact report after the payments and before the sales, giving deal
      // history, reviews, payments, impact report, sales. The insertion relies on the three
      // entries listed before it.
      boxes.insert(boxes.begin() + 3, MTDashboardBoxDO::boxWithIdentifier(kDashboardBoxImpactReport, true));
    }
    boxes_ = std::move(boxes);
  }
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Replacing the list drops the tiles added by pages and marks requests still under way as
    // belonging to the old one. Otherwise the tiles stay.
    if (force || tiles_->empty() || failedBefore) tiles_ = std::make_shared<Tiles>();
  }
  for (const auto* viewClass : {&MTDashboardTileClass::redemptions(), &MTDashboardTileClass::payments(),
                                &MTDashboardTileClass::reviews(), &MTDashboardTileClass::salesWeek(),
                                &MTDashboardTileClass::impactReport()}) {
    // The null info makes addTile store a loading state, and it does so even for a tile that is
    // already there. A call without a rebuild thus keeps the fixed tiles but sets their figures
    // back to loading until the requests answer.
    addTile(std::nullopt, std::nullopt, -1, *viewClass, nullptr);
  }
  // Starts a clean record for the coming requests; keeping the old errors would force a rebuild on
  // every later call.
  errors_ = std::make_shared<std::vector<foundation::DomainError>>();
  // Called before this method returns and with success, as nothing here waits for the network.
  if (completion) completion(true, std::nullopt);
}

int MTDashboardDataManager::numberOfBoxes() const { return static_cast<int>(boxes_.size()); }

// An index out of range gives an empty string instead of failing.
std::string MTDashboardDataManager::identifierForBoxAtIndex(int index) const {
  auto box = boxAtIndex(index);
  return box ? box->identifier() : std::string();
}

std::shared_ptr<MTDashboardBoxDO> MTDashboardDataManager::boxAtIndex(int index) const {
  // Checks both ends, so a negative index also gives null.
  if (index < 0 || index >= numberOfBoxes()) return nullptr;
  return boxes_[static_cast<std::size_t>(index)];
}

std::shared_ptr<MTDashboardBoxDO> MTDashboardDataManager::boxForIdentifier(const std::string& identifier) const {
  std::shared_ptr<MTDashboardBoxDO> found;
  for (const auto& box : boxes_) {
    if (box->identifier() == identifier) found = box;
  }
  return found;
}

// Gives the upper bound for tileInBox: the indexes 0 to count - 1 find a tile.
int MTDashboardDataManager::numberOfTilesInBox(const std::string& box) const {
  return static_cast<int>(std::count_if(tiles_->begin(), tiles_->end(),
                                        [&](const auto& tile) { return tile->group() == box; }));
}

std::shared_ptr<MTDashboardBoxTileDO> MTDashboardDataManager::tileInBox(const std::string& box, int index) const {
  int seen = 0;
  for (const auto& tile : *tiles_) {
    if (tile->group() != box) continue;
    // The index counts within the box, in order of adding. For groups a, b, a and index 1 in a,
    // the first tile is number 0, the second is passed over and the third is returned. An index
    // out of range ends in null.
    if (seen++ == index) return tile;
  }
  return nullptr;
}

int MTDashboardDataManager::lastPageInGroup(const std::string& group) const {
  // Starting from 0 hides the -1 of fixed tiles: pages -1, 1 and 2 give 2, and a group with no
  // paged tile gives 0.
  int last = 0;
  for (const auto& tile : *tiles_) {
    if (tile->group() == group) last = std::max(last, static_cast<int>(tile->page()));
  }
  return last;
}

int MTDashboardDataManager::getLastRedemptionsPage() const { return lastPageInGroup(kDashboardBoxDealHistory); }
int MTDashboardDataManager::getLastPaymentsPage() const { return lastPageInGroup(kDashboardBoxPayments); }

void MTDashboardDataManager::addTile(std::optional<std::string> identifier, std::optional<std::string> group, int page,
                                     const MTDashboardTileClass& viewClass, std::shared_ptr<MTDashboardInfoDO> info) {
  // Without an info the tile starts in the loading state that dashboardInfoWithEntity gives for a
  // null entity.
  if (!info) info = dashboardInfoWithEntity(nullptr);
  // A tile without its own identifier or group takes those of its view class; this is how the
  // fixed tiles are named and later found.
  const std::string tileIdentifier = identifier.value_or(viewClass.name);
  const std::string tileGroup = group.value_or(viewClass.groupIdentifier);
  auto tile = MTDashboardBoxTileDO::dashboardBoxTileWithIdentifier(tileIdentifier, tileGroup, page, viewClass);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Stored before the search for a duplicate, so adding a known tile again renews its figures and
  // leaves the list as it is. The lock covers both steps.
  storeInfo(tileIdentifier, std::move(info));
  for (const auto& existing : *tiles_) {
    if (existing->identifier() == tileIdentifier && existing->group() == tileGroup) return;
  }
  tiles_->push_back(tile);
}

// Compares with the class name, so it finds tiles added without an identifier of their own. A tile
// such as impactReport7Days is not found by its class.
std::shared_ptr<MTDashboardBoxTileDO> MTDashboardDataManager::tileForViewClass(const MTDashboardTileClass& viewClass) const {
  for (const auto& tile : *tiles_) {
    if (tile->identifier() == viewClass.name) return tile;
  }
  return nullptr;
}

void MTDashboardDataManager::storeInfo(const std::string& identifier, std::shared_ptr<MTDashboardInfoDO> info) {
  // addTile already holds this lock when it calls here, which is why the mutex has to be
  // recursive.
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!tileDashboardInfos_) tileDashboardInfos_.emplace();
  (*tileDashboardInfos_)[identifier] = std::move(info);
}

std::shared_ptr<MTDashboardInfoDO> MTDashboardDataManager::dashboardInfoForTile(
    const std::optional<std::string>& identifier) const {
  // A missing identifier, a store not yet made and an unknown identifier all give null, so a
  // caller cannot tell them apart.
  if (!identifier || !tileDashboardInfos_) return nullptr;
  auto it = tileDashboardInfos_->find(*identifier);
  return it == tileDashboardInfos_->end() ? nullptr : it->second;
}

void MTDashboardDataManager::recordError(const Error& error) {
  // Callers may pass the error of any reply; an empty one leaves the record alone.
  if (error) errors_->push_back(*error);
}

bool MTDashboardDataManager::isUSAPI() const {
  auto client = KVAPI::merchantClient();
  // Without a client the answer is false.
  return client && client->platform() == 0;
}

// --- infos from entities

std::shared_ptr<KVDashboardInfo> MTDashboardDataManager::currentDashboardInfoEntity() {
  auto merchant = currentMerchant();
  // With nobody logged in the requests are handed a null entity.
  if (!merchant) return nullptr;
  // A merchant restored from the stored login has no figures yet: they start empty.
  if (!merchant->dashboardInfo()) {
    // The new entity is set on the merchant, so later calls return the same one and the summary,
    // survey and payment requests share it.
    merchant->setDashboardInfo(KVDashboardInfo::persistManagedObjectWithDictionary(store::Value(), true));
  }
  return merchant->dashboardInfo();
}

std::shared_ptr<MTDashboardInfoDO> MTDashboardDataManager::dashboardInfoWithEntity(
    const std::shared_ptr<KVDashboardInfo>& entity) {
  MTDashboardInfoDO::RawValues raw;
  if (entity) {
    raw.unitsSold = entity->unitsSold();
    raw.unitsRedeemed = entity->unitsReedemed();
    raw.unitsUnredeemed = entity->unitsUnredeemed();
    raw.paymentAmount = entity->paymentAmount();
    raw.paymentCurrency = entity->paymentCurrency();
    raw.paymentDate = entity->paymentDate();
    // Converted only when present, so a missing rating stays missing and does not turn into 0.
    if (auto rating = entity->ratingRecommend()) raw.ratingReview = static_cast<double>(*rating);
    raw.totalReviews = entity->totalRecommend();
    raw.possitiveRecommend = entity->possitiveRecommend();
    raw.negativeRecommend = entity->negativeRecommend();
  }
  auto info = MTDashboardInfoDO::infoWithRawValues(std::move(raw));
  if (entity) info->paymentStatus = entity->paymentStatus();
  // A null entity means that no figures have come yet, which the tile shows as loading.
  info->loading = entity == nullptr;
  return info;
}

std::shared_ptr<MTDashboardInfoDO> MTDashboardDataManager::dashboardInfoWithSalesSummary(
    const std::optional<std::vector<std::shared_ptr<KVSaleSummary>>>& list, foundation::Date from,
    foundation::Date to) {
  // One calendar of the device for the whole period (the same days NSDateAddon counts).
  const foundation::Calendar calendar(foundation::TimeZone::system(), foundation::Locale::current());
  // Both end days count: a start 6 days back gives 6 + 1 = 7 slots. A period that ends before it
  // starts is held at 0, as a negative size would become a huge one in the cast below.
  const int n = std::max(0, calendar.difference(foundation::CalendarUnit::Day, from, to) + 1);
  std::vector<std::int64_t> values(static_cast<std::size_t>(n), 0);
  std::vector<foundation::Date> dates;
  dates.reserve(static_cast<std::size_t>(n));
  // One date per slot, so dates and values have the same length and order.
  for (int i = 0; i < n; ++i) dates.push_back(calendar.addingDays(i, from));
  double sum = 0;
  if (list) {
    // The start carries a time of day. Cutting it and the summary's date to the start of their
    // days makes the slot depend on the day alone: Monday 15:00 and Tuesday 00:00 give slot 1.
    const auto firstDay = calendar.startOfDay(from);
    for (const auto& summary : *list) {
      if (!summary || !summary->date()) continue;
      // The summary's calendar day counted from the start's, from 0.
      const int slot = calendar.difference(foundation::CalendarUnit::Day, firstDay, calendar.startOfDay(*summary->date()));
      // Summaries from outside the period are passed over; without the check they would write
      // outside the vector.
      if (slot < 0 || slot >= n) continue;
      const auto units = summary->unitsValue();
      values[static_cast<std::size_t>(slot)] = units;
      sum += static_cast<double>(units);
    }
  }
  std::optional<std::vector<std::int64_t>> kept;
  // The values are kept only if something was sold. A missing list, an empty one and one that adds
  // up to zero leave them out, while the dates are still handed on.
  if (list && !list->empty() && sum != 0) kept = std::move(values);
  auto info = MTDashboardInfoDO::infoWithSalesValues(std::move(kept), std::move(dates));
  // A missing list means still loading; an empty list is an answer and does not.
  info->loading = !list.has_value();
  return info;
}

// --- requests

template <class Reply, class Use>
auto MTDashboardDataManager::replyHandler(Completion completion, Use use) {
  // Wraps what the plain requests have in common. The tile list is captured now, at sending, so
  // that the reply can be compared with the list current when it arrives. If the manager is gone
  // by then, the completion is not called.
  return [weak = weak_from_this(), sent = tiles_, completion = std::move(completion),
          use = std::move(use)](const Reply& reply, const Error& error) {
    auto self = weak.lock();
    if (!self) return;
    // Recorded before the freshness check, so even an outdated reply's error leads to a rebuild on
    // the next load.
    self->recordError(error);
    if (!error && self->isFresh(sent)) {
      // The use function tells whether the reply held data, and that becomes the completion's
      // result: a reply without an error can still report false.
      const bool held = use(*self, reply);
      if (completion) completion(held, std::nullopt);
      return;
    }
    // Reached by errors and by outdated replies; the latter report false with no error.
    if (completion) completion(false, error);
  };
}

// The paged counterpart of replyHandler: it also tells the caller which page to ask for next. Page
// 2 with items answers 3; an empty page 2 answers 2 with success; a failed or outdated one answers
// 2 without success.
template <class Items, class Use>
auto MTDashboardDataManager::pageHandler(int page, PageCompletion completion, Use use) {
  return [weak = weak_from_this(), sent = tiles_, page, completion = std::move(completion),
          use = std::move(use)](const std::optional<Items>& items, const Error& error) {
    auto self = weak.lock();
    if (!self) return;
    self->recordError(error);
    const bool fresh = self->isFresh(sent);
    int nextPage = page;
    if (!error && fresh && items) {
      use(*self, *items);
      // An empty page does not advance, so the same page is asked for again later.
      if (!items->empty()) nextPage = page + 1;
    }
    if (completion) completion(!error && fresh, nextPage, error);
  };
}

void MTDashboardDataManager::getSummaryWithOnCompletion(Completion completion) {
  KVAPI::dealClient()->getSummaryForDashboard(
      currentDashboardInfoEntity(),
      replyHandler<std::shared_ptr<KVDashboardInfo>>(std::move(completion), [](MTDashboardDataManager& self,
                                                                               const auto& entity) {
        // Updates the fixed tile's figures. A null entity stores a loading state, and the
        // completion then gets false.
        self.storeInfo(MTDashboardTileClass::redemptions().name, dashboardInfoWithEntity(entity));
        return entity != nullptr;
      }));
}

void MTDashboardDataManager::getSurveyWithOnCompletion(Completion completion) {
  KVAPI::reviewsClient()->getReviewsForDashboard(
      currentDashboardInfoEntity(),
      replyHandler<std::shared_ptr<KVDashboardInfo>>(std::move(completion), [](MTDashboardDataManager& self,
                                                                               const auto& entity) {
        std::optional<double> rating;
        if (entity && entity->ratingRecommend()) rating = static_cast<double>(*entity->ratingRecommend());
        // Builds a new info at each call, so the three review tiles do not share one object.
        auto review = [&] {
          return MTDashboardInfoDO::infoReviewWithRating(
              rating, entity ? entity->totalRecommend() : std::nullopt,
              entity ? entity->possitiveRecommend() : std::nullopt,
              entity ? entity->negativeRecommend() : std::nullopt);
        };
        self.storeInfo(MTDashboardTileClass::reviews().name, review());
        const auto total = entity ? entity->totalRecommend() : std::nullopt;
        // The positive and negative tiles make sense only with at least one review; a total that
        // is 0 or unknown adds neither.
        if (total && *total >= 1) {
          // The fixed identifier means that a later reply renews this tile's figures and does not
          // add a second tile.
          self.addTile("reviewsPositive", std::string(kDashboardBoxReviews), -1,
                       MTDashboardTileClass::reviewsPositive(), review());
          self.addTile("reviewsNegative", std::string(kDashboardBoxReviews), -1,
                       MTDashboardTileClass::reviewsNegative(), review());
        }
        return entity != nullptr;
      }));
}

void MTDashboardDataManager::getLastPaymentWithOnCompletion(Completion completion) {
  KVAPI::paymentClient()->getLastPaymentForDashboard(
      currentDashboardInfoEntity(),
      replyHandler<std::shared_ptr<KVDashboardInfo>>(std::move(completion), [](MTDashboardDataManager& self,
                                                                               const auto& entity) {
        auto info = MTDashboardInfoDO::infoWithPaymentAmount(entity ? entity->paymentAmount() : std::nullopt,
                                                             entity ? entity->paymentCurrency() : std::nullopt,
                                                             entity ? entity->paymentDate() : std::nullopt);
        if (entity) info->paymentStatus = entity->paymentStatus();
        // The factory is given the amounts alone, so the state is set here: without an entity the
        // tile goes on loading.
        info->loading = entity == nullptr;
        self.storeInfo(MTDashboardTileClass::payments().name, info);
        return entity != nullptr;
      }));
}

void MTDashboardDataManager::getDealsPage(int page, int pageSize, PageCompletion completion) {
  KVAPI::dealClient()->getDealsPage(
      page, pageSize, std::string(KVDealAPIClient::kContextDashboard),
      pageHandler<KVDealAPIClient::Deals>(page, std::move(completion), [page](MTDashboardDataManager& self,
                                                                              const auto& deals) {
        for (const auto& deal : deals) {
          if (!deal) continue;
          auto info = MTDashboardInfoDO::infoWithUnitsSold(deal->unitsSold(), deal->unitsRedeemed(),
                                                           deal->unitsUnredeemed(), deal->title());
          // The deal's object URI identifies the tile. A deal met on page 1 and again on page 2
          // gets new figures but keeps its first tile, and with it page 1.
          self.addTile(deal->objectID().URIRepresentation(), std::string(kDashboardBoxDealHistory), page,
                       MTDashboardTileClass::redemption(), info);
        }
      }));
}

void MTDashboardDataManager::getPaymentsPage(int page, int pageSize, PageCompletion completion) {
  // The first page asks for one more: its first payment is the last payment, shown on its own tile.
  KVAPI::paymentClient()->getPaymentsPage(
      page, page == 1 ? pageSize + 1 : pageSize,
      pageHandler<KVPaymentAPIClient::Payments>(page, std::move(completion), [page](MTDashboardDataManager& self,
                                                                                    const auto& payments) {
        // Skips the last payment on page 1. With a page size of 10, 11 payments are asked for and
        // those at 1 to 10 become tiles; later pages start at 0.
        for (std::size_t i = page == 1 ? 1 : 0; i < payments.size(); ++i) {
          const auto& payment = payments[i];
          if (!payment) continue;
          auto info = MTDashboardInfoDO::infoWithPaymentAmount(payment->amount(), payment->currency(),
                                                               payment->checkDate());
          self.addTile(payment->identifier().value_or(""), std::string(kDashboardBoxPayments), page,
                       MTDashboardTileClass::payment(), info);
        }
      }));
}

void MTDashboardDataManager::requestSales(int daysBack, bool month, Completion completion) {
  const auto now = foundation::Date::now();
  // The start and now are captured for the reply, so the figures are laid out over the period
  // asked for even if the answer comes after midnight.
  const auto start = NSDateAddon::dateBySubstractingCalendarDays(now, daysBack);
  KVAPI::salesClient()->getDailySalesSummaryFrom(
      start, now,
      replyHandler<std::optional<KVSalesAPIClient::Summaries>>(
          std::move(completion), [start, now, month](MTDashboardDataManager& self, const auto& list) {
            auto info = dashboardInfoWithSalesSummary(list, start, now);
            if (month) {
              // The month's tile is not among the fixed ones, so it is added with the first reply
              // and renewed by later ones; the week's tile is already there and just gets its
              // figures.
              self.addTile("0", std::string(kDashboardBoxSales), -1, MTDashboardTileClass::salesMonth(), info);
            } else {
              self.storeInfo(MTDashboardTileClass::salesWeek().name, info);
            }
            return list.has_value();
          }));
}

void MTDashboardDataManager::getThisWeekSalesWithOnCompletion(Completion completion) {
  // Six days back and today make 7 days, a moving week and not a calendar one.
  requestSales(6, false, std::move(completion));
}

void MTDashboardDataManager::getThisMonthSalesWithOnCompletion(Completion completion) {
  // Likewise 29 days back and today make 30 days, whatever the length of the month.
  requestSales(29, true, std::move(completion));
}

void MTDashboardDataManager::getImpactReportWithOnCompletion(Completion completion) {
  if (!impactReportEnabled()) {
    // Answers at once without a request, with no error, since nothing has failed.
    if (completion) completion(false, std::nullopt);
    return;
  }
  // A failed impact report is not recorded: it alone does not make the next load start over.
  // A report is the merchant's whatever the tiles are now, so one that comes after a rebuild (a
  // pull to refresh while it was under way) is still applied; only one asked for before a
  // logout or a change of merchant is dropped.
  const auto asked = MTMerchantData::shared().generation();
  // Does not go through replyHandler, which would record the error and compare tile lists.
  KVAPI::impactReportClient()->getReportForAllDealsWithCompletion(
      [weak = weak_from_this(), asked, completion = std::move(completion)](const std::shared_ptr<KVImpactReport>& report,
                                                                          const Error& error) {
        auto self = weak.lock();
        if (!self) return;
        // The generation taken at sending is compared with the current one. A mismatch completes
        // with false and an empty error, so the caller can tell it from a failed request.
        if (error || MTMerchantData::shared().generation() != asked) {
          if (completion) completion(false, error);
          return;
        }
        self->applyImpactReport(report);
        if (completion) completion(true, std::nullopt);
      });
}

void MTDashboardDataManager::applyImpactReport(const std::shared_ptr<KVImpactReport>& report) {
  // A null report leaves all three periods null, so the main tile gets an info without figures and
  // no further tile is added.
  auto days30 = report ? report->impressions30Days() : nullptr;
  auto days7 = report ? report->impressions7Days() : nullptr;
  auto yesterday = report ? report->impressionsYesterday() : nullptr;
  // The main tile comes from getDashboardBoxes, so storing its info is enough. Each info carries
  // one period and leaves the other two empty.
  storeInfo(MTDashboardTileClass::impactReport().name,
            MTDashboardInfoDO::infoWithImpact30Days(isEmptyItem(days30) ? std::nullopt : kolvaneCount(days30),
                                                    std::nullopt, std::nullopt));
  if (!isEmptyItem(days7)) {
    // Uses the main tile's view class and, with no group given, its box as well; its own
    // identifier keeps its figures apart.
    addTile("impactReport7Days", std::nullopt, -1, MTDashboardTileClass::impactReport(),
            MTDashboardInfoDO::infoWithImpact30Days(std::nullopt, kolvaneCount(days7), std::nullopt));
  }
  if (!isEmptyItem(yesterday)) {
    addTile("impactReport1Day", std::nullopt, -1, MTDashboardTileClass::impactReport(),
            MTDashboardInfoDO::infoWithImpact30Days(std::nullopt, std::nullopt, kolvaneCount(yesterday)));
  }
}

void MTDashboardDataManager::getPendingBookingsOnCompletion(Completion completion) {
  auto merchant = currentMerchant();
  // Without a merchant or with bookings switched off the answer is false and no request is made.
  if (!merchant || !merchant->bookingsEnabledValue()) {
    if (completion) completion(false, std::nullopt);
    return;
  }
  // Handed over completely: the outcome reaches the caller through the completion, and no tile or
  // error is stored here.
  MTPendingBookings::refresh(std::move(completion));
}
