#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Validated/MTValidatedCellDelegate.h"
#include "Source/redemption/Validated/MTValidatedPresenterProtocol.h"
#include "Source/redemption/Validated/MTValidatedViewProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/CollectionView.h"

namespace ui {
class CollectionViewFlowLayout;
}

// The validated module's screen: one large cell per voucher, with at most one cell's fine print
// expanded. The bill and tip typed for a voucher are kept here by voucher, so that they go with
// that voucher's redemption whichever cell shows it.
class MTValidatedViewController : public MTModuleViewController<MTValidatedPresenterProtocol>,
                                  public MTValidatedViewProtocol,
                                  public MTValidatedCellDelegate,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegate {
 public:
  // Space kept under the keyboard beyond its height.
  static constexpr double kKeyboardExtraInset = 124;

  ~MTValidatedViewController() override;
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void customize() override;
  void willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;
  std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const override;
  // A bill or tip typed for a voucher not redeemed yet stays on screen: Escape does nothing then
  // (the screen's own buttons redeem or close).
  bool escapePressed() override;

  // MTValidatedViewProtocol
  void showValidatedVouchers(const std::vector<MTValidatedDO>& vouchers) override;
  void showRedeemError(const std::optional<MTValidatedDO>& voucher, const MTAbstractError& error) override;
  void showProgress() override;
  void hideProgress() override;

  // MTValidatedCellDelegate
  void validatedCell(MTValidatedCell& cell, ui::Button& button, std::int64_t totalBillAmount,
                     std::int64_t tipBillAmount) override;
  void validatedCellDidChangeAmounts(MTValidatedCell& cell, std::int64_t totalBillAmount,
                                     std::int64_t tipBillAmount) override;

  // ui::CollectionViewDataSource and delegate
  int numberOfItems(ui::CollectionView& collection, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath path) override;
  void didSelectItem(ui::CollectionView& collection, ui::IndexPath path) override;
  std::optional<ui::Size> sizeForItem(ui::CollectionView& collection, ui::IndexPath path) override;
  std::optional<ui::EdgeInsets> insetForSection(ui::CollectionView& collection, int section) override;
  std::optional<double> minimumLineSpacing(ui::CollectionView& collection, int section) override;

  const std::vector<MTValidatedDO>& results() const { return results_; }
  const std::optional<ui::IndexPath>& expandedItem() const { return expandedItem_; }
  std::shared_ptr<ui::CollectionView> collectionView() const { return collectionView_; }
  // The cell showing an item, when it is on screen.
  std::shared_ptr<MTValidatedCell> cellAt(int item) const;

 private:
  bool mt_isExpandableItem(const ui::IndexPath& path) const;
  void mt_updateLayout();
  void mt_keyboardWillShow(const ui::Rect& keyboardFrame);
  void mt_keyboardWillHide();

  struct Amounts {
    std::int64_t total = 0;
    std::int64_t tip = 0;
  };
  std::vector<MTValidatedDO> results_;
  std::optional<ui::IndexPath> expandedItem_;
  std::map<std::string, Amounts> amounts_;
  std::shared_ptr<ui::CollectionViewFlowLayout> collectionViewLayout_;
  std::shared_ptr<ui::CollectionView> collectionView_;
};
