/*
 * Holds the widgets and state of a screen that looks up customers by typed name, and serves as its
 * own text field delegate and as data source and delegate of its collection view. In the
 * presenter, a query enters through eventUpdateVouchersQuery and its answer comes back as
 * showRedeemUsers; a chosen customer enters through eventValidateWithFirstName, which brackets its
 * lookup with showProgress and hideProgress. The found users, the watermark and two layout offsets
 * are the plain state kept here; the rest are shared pointers to views.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Redeem/MTRedeemNameViewProtocol.h"
#include "Source/redemption/Redeem/MTRedeemPresenterProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TextField.h"

namespace ui {
// Forward declarations are enough for these types because the header merely holds shared pointers
// to them. The text field and collection view headers are included in full, since their delegate
// types are base classes here.
class ActivityIndicatorView;
class CollectionViewFlowLayout;
class Label;
}  // namespace ui

// The redeem container's child that finds vouchers by the customer's name: a name field, and the
// matching customers as a list. The search itself runs in the interactor after a pause in typing;
// choosing a customer selects that customer's vouchers.
class MTRedeemNameViewController : public MTModuleViewController<MTRedeemPresenterProtocol>,
                                   public MTRedeemNameViewProtocol,
                                   public ui::TextFieldDelegate,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate {
 public:
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;
  void touchesBegan(const ui::Touch& touch) override;
  void willMoveToParentViewController(const std::shared_ptr<ui::ViewController>& parent) override;
  void willAnimateRotationToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;

  bool prefersFloatingActionViewHidden() const override { return false; }
  std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const override;
  // Sends the mode-switch drop-off first.
  bool dismissModalView() override;

  // MTRedeemNameViewProtocol
  void useViewSettings(const MTRedeemViewSettingsDO& settings) override;
  // The presenter calls this when a query starts a request and calls hideActivityIndicator when
  // one does not, so either can arrive several times in a row and must tolerate repetition.
  void showActivityIndicator() override;
  void hideActivityIndicator() override;
  // The presenter hides the activity indicator before it passes on a failed query or a failed
  // validation.
  void showError(const MTAbstractError& error) override;
  void showSuccessMessage() override;
  // The list arrives free of duplicates and already sorted by the presenter, and it can be empty.
  // The indicator is still due to be hidden at this point, as didQuery does that after this call.
  void showRedeemUsers(const std::vector<MTRedeemUserDO>& users, const std::string& query) override;
  // The presenter also calls hideProgress when a code validation ends, with no showProgress before
  // it, so hiding must work with no overlay up.
  void showProgress() override;
  void hideProgress() override;

  // ui::TextFieldDelegate
  void textFieldDidBeginEditing(ui::TextField& field) override;
  void textFieldDidEndEditing(ui::TextField& field) override;
  bool textFieldShouldReturn(ui::TextField& field) override;

  // ui::CollectionViewDataSource and delegate
  int numberOfItems(ui::CollectionView& collection, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath path) override;
  void didSelectItem(ui::CollectionView& collection, ui::IndexPath path) override;
  // This and the next two return optionals, which keeps "no answer" distinct from a size, inset or
  // spacing of zero.
  std::optional<ui::Size> sizeForItem(ui::CollectionView& collection, ui::IndexPath path) override;
  std::optional<ui::EdgeInsets> insetForSection(ui::CollectionView& collection, int section) override;
  std::optional<double> minimumLineSpacing(ui::CollectionView& collection, int section) override;

  // Returns a reference to the member itself, so a caller that wants to keep the users beyond the
  // next change must copy them.
  const std::optional<std::vector<MTRedeemUserDO>>& results() const { return results_; }
  std::size_t searchTermLengthWatermark() const { return searchTermLengthWatermark_; }
  std::shared_ptr<ui::TextField> nameTextField() const { return nameTextField_; }
  std::shared_ptr<ui::Label> placeholderLabel() const { return placeholderLabel_; }
  // Gives the stored offset as a number, not a constraint object; topMessageViewBottomConstraint
  // does the same for the banner.
  double placeholderBottomConstraint() const { return placeholderBottom_; }
  std::shared_ptr<ui::View> bottomLineView() const { return bottomLineView_; }
  std::shared_ptr<ui::View> resultsLineView() const { return resultsLineView_; }
  std::shared_ptr<ui::Label> errorLabel() const { return errorLabel_; }
  std::shared_ptr<ui::Label> resultsIntroLabel() const { return resultsIntroLabel_; }
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator() const { return activityIndicator_; }
  std::shared_ptr<ui::Label> noResultsLabel() const { return noResultsLabel_; }
  std::shared_ptr<ui::CollectionView> collectionView() const { return collectionView_; }
  std::shared_ptr<ui::View> topMessageView() const { return topMessageView_; }
  std::shared_ptr<ui::Label> topMessageLabel() const { return topMessageLabel_; }
  double topMessageViewBottomConstraint() const { return topMessageBottom_; }

 private:
  void mt_textChanged();
  void mt_clearError();
  void mt_clearList();
  void mt_updateListVisibility();
  void mt_focusedState();
  void mt_restingState();
  bool mt_errorShowing() const;
  // Derives visibility from the offset instead of a separate flag: 0 reads as hidden, 40 as
  // showing. Code that moves the banner must therefore leave the offset at zero or below when
  // hiding it.
  bool mt_bannerShowing() const { return topMessageBottom_ > 0; }
  void mt_hideBanner();
  void mt_sendModeSwitchDropOff();

  // Being optional, it can tell "no results held" from a search that found nobody, which is an
  // empty vector.
  std::optional<std::vector<MTRedeemUserDO>> results_;
  // Unsigned, so compare it with a text length instead of subtracting: 2 minus 3 would wrap to a
  // huge value.
  std::size_t searchTermLengthWatermark_ = 0;
  // The view pointers start null, and the accessors above hand them out unchecked, so a caller
  // that comes before they are assigned gets null.
  std::shared_ptr<ui::TextField> nameTextField_;
  std::shared_ptr<ui::Label> placeholderLabel_;
  std::shared_ptr<ui::View> bottomLineView_;
  std::shared_ptr<ui::View> resultsLineView_;
  std::shared_ptr<ui::Label> errorLabel_;
  std::shared_ptr<ui::Label> resultsIntroLabel_;
  std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
  std::shared_ptr<ui::Label> noResultsLabel_;
  std::shared_ptr<ui::CollectionViewFlowLayout> collectionViewLayout_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::View> topMessageView_;
  std::shared_ptr<ui::Label> topMessageLabel_;
  double placeholderBottom_ = 0;
  // Starts at zero, so mt_bannerShowing is false until something raises it.
  double topMessageBottom_ = 0;
};
