/*
 * Joins the cap editor's roles in one controller: the view its presenter drives, the data source
 * and delegate of its table, and the delegate of its text fields, option cells and result screen.
 * Calls from the controls go out as presenter events, while the CapIncreaseViewProtocol methods
 * bring the answers back. The controls are built in loadView, so their accessors return null
 * pointers before that, and the presenter should be answered only once viewDidLoad has announced
 * the view.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Source/growth/CapIncrease/CapIncreaseProtocols.h"
#include "Source/growth/CapIncrease/CapIncreaseResultViewController.h"
#include "Source/growth/CapIncrease/CapIncreaseViews.h"
#include "Source/growth/Tracking/CapIncreaseTracker.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

// The cap editor: percent and vouchers fields with a percent slider, the deal and its options
// with their selection, and the update button. It computes nothing: every edit goes to the
// presenter, and the display object that comes back fills every control at once.
class CapIncreaseViewController : public MTModuleViewController<CapIncreasePresenterProtocol>,
                                  public CapIncreaseViewProtocol,
                                  public ui::TextFieldDelegate,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public CapIncreaseOptionTableViewCellDelegate,
                                  public CapIncreaseResultViewControllerDelegate {
 public:
  static constexpr const char* kStoryboard = "CapIncrease";
  // Call once before opening the storyboard or showing a result, as both scenes are looked up by
  // name.
  static void registerStoryboard();

  // A whole number: an optional sign and digits, nothing else.
  static std::optional<std::int64_t> wholeNumber(const std::string& text);

  ~CapIncreaseViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;

  // CapIncreaseViewProtocol
  void updateViewWithDO(const std::shared_ptr<CapIncreaseDO>& capDO) override;
  // Shows a cap error in place of the editor's controls and leaves other errors to the base class.
  void showError(const MTAbstractError& error) override;
  // Pushes the result screen, or refreshes it if it is already on top.
  void showResultWithDO(const std::shared_ptr<CapIncreaseDO>& capDO) override;
  void showLoading(bool loading) override;

  // Actions
  void percentSliderValueChanged();
  void updateCap();
  // Returns false in every case: the typed text reaches the field through the presenter.
  bool shouldChangeCharactersInRange(ui::TextField& field, ui::Range range, const std::string& replacement) override;
  void cellSelected(CapIncreaseOptionTableViewCell& cell, bool selected) override;
  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

  // CapIncreaseResultViewControllerDelegate
  void didTapRetry() override;
  // Closes by tapping this screen's own left bar button item, which the result screen shares.
  void didTapDone() override;

  // Table
  int numberOfRows(ui::TableView& t, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t, ui::IndexPath p) override;
  std::optional<double> heightForRow(ui::TableView& t, ui::IndexPath p) override;

  // Null until the first updateViewWithDO with an object.
  const std::shared_ptr<CapIncreaseDO>& capDO() const { return capDO_; }
  const CapIncreaseTracker& tracker() const { return tracker_; }
  const std::shared_ptr<ui::View>& amountsView() const { return amountsView_; }
  const std::shared_ptr<ui::TextField>& percentTextField() const { return percentTextField_; }
  const std::shared_ptr<ui::TextField>& vouchersTextField() const { return vouchersTextField_; }
  const std::shared_ptr<CapIncreaseSlider>& percentSlider() const { return percentSlider_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<KVPrimaryButton>& actionButton() const { return actionButton_; }
  const std::shared_ptr<ui::View>& errorView() const { return errorView_; }
  const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }

 private:
  // The percent field read as 0 to 1; text that is not a whole number counts as 0.
  float percentFraction() const;

  std::shared_ptr<ui::View> amountsView_;
  std::shared_ptr<ui::TextField> percentTextField_;
  std::shared_ptr<ui::Label> percentTitleLabel_;
  std::shared_ptr<ui::TextField> vouchersTextField_;
  std::shared_ptr<ui::Label> vouchersTitleLabel_;
  std::shared_ptr<CapIncreaseSlider> percentSlider_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<KVPrimaryButton> actionButton_;
  std::shared_ptr<ui::View> errorView_;
  std::shared_ptr<ui::Label> errorLabel_;
  // Told of edits and updates even when there is no presenter.
  CapIncreaseTracker tracker_;
  // The object last shown. Rows and option indexes refer to it, so replace it together with a
  // table reload.
  std::shared_ptr<CapIncreaseDO> capDO_;
};
