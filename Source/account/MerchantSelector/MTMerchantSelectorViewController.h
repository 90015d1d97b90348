/*
 * Declares a controller that implements the collection's data source and delegate itself, so the
 * cards are built from this object and taps come back to it. The presenter works through the view
 * protocol, whose calls refresh the list, switch the loading indicator and show errors.
 */
#pragma once

#include <memory>

#include "Source/account/MerchantSelector/MTMerchantSelectorCollectionViewCell.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorPresenterProtocol.h"
#include "Source/account/MerchantSelector/MTMerchantSelectorViewProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/Label.h"

// The tablet's merchant list: an introduction, then one card per merchant in a centred column.
// Tapping a card reports its merchant.
class MTMerchantSelectorViewController : public MTModuleViewController<MTMerchantSelectorPresenterProtocol>,
                                         public MTMerchantSelectorViewProtocol,
                                         public ui::CollectionViewDataSource,
                                         public ui::CollectionViewDelegate {
 public:
  // Registering the cell and dequeuing it have to agree on this string.
  static constexpr const char* kCellReuseIdentifier = "ruid_merchantCell";
  static constexpr double kItemWidth = 600;
  static constexpr double kItemHeight = 65;

  // The storyboard "MTMerchantSelector" with this screen as its initial scene.
  static void registerStoryboard();

  ~MTMerchantSelectorViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void customize() override;
  void localize() override;

  void setupFlowLayout();
  void setupCollectionView();

  // MTMerchantSelectorViewProtocol
  void refreshView() override;
  void showLoadingIndicator() override;
  void hideLoadingIndicator() override;
  // The protocol's pure virtual is not satisfied by a same-named method inherited from the other
  // base, so the class needs this override to be instantiable. The qualified name calls the
  // inherited version directly and keeps the call from recursing.
  void showError(const MTAbstractError& error) override { KVViewController::showError(error); }

  // Collection
  int numberOfItems(ui::CollectionView& collection, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath p) override;
  void didSelectItem(ui::CollectionView& collection, ui::IndexPath p) override;

  // These accessors return references to the members and take no ownership. A caller that needs a
  // view beyond this controller's life must copy the pointer, and must expect null until the
  // member is assigned.
  const std::shared_ptr<ui::CollectionView>& merchantCollectionView() const { return merchantCollectionView_; }
  const std::shared_ptr<ui::CollectionViewFlowLayout>& collectionViewLayout() const { return collectionViewLayout_; }
  const std::shared_ptr<ui::Label>& introductionLabel() const { return introductionLabel_; }

 private:
  // Held strongly, so these stay valid for the controller even if they leave the view hierarchy.
  std::shared_ptr<ui::CollectionView> merchantCollectionView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> collectionViewLayout_;
  std::shared_ptr<ui::Label> introductionLabel_;
};
