#pragma once

#include <memory>

#include "Source/growth/Unpause/UnpauseDealCardView.h"
#include "Source/growth/Unpause/UnpauseProtocols.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/KVSecondaryButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The un-pause offer: a heading, an illustration, the paused deal's card, and the not-now and
// un-pause buttons, which hand the deal to the presenter.
class UnpauseViewController : public MTModuleViewController<UnpausePresenterProtocol>, public UnpauseViewProtocol {
 public:
  static constexpr const char* kStoryboard = "Unpause";
  static constexpr double kPhoneSideMargin = 17;
  static void registerStoryboard();

  UnpauseViewController();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void localize() override;
  void customize() override;

  // UnpauseViewProtocol
  void showLoading(bool loading) override { showLoadingView(loading); }
  void showLoadingUnpause(bool loading) override;
  void showError(const MTAbstractError& error) override;
  void showRequestDetailError(const MTAbstractError& error) override;
  void setupWithDO(const std::shared_ptr<UnpauseDealDO>& deal) override;

  // Escape closes the screen without an answer.
  bool escapePressed() override;
  void notNowButtonPressed();
  void unpauseButtonPressed();

  const std::shared_ptr<UnpauseDealDO>& unpauseDO() const { return unpauseDO_; }
  const std::shared_ptr<ui::Label>& unpauseTitle() const { return unpauseTitle_; }
  const std::shared_ptr<KVSecondaryButton>& notNowButton() const { return notNowButton_; }
  const std::shared_ptr<KVPrimaryButton>& unpauseButton() const { return unpauseButton_; }
  const std::shared_ptr<UnpauseDealCardView>& dealCard() const { return dealCard_; }
  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<ui::View>& errorView() const { return errorView_; }
  double dealCardWidth() const { return dealCardWidth_; }
  double unpauseTitleWidth() const { return unpauseTitleWidth_; }
  double imageViewHeight() const { return imageViewHeight_; }

 private:
  std::shared_ptr<ui::Label> unpauseTitle_;
  std::shared_ptr<KVSecondaryButton> notNowButton_;
  std::shared_ptr<KVPrimaryButton> unpauseButton_;
  std::shared_ptr<UnpauseDealCardView> dealCard_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::View> errorView_;
  // The layout's constants (the scene's constraints).
  double dealCardWidth_ = 440;
  double unpauseTitleWidth_ = 440;
  double unpauseTitleTop_ = 30;
  double imageViewTop_ = 16;
  double imageViewHeight_ = 150;
  double dealCardTop_ = 16;
  std::shared_ptr<UnpauseDealDO> unpauseDO_;
  // From the confirmed un-pause until a failure lets the merchant try again: after the answer the
  // success screen is on its way, and a press meanwhile would ask and send once more.
  bool unpausing_ = false;
  ui::UserInterfaceIdiom interfaceIdiom_;
};
