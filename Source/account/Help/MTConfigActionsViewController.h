#pragma once

#include <memory>
#include <vector>

#include "Source/account/Help/MTConfigActionDO.h"
#include "Source/shell/module/KVViewController.h"
#include "platform/ui/CollectionView.h"

// The tablet's help pop-over: FAQ, contact support and the getting-started tour. The router
// carries out each action (it closes the pop-over first).
class MTConfigActionsViewController : public KVViewController,
                                      public ui::CollectionViewDataSource,
                                      public ui::CollectionViewDelegate {
 public:
  static constexpr double kWidth = 250;
  static constexpr double kRowHeight = 50;

  // The storyboard "MTConfigActions" with this screen as its initial scene.
  static void registerStoryboard();

  static std::shared_ptr<MTConfigActionDO> faqItem();
  static std::shared_ptr<MTConfigActionDO> supportItem();
  static std::shared_ptr<MTConfigActionDO> onboardingItem();
  static std::vector<std::shared_ptr<MTConfigActionDO>> allSupportActions();

  ~MTConfigActionsViewController() override;

  std::shared_ptr<ui::CollectionView> collectionView() const { return collectionView_; }
  const std::vector<std::shared_ptr<MTConfigActionDO>>& supportActionsItems() const { return items_; }

  bool prefersFloatingActionViewHidden() const override { return true; }
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // ui::CollectionViewDataSource
  int numberOfItems(ui::CollectionView& c, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& c, ui::IndexPath p) override;
  // ui::CollectionViewDelegate
  void didSelectItem(ui::CollectionView& c, ui::IndexPath p) override;

 private:
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> layout_;
  std::vector<std::shared_ptr<MTConfigActionDO>> items_;
};
