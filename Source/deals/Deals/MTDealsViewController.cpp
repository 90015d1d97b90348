/*
 * Shows the deals as a grid with year headers, a paging spinner and pull-to-refresh. Three layers
 * are stacked: the empty state at the back, the grid over it and the loading view in front, so
 * hiding one reveals what lies behind. The controller stores no deals; the grid's callbacks ask
 * the presenter for counts and objects, and building the last cell asks it for more. Changes come
 * in through reloadContent, showPagingIndicator and showError. loadView builds the views, and
 * viewDidLoad then connects them, so the order of those two matters.
 */
#include "Source/deals/Deals/MTDealsViewController.h"

#include <cmath>

#include "Source/deals/Deals/MTDealsAllVouchersDO.h"
#include "Source/deals/Deals/MTDealsCell.h"
#include "Source/deals/Deals/MTDealsCollectionHeaderView.h"
#include "Source/deals/Deals/MTDealsEntryDO.h"
#include "Source/deals/Deals/MTDealsPresenter.h"
#include "Source/deals/Deals/MTDealsSectionDO.h"
#include "Source/deals/Deals/MTDealsVouchersCell.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace {

bool isPad() { return ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad; }

// The paging footer: a spinner under the last group.
class MTDealsFooterView : public ui::CollectionReusableView {
 public:
  MTDealsFooterView() {
    setReuseIdentifier(MTDealsViewController::kFooterViewIdentifier);
    spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
    // The spinner runs from the start and is not stopped here; whether it shows depends on the
    // footer size given by referenceSizeForFooter.
    spinner_->startAnimating();
  }
  void layoutSubviews() override {
    ui::CollectionReusableView::layoutSubviews();
    // The footer cannot adopt a subview while it is still being constructed, so the spinner joins
    // at the first layout; the check keeps later passes from adding it again.
    if (spinner_->superview().get() != this) addSubview(spinner_);
    spinner_->setFrame(ui::Rect(0, 0, bounds().width(), bounds().height()));
  }

 private:
  std::shared_ptr<ui::ActivityIndicatorView> spinner_;
};

std::shared_ptr<ui::Label> stateLabel() {
  auto label = std::make_shared<ui::Label>();
  label->setTextAlignment(ui::TextAlignment::Center);
  // Zero means no limit on lines, so a long translation wraps instead of being cut off.
  label->setNumberOfLines(0);
  label->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  return label;
}

}  // namespace

void MTDealsViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      MTDealsPresenter::kStoryboardName, "MTDealsViewController",
      [] { return std::make_shared<MTDealsViewController>(); }, true);
}

double MTDealsViewController::headerHeight() { return isPad() ? 50 : 30; }

MTDealsViewController::~MTDealsViewController() {
  // The grid may be held elsewhere and outlive this controller, so its links back are cut here. It
  // is null if the view was never loaded.
  if (collectionView_) {
    collectionView_->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>());
    collectionView_->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>());
  }
}

// The order in which subviews are added sets the stacking: empty state, grid, loading view. The
// screen size is only a starting frame, since the resizing masks let the layers follow their
// parent.
void MTDealsViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  const ui::Rect frame(0, 0, screen.size.width, screen.size.height);
  auto root = std::make_shared<ui::View>(frame);
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  setView(root);
  const auto fill = ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight;
  noResultsView_ = std::make_shared<ui::View>(frame);
  noResultsView_->setAutoresizingMask(fill);
  noResultsLabel_ = stateLabel();
  noResultsLabel_->setFrame(ui::Rect(20, 0, frame.width() - 40, frame.height()));
  noResultsView_->addSubview(noResultsLabel_);
  root->addSubview(noResultsView_);
  collectionViewLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionView_ = std::make_shared<ui::CollectionView>(frame, collectionViewLayout_);
  collectionView_->setAutoresizingMask(fill);
  collectionView_->setAccessibilityIdentifier("deals_grid");
  // The kinds of cell, header and footer have to be registered before the grid first asks for one,
  // because the data source methods dequeue them by these identifiers.
  collectionView_->registerCell(MTDealsCell::kReuseIdentifier, [] {
    auto cell = std::make_shared<MTDealsCell>();
    return cell;
  });
  collectionView_->registerCell(MTDealsVouchersCell::kReuseIdentifier, [] {
    auto cell = std::make_shared<MTDealsVouchersCell>();
    return cell;
  });
  collectionView_->registerSupplementaryView(ui::kCollectionElementKindSectionHeader,
                                             MTDealsCollectionHeaderView::kReuseIdentifier,
                                             [] { return std::make_shared<MTDealsCollectionHeaderView>(); });
  collectionView_->registerSupplementaryView(ui::kCollectionElementKindSectionFooter, kFooterViewIdentifier,
                                             [] { return std::make_shared<MTDealsFooterView>(); });
  root->addSubview(collectionView_);
  loadingView_ = std::make_shared<ui::View>(frame);
  loadingView_->setAutoresizingMask(fill);
  loadingLabel_ = stateLabel();
  loadingLabel_->setFrame(ui::Rect(20, 0, frame.width() - 40, frame.height()));
  loadingView_->addSubview(loadingLabel_);
  root->addSubview(loadingView_);
}

