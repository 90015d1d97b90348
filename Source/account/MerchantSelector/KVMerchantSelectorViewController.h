/*
 * Declares a screen that is at once the presenter's view and the collection's data source and
 * delegate. The presenter drives it through refreshView and the loading indicator calls, while the
 * collection calls back for counts, cells and taps, which are forwarded to the presenter.
 */
#pragma once

#include <memory>

#include "Source/account/MerchantSelector/KVMerchantSelectorCollectionViewCell.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorPresenterProtocol.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorViewProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"

// The phone's merchant list: full-width rows under the navigation bar's title; rows show the
// identifier too when two merchants share a name. Tapping a row reports its merchant.
class KVMerchantSelectorViewController : public MTModuleViewController<MTMerchantSelectorPresenterProtocol>,
                                         public MTMerchantSelectorViewProtocol,
                                         public ui::CollectionViewDataSource,
                                         public ui::CollectionViewDelegate {
 public:
  // These two strings link the registration in loadView with the dequeue in cellForItem. They must
  // stay different, as the identifier alone decides which cell variant is created.
  static constexpr const char* kCellReuseIdentifier = "ruid_merchantCell";
  static constexpr const char* kIdentifierCellReuseIdentifier = "ruid_merchantWithIdentifierCell";
  // The two-line cell places its labels at fixed offsets from the middle, reaching from 19 above
  // to 17 below it, so a height under 38 would cut them off.
  static constexpr double kItemHeight = 50;

  // The storyboard "KVMerchantSelector" with this screen as its initial scene.
  static void registerStoryboard();

  ~KVMerchantSelectorViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // MTMerchantSelectorViewProtocol
  void refreshView() override;
  void showLoadingIndicator() override;
  void hideLoadingIndicator() override;
  // The qualified name calls the base class's version directly; an unqualified call would resolve
  // to this override and recurse without end.
  void showError(const MTAbstractError& error) override { KVViewController::showError(error); }

  // Collection
  int numberOfItems(ui::CollectionView& collection, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath p) override;
  void didSelectItem(ui::CollectionView& collection, ui::IndexPath p) override;

  const std::shared_ptr<ui::CollectionView>& merchantCollectionView() const { return merchantCollectionView_; }
  const std::shared_ptr<ui::CollectionViewFlowLayout>& collectionViewLayout() const { return collectionViewLayout_; }

 private:
  std::shared_ptr<ui::CollectionView> merchantCollectionView_;
  // The same object the collection was built with, kept here so that the item width can follow the
  // view's width.
  std::shared_ptr<ui::CollectionViewFlowLayout> collectionViewLayout_;
};
