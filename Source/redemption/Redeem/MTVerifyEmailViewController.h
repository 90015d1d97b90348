/*
 * Declares a screen that is at once the presenter's view and the data source and delegate of its
 * own list. The presenter's data come in through showEmails and are kept in the result and name
 * fields; the list pulls its rows from them, and a selection goes back out to the presenter. The
 * views are created in loadView, so the accessors for them return null before that.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Redeem/MTRedeemPresenterProtocol.h"
#include "Source/redemption/Redeem/MTVerifyEmailViewProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/CollectionView.h"

namespace ui {
// Forward declarations are enough for types held by pointer; CollectionView.h is included in full
// because its data source and delegate are base classes here.
class CollectionViewFlowLayout;
class Label;
}  // namespace ui

// Stacked over the redeem screen when the vouchers of the chosen customer carry more than one
// e-mail address: the merchant picks the right one.
class MTVerifyEmailViewController : public MTModuleViewController<MTRedeemPresenterProtocol>,
                                    public MTVerifyEmailViewProtocol,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegate {
 public:
  void loadView() override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;
  // Makes the layout work out its row sizes again for the new width.
  void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;

  // MTVerifyEmailViewProtocol
  void showEmails(const std::vector<std::string>& emails, const std::optional<std::string>& firstName,
                  const std::optional<std::string>& lastName, const std::optional<std::string>& hashName) override;

  // ui::CollectionViewDataSource and delegate
  int numberOfItems(ui::CollectionView& collection, int section) override;
  // May return null when the dequeued cell is not an e-mail cell.
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath path) override;
  // Ends in the presenter's eventValidateWithFirstName unless the tap is dropped.
  void didSelectItem(ui::CollectionView& collection, ui::IndexPath path) override;
  std::optional<ui::Size> sizeForItem(ui::CollectionView& collection, ui::IndexPath path) override;
  std::optional<ui::EdgeInsets> insetForSection(ui::CollectionView& collection, int section) override;
  std::optional<double> minimumLineSpacing(ui::CollectionView& collection, int section) override;

  // In the order given to showEmails; a row's index is the index in this list.
  const std::vector<std::string>& results() const { return results_; }
  const std::optional<std::string>& firstName() const { return firstName_; }
  const std::optional<std::string>& lastName() const { return lastName_; }
  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<ui::Label> resultsIntroLabel() const { return resultsIntroLabel_; }
  std::shared_ptr<ui::View> resultsLineView() const { return resultsLineView_; }
  std::shared_ptr<ui::CollectionView> collectionView() const { return collectionView_; }

 private:
  std::vector<std::string> results_;
  std::optional<std::string> firstName_;
  std::optional<std::string> lastName_;
  // Has no accessor and is not displayed; it is kept to accompany the chosen address.
  std::optional<std::string> hashName_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> resultsIntroLabel_;
  std::shared_ptr<ui::View> resultsLineView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> collectionViewLayout_;
  std::shared_ptr<ui::CollectionView> collectionView_;
};
