#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/redemption/Redeem/MTRedeemPresenterProtocol.h"
#include "Source/redemption/Redeem/MTRedeemViewProtocol.h"
#include "Source/redemption/Redeem/MTRedeemViewSettingsDO.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"

namespace ui {
class SegmentedControl;
class View;
}  // namespace ui

// The redeem module's screen: a segmented control offering the ways to find a voucher (by name,
// by code, by scan) over a container area that shows one child screen at a time. It is the view
// the presenter talks to and passes the presenter's calls on to the child it shows.
class MTRedeemViewController : public MTModuleViewController<MTRedeemPresenterProtocol>,
                               public MTRedeemViewProtocol {
 public:
  // The option of a segment.
  static constexpr int kOptionName = 0;
  static constexpr int kOptionCode = 1;
  static constexpr int kOptionScan = 2;
  static constexpr double kSegmentWidth = 105;
  static constexpr const char* kScanSegue = "seg_redeemScan";
  static constexpr const char* kCodeSegue = "seg_redeemCode";
  static constexpr const char* kNameSegue = "seg_redeemName";

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewDidDisappear(bool animated) override;
  void localize() override;
  void customize() override;
  void prepareForSegue(ui::StoryboardSegue& segue, const std::shared_ptr<void>& sender) override;

  bool prefersFloatingActionViewHidden() const override { return false; }
  bool prefersFloatingActionViewVisible() const override { return true; }
  std::optional<std::vector<std::string>> incompatibleFloatingActionButtonOptions() const override;

  // The segmented control's value-changed action.
  void redeemTypeChangedAction();

  // MTRedeemViewProtocol
  void useViewSettings(const MTRedeemViewSettingsDO& settings) override;
  void showActivityIndicator() override;
  void hideActivityIndicator() override;
  void showError(const MTAbstractError& error) override;
  void showSuccessMessage() override;
  void showRedeemUsers(const std::vector<MTRedeemUserDO>& users, const std::string& query) override;
  void showProgress() override;
  void hideProgress() override;
  void showAutoRedeemWarning() override;
  void showScanRedeem() override;
  void showCodeRedeem() override;
  void showNameRedeem() override;
  // Passed to the child when it has one; NO otherwise.
  bool dismissModalView() override;

  // The container: the child shown, and the swap a container segue performs.
  std::shared_ptr<ui::View> container() const { return container_; }
  std::shared_ptr<ui::ViewController> currentViewController() const { return current_.lock(); }
  void switchToChild(const std::shared_ptr<ui::ViewController>& child);

  std::shared_ptr<ui::SegmentedControl> segmentedControl() const { return segmentedControl_; }
  // The control's width (105 pt per option).
  double segmentWidthConstraint() const { return segmentWidth_; }
  const std::vector<int>& redeemOptions() const { return redeemOptions_; }
  const std::optional<MTRedeemViewSettingsDO>& viewSettings() const { return viewSettings_; }

 private:
  void mt_buildSegments(const MTRedeemViewSettingsDO& settings);
  void mt_selectDefaultOption(const MTRedeemViewSettingsDO& settings);
  void mt_performChildSegue(const char* identifier);
  std::shared_ptr<MTRedeemCodeViewProtocol> mt_codeChild() const;

  std::shared_ptr<ui::SegmentedControl> segmentedControl_;
  std::shared_ptr<ui::View> container_;
  std::weak_ptr<ui::ViewController> current_;
  double segmentWidth_ = 0;
  std::vector<int> redeemOptions_;
  std::optional<MTRedeemViewSettingsDO> viewSettings_;
  bool segmentsBuilt_ = false;
};
