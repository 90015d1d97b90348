#pragma once

#include <memory>

#include "Source/account/PlaceSelector/MTPlaceSelectorCollectionViewCell.h"
#include "Source/account/PlaceSelector/MTPlaceSelectorPresenterProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/Label.h"

// The place list: an introduction, then one address card per place in a centred column.
// Tapping a card makes its place the merchant's place.
class MTPlaceSelectorViewController : public MTModuleViewController<MTPlaceSelectorPresenterProtocol>,
                                      public MTPlaceSelectorViewProtocol,
                                      public ui::CollectionViewDataSource,
                                      public ui::CollectionViewDelegate {
 public:
  static constexpr const char* kCellReuseIdentifier = "ruid_placeCell";
  static constexpr double kItemWidth = 600;
  static constexpr double kItemHeight = 140;

  // The storyboard "MTPlaceSelector" with this screen as its initial scene.
  static void registerStoryboard();

  ~MTPlaceSelectorViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void customize() override;
  void localize() override;

  // MTPlaceSelectorViewProtocol
  void refreshView() override;
  void showLoadingIndicator() override;
  void hideLoadingIndicator() override;
  void showError(const MTAbstractError& error) override { KVViewController::showError(error); }
  bool dismissModalView() override { return MTAbstractViewController::dismissModalView(); }

  // Collection
  int numberOfItems(ui::CollectionView& collection, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath p) override;
  void didSelectItem(ui::CollectionView& collection, ui::IndexPath p) override;

  const std::shared_ptr<ui::CollectionView>& placeCollectionView() const { return placeCollectionView_; }
  const std::shared_ptr<ui::CollectionViewFlowLayout>& collectionViewLayout() const { return collectionViewLayout_; }
  const std::shared_ptr<ui::Label>& introductionLabel() const { return introductionLabel_; }

 private:
  void mt_setupFlowLayout();
  void mt_setupCollectionView();
  // Side insets that centre the column on a view of this width (narrower views keep a margin).
  ui::EdgeInsets columnInsets(double width) const;

  std::shared_ptr<ui::CollectionView> placeCollectionView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> collectionViewLayout_;
  std::shared_ptr<ui::Label> introductionLabel_;
};
