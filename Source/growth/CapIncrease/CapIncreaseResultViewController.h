#pragma once

#include <memory>

#include "Source/growth/CapIncrease/CapIncreaseDO.h"
#include "Source/growth/CapIncrease/CapIncreaseViews.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "platform/ui/TableView.h"

class CapIncreaseResultViewControllerDelegate {
 public:
  virtual ~CapIncreaseResultViewControllerDelegate() = default;
  virtual void didTapRetry() = 0;
  virtual void didTapDone() = 0;
};

// How the sending went: a banner for success, partial success, failure, or an outcome not known
// (nothing refused, but some caps went unanswered), the options that took part with their
// outcome, and one button: done when nothing is left to send (everything accepted, or a cap set
// elsewhere meanwhile), else retry.
class CapIncreaseResultViewController : public KVViewController, public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
 public:
  static constexpr const char* kSceneIdentifier = "sb_capIncreaseResult";
  enum class ViewConfiguration {
    success = 0,
    someSuccess = 1,
    failure = 2,
    notKnown = 3,
    changedElsewhere = 4,
    // Nothing left to send: a cap holds what the merchant's own earlier update asked.
    earlierUpdateMade = 5
  };

  ~CapIncreaseResultViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool prefersFloatingActionViewHidden() const override { return true; }
  bool prefersFloatingActionViewVisible() const override { return false; }

  void setupWithDO(const std::shared_ptr<CapIncreaseDO>& capDO);
  void setCapDO(const std::shared_ptr<CapIncreaseDO>& capDO) { capDO_ = capDO; }
  const std::shared_ptr<CapIncreaseDO>& capDO() const { return capDO_; }
  void setDelegate(std::shared_ptr<CapIncreaseResultViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  void actionButtonTapped();
  ViewConfiguration viewConfiguration() const { return viewConfiguration_; }

  int numberOfRows(ui::TableView& t, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t, ui::IndexPath p) override;
  std::optional<double> heightForRow(ui::TableView& t, ui::IndexPath p) override;

  const std::shared_ptr<CapIncreaseBannerView>& bannerView() const { return bannerView_; }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<KVPrimaryButton>& actionButton() const { return actionButton_; }

 private:
  void refresh(const std::shared_ptr<CapIncreaseDO>& capDO);
  // The button closes the flow: nothing left to send.
  bool closes() const;

  std::shared_ptr<CapIncreaseBannerView> bannerView_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<KVPrimaryButton> actionButton_;
  std::shared_ptr<CapIncreaseDO> capDO_;
  // Held strongly: the cap screen below stays on the stack anyway.
  std::shared_ptr<CapIncreaseResultViewControllerDelegate> delegate_;
  ViewConfiguration viewConfiguration_ = ViewConfiguration::success;
};
