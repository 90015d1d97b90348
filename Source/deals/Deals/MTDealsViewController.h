/*
 * Declares a screen that acts as both data source and delegate of its collection view. Control
 * comes in from two sides: news of content, errors and paging is pushed through the
 * MTDealsViewProtocol methods under a string key, while the collection view pulls counts, cells,
 * headers, footers and sizes through its callbacks. Those answers must describe the same list at
 * any one moment, so a change to the sections touches several of the overrides together.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Source/deals/Deals/MTDealsProtocols.h"
#include "Source/deals/Tracking/DealListTracker.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

// The campaigns screen: deal cards in a grid under year headers (two a row on the tablet, one on
// the phone), the voucher-search shortcut above the years on the US back end, pull to refresh,
// a footer while a further page loads, and loading and empty states.
class MTDealsViewController : public MTModuleViewController<MTDealsPresenterProtocol>,
                              public virtual MTDealsViewProtocol,
                              public ui::CollectionViewDataSource,
                              public ui::CollectionViewDelegate {
 public:
  static constexpr const char* kFooterViewIdentifier = "ruid_MTDealsFooterView";
  static constexpr double kCellHeight = 302;
  // Lower than a card (64 against 302), so an item's height depends on what its index path shows
  // and one fixed item size for the whole grid would not do.
  static constexpr double kVouchersCellHeight = 64;

  static void registerStoryboard();
  // 50 on the tablet, 30 elsewhere.
  static double headerHeight();

  ~MTDealsViewController() override;

  // Runs before viewDidLoad, once per loaded view; viewWillAppear and viewDidLayoutSubviews can
  // run many times after that, so work placed there has to bear repeating.
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;

  // MTDealsViewProtocol
  void reloadContent(const std::string& key, bool remoteData, bool changedData, bool pendingData) override;
  using KVViewController::showError;  // the one-argument form stays reachable
  void showError(const MTAbstractError& error, const std::string& key) override;
  void showPagingIndicator(bool show, unsigned long page, const std::string& key) override;
  void refreshData() override;

  // Collection
  int numberOfSections(ui::CollectionView& collection) override;
  // The count given for a section bounds the item indexes that cellForItem and sizeForItem must be
  // ready to answer.
  int numberOfItems(ui::CollectionView& collection, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath p) override;
  std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& collection,
                                                                          const std::string& kind,
                                                                          ui::IndexPath p) override;
  void didSelectItem(ui::CollectionView& collection, ui::IndexPath p) override;
  std::optional<ui::Size> sizeForItem(ui::CollectionView& collection, ui::IndexPath p) override;
  std::optional<ui::EdgeInsets> insetForSection(ui::CollectionView& collection, int section) override;
  std::optional<ui::Size> referenceSizeForHeader(ui::CollectionView& collection, int section) override;
  std::optional<ui::Size> referenceSizeForFooter(ui::CollectionView& collection, int section) override;

  bool showActivityIndicator() const { return showActivityIndicator_; }
  // The accessors return references to the controller's own pointers: copy the shared_ptr to keep
  // a view beyond the controller's life. With no constructor declared here, the pointers start
  // null, and a caller that asks before the views are built gets null.
  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<ui::CollectionViewFlowLayout>& collectionViewLayout() const { return collectionViewLayout_; }
  const std::shared_ptr<ui::Label>& noResultsLabel() const { return noResultsLabel_; }
  const std::shared_ptr<ui::View>& noResultsView() const { return noResultsView_; }
  const std::shared_ptr<ui::Label>& loadingLabel() const { return loadingLabel_; }
  const std::shared_ptr<ui::View>& loadingView() const { return loadingView_; }
  const std::shared_ptr<ui::RefreshControl>& refreshControl() const { return refreshControl_; }

  // Reloads only the visible card of the deal (nothing when it is not visible).
  void mt_reloadCellForDealIdentifier(const std::string& identifier);

 private:
  void setRefreshSelector();

  bool showActivityIndicator_ = false;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> collectionViewLayout_;
  std::shared_ptr<ui::Label> noResultsLabel_;
  std::shared_ptr<ui::View> noResultsView_;
  std::shared_ptr<ui::Label> loadingLabel_;
  std::shared_ptr<ui::View> loadingView_;
  std::shared_ptr<ui::RefreshControl> refreshControl_;
  // Held by value, so it lives exactly as long as the controller.
  DealListTracker tracker_;
  // No real width is negative, so -1 cannot be mistaken for a width already laid out, not even for
  // 0.
  double laidOutWidth_ = -1;
};