// May be called more than once: the first call creates the control, and later ones drop the
// earlier targets before adding the new one, so that a single pull does not refresh twice.
void MTDealsViewController::setRefreshSelector() {
  auto self = sharedAs<MTDealsViewController>();
  if (!refreshControl_) {
    refreshControl_ = std::make_shared<ui::RefreshControl>();
    collectionView_->addSubview(refreshControl_);
  } else {
    refreshControl_->removeTarget(nullptr, ui::ControlEvent::ValueChanged);
  }
  refreshControl_->addTarget(self, &MTDealsViewController::refreshData, ui::ControlEvent::ValueChanged);
}

void MTDealsViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  setRefreshSelector();
  // Only the loading view shows at first; reloadContent hides it once one of its data flags is
  // set.
  loadingView_->setHidden(false);
  collectionView_->setHidden(true);
  noResultsView_->setHidden(true);
  // On a pad this leaves 92 points free below the last cards.
  collectionView_->setContentInset({0, 0, isPad() ? 92.0 : 0.0, 0});
  auto self = sharedAs<MTDealsViewController>();
  collectionView_->setDelegate(self);
  collectionView_->setDataSource(self);
}

void MTDealsViewController::viewWillAppear(bool animated) {
  MTModuleViewController::viewWillAppear(animated);
  // A negative position puts the control behind the cards, which are its siblings inside the grid.
  if (refreshControl_) refreshControl_->layer()->setZPosition(-1);
}

void MTDealsViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  // Card widths follow the width (a rotation, a resized window).
  const double width = collectionView_->frame().width();
  // The layout is invalidated only when the width has really changed; doing so on each pass would
  // keep asking for another one.
  if (width != laidOutWidth_) {
    laidOutWidth_ = width;
    collectionViewLayout_->invalidateLayout();
  }
}

void MTDealsViewController::localize() {
  MTModuleViewController::localize();
  const std::string title = KVLocalizedString("navigation_navigation_promotions");
  setTitle(title);
  if (auto parent = parentViewController()) {
    // A containing controller gets the same title, unless it is a navigation controller.
    if (!std::dynamic_pointer_cast<ui::NavigationController>(parent)) parent->setTitle(title);
  }
  noResultsLabel_->setText(KVLocalizedString("general_empty_screen_message"));
  loadingLabel_->setText(KVLocalizedString("general_loading"));
}

void MTDealsViewController::customize() {
  MTModuleViewController::customize();
  collectionViewLayout_->scrollDirection = ui::ScrollDirection::Vertical;
  collectionViewLayout_->minimumLineSpacing = 10;
  // The pad's card width in sizeForItem counts this gap, so the two have to change together.
  collectionViewLayout_->minimumInteritemSpacing = 10;
  for (const auto& label : {noResultsLabel_, loadingLabel_}) {
    label->setFont(UIFontRedemption1::MTLightFontWithSize(30));
    label->setTextColor(UIColorMerchant::MTMediumGrayColor());
  }
  view()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  collectionView_->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
}

// --- the list base

void MTDealsViewController::reloadContent(const std::string& key, bool remoteData, bool changedData,
                                          bool pendingData) {
  // The key is either the list's own, which reloads the whole grid, or a deal identifier, which
  // reloads just that card.
  if (key == MTDealsPresenter::kContentKey) {
    collectionView_->reloadData();
  } else {
    mt_reloadCellForDealIdentifier(key);
  }
  // With none of the flags set, the loading view keeps covering the screen, as there is no result
  // to show yet.
  if (remoteData || changedData || pendingData) {
    noResultsView_->setHidden(false);
    loadingView_->setHidden(true);
  }
  // The grid hides when there is nothing to show, so that the empty state behind it shows.
  numberOfSections(*collectionView_);
}

void MTDealsViewController::showError(const MTAbstractError& error, const std::string&) {
  MTModuleViewController::showError(error);
}

void MTDealsViewController::showPagingIndicator(bool show, unsigned long, const std::string&) {
  if (show) {
    // While a pull is refreshing, its own control already spins, so no second spinner is put in
    // the footer.
    if (refreshControl_ && refreshControl_->isRefreshing()) return;
    showActivityIndicator_ = true;
  } else {
    // Hiding the paging indicator also ends a pull-to-refresh; without this call the control would
    // go on spinning after the data has arrived.
    if (refreshControl_) refreshControl_->endRefreshing();
    showActivityIndicator_ = false;
  }
  // The footer's height depends on the flag just set, so the sizes have to be asked for again.
  collectionViewLayout_->invalidateLayout();
}

void MTDealsViewController::refreshData() {
  // During a pull the list is already at its top and the control holds the offset. The jump is for
  // refreshes that start elsewhere, such as the presenter's eventRefreshView.
  if (refreshControl_ && !refreshControl_->isRefreshing()) collectionView_->setContentOffset({0, 0});
  if (auto owner = presenter()) owner->eventResetData(true, std::nullopt);
}

void MTDealsViewController::mt_reloadCellForDealIdentifier(const std::string& identifier) {
  const auto cells = collectionView_->visibleCells();
  // Only cards on screen need this; the others are filled afresh by cellForItem when they scroll
  // into view.
  for (const auto& visible : cells) {
    auto card = std::dynamic_pointer_cast<MTDealsCell>(visible);
    if (!card || card->dealIdentifier() != identifier) continue;
    const auto path = collectionView_->indexPathForCell(card.get());
    if (!path) return;
    // The grid's counts may have changed since the card was placed. A path outside them cannot be
    // reloaded on its own, so it is logged and the whole grid is reloaded.
    if (path->section >= collectionView_->numberOfSections()) {
      foundation::Log::error("section ", path->section, " not found");
      collectionView_->reloadData();
    } else if (path->item() >= collectionView_->numberOfItems(path->section)) {
      foundation::Log::error("item at index path [", path->section, ", ", path->item(), "] not found");
      collectionView_->reloadData();
    } else {
      collectionView_->reloadItems({*path});
    }
    return;
  }
}

// --- collection

int MTDealsViewController::numberOfSections(ui::CollectionView&) {
  auto owner = presenter();
  const long count = owner ? owner->numberOfSectionsForContent(std::nullopt) : 0;
  // Besides counting, this sets the grid's visibility, and reloadContent calls it for that effect
  // alone. An empty grid stays visible during a refresh because the refresh control lives inside
  // it and would vanish too.
  collectionView_->setHidden(count == 0 && !(refreshControl_ && refreshControl_->isRefreshing()));
  return static_cast<int>(count);
}

int MTDealsViewController::numberOfItems(ui::CollectionView&, int section) {
  auto owner = presenter();
  return owner ? static_cast<int>(owner->numberOfObjectsInSection(section, std::nullopt)) : 0;
}

std::shared_ptr<ui::CollectionViewCell> MTDealsViewController::cellForItem(ui::CollectionView& collection,
                                                                           ui::IndexPath p) {
  auto owner = presenter();
  // The grid needs a cell for every path it asks about, so a blank one stands in when the
  // presenter is gone.
  if (!owner) return std::make_shared<ui::CollectionViewCell>();
  auto object = owner->objectAtIndex(p.item(), p.section, std::nullopt);
  std::shared_ptr<ui::CollectionViewCell> cell;
  // The type of the stored object picks the cell; a cast to the wrong type gives null instead of
  // throwing.
  if (auto entry = std::any_cast<std::shared_ptr<MTDealsEntryDO>>(&object)) {
    auto card = std::dynamic_pointer_cast<MTDealsCell>(collection.dequeueReusableCell(MTDealsCell::kReuseIdentifier, p));
    if (card) card->setUpWithDeal(*entry);
    cell = card;
  } else if (auto shortcut = std::any_cast<std::shared_ptr<MTDealsAllVouchersDO>>(&object)) {
    auto vouchers = std::dynamic_pointer_cast<MTDealsVouchersCell>(
        collection.dequeueReusableCell(MTDealsVouchersCell::kReuseIdentifier, p));
    if (vouchers && *shortcut) vouchers->setupWithDO(**shortcut);
    cell = vouchers;
  }
  if (!cell) cell = std::make_shared<ui::CollectionViewCell>();
  const long sections = owner->numberOfSectionsForContent(std::nullopt);
  // Building the very last cell asks for the next page. With groups of 1, 6 and 3 cells, that
  // happens at section 2, item 2.
  if (p.section == sections - 1 && p.item() == owner->numberOfObjectsInSection(p.section, std::nullopt) - 1) {
    owner->eventNeedsMoreData(false, std::nullopt);
  }
  return cell;
}

std::shared_ptr<ui::CollectionReusableView> MTDealsViewController::viewForSupplementaryElement(
    ui::CollectionView& collection, const std::string& kind, ui::IndexPath p) {
  if (kind == ui::kCollectionElementKindSectionHeader) {
    auto header = std::dynamic_pointer_cast<MTDealsCollectionHeaderView>(
        collection.dequeueReusableSupplementaryView(kind, MTDealsCollectionHeaderView::kReuseIdentifier, p));
    auto owner = presenter();
    if (header && owner) {
      auto object = owner->sectionAtIndex(p.section, std::nullopt);
      if (auto section = std::any_cast<std::shared_ptr<MTDealsSectionDO>>(&object); section && *section) {
        // Headers are reused, so a missing text is written as an empty one to clear the year left
        // by another group.
        header->setTitle((*section)->formattedTitle().value_or(""));
      }
    }
    return header;
  }
  return collection.dequeueReusableSupplementaryView(kind, kFooterViewIdentifier, p);
}

void MTDealsViewController::didSelectItem(ui::CollectionView& collection, ui::IndexPath p) {
  auto owner = presenter();
  if (owner) {
    auto object = owner->objectAtIndex(p.item(), p.section, std::nullopt);
    if (auto entry = std::any_cast<std::shared_ptr<MTDealsEntryDO>>(&object); entry && *entry) {
      const auto& deal = **entry;
      // The detail opens only for US deals; a tap on another deal just loses its highlight below.
      if (deal.isUSAPI()) {
        owner->eventShowDetailForDeal(*entry);
        // The position sent is the one within the year's group, not within the whole list.
        tracker_.trackShowDealDetailsWithDealUUID(deal.identifier().value_or(""), deal.formattedStatus().value_or(""),
                                                  deal.unitsRedeemed(), deal.unitsSold(), deal.averageBill(),
                                                  deal.totalAmountBill(), p.item());
      }
    } else if (std::any_cast<std::shared_ptr<MTDealsAllVouchersDO>>(&object)) {
      owner->eventShowAllVouchers();
    }
  }
  // This runs on every path, even without a presenter, so that no cell stays highlighted.
  collection.deselectItem(p, true);
}

std::optional<ui::Size> MTDealsViewController::sizeForItem(ui::CollectionView& collection, ui::IndexPath p) {
  const double width = collection.frame().width();
  auto owner = presenter();
  if (owner) {
    auto object = owner->objectAtIndex(p.item(), p.section, std::nullopt);
    // The shortcut takes the full width between the 10-point side insets, on a pad as well.
    if (std::any_cast<std::shared_ptr<MTDealsAllVouchersDO>>(&object)) return ui::Size{width - 20, kVouchersCellHeight};
  }
  // A pad has two cards in a row, and the 30 is two side insets of 10 plus the gap of 10: a width
  // of 768 gives (768 - 30) * 0.5 = 369. Otherwise one card fills the row, so 320 gives 300.
  const double cardWidth = isPad() ? std::round((width - 30) * 0.5) : std::round(width - 20);
  return ui::Size{cardWidth, kCellHeight};
}

std::optional<ui::EdgeInsets> MTDealsViewController::insetForSection(ui::CollectionView&, int) {
  // The left and right values are part of the width sums in sizeForItem and must match them.
  return ui::EdgeInsets{10, 10, 10, 10};
}

std::optional<ui::Size> MTDealsViewController::referenceSizeForHeader(ui::CollectionView& collection, int section) {
  auto owner = presenter();
  if (owner) {
    auto object = owner->sectionAtIndex(section, std::nullopt);
    // The shortcut's group is made with its header hidden, so it falls through to the zero size
    // and gets no header.
    if (auto group = std::any_cast<std::shared_ptr<MTDealsSectionDO>>(&object); group && *group && (*group)->headerVisible()) {
      return ui::Size{collection.frame().width(), headerHeight()};
    }
  }
  return ui::Size{0, 0};
}

std::optional<ui::Size> MTDealsViewController::referenceSizeForFooter(ui::CollectionView& collection, int section) {
  auto owner = presenter();
  const long sections = owner ? owner->numberOfSectionsForContent(std::nullopt) : 0;
  // Only the last group can have the spinner. With no groups the comparison is with -1, which no
  // section matches.
  if (showActivityIndicator_ && section == sections - 1) {
    return ui::Size{collection.frame().width(), std::round(kCellHeight * 0.5)};
  }
  return ui::Size{0, 0};
}
