/*
 * Declares the screen shown after an un-pause, which the presenter reaches as
 * UnpauseSuccessViewProtocol and which reports back through UnpausePresenterProtocol.
 */
#pragma once

#include <memory>

#include "Source/growth/Unpause/UnpausePresenter.h"
#include "Source/shell/module/KVViewController.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The congratulations after an un-pause: stars, a short text and the button that ends the flow.
class UnpauseSuccessViewController : public KVViewController, public UnpauseSuccessViewProtocol {
 public:
  // Serves both as the name the scene is registered under and as the target of the success segue,
  // so the two cannot drift apart.
  static constexpr const char* kSceneIdentifier = "UnpauseSuccessViewController";

  void loadView() override;
  void viewDidLayoutSubviews() override;
  void customize() override;
  void localize() override;
  bool prefersFloatingActionViewHidden() const override { return true; }
  bool prefersFloatingActionViewVisible() const override { return false; }

  void setPresenter(const std::weak_ptr<UnpausePresenterProtocol>& presenter) override { presenter_ = presenter; }
  std::shared_ptr<UnpausePresenterProtocol> presenter() const { return presenter_.lock(); }
  void onReturnToDashboardPressed();

  const std::shared_ptr<ui::Label>& congratulationsLabel() const { return congratulationsLabel_; }
  const std::shared_ptr<ui::Label>& trackLabel() const { return trackLabel_; }
  const std::shared_ptr<KVPrimaryButton>& returnButton() const { return returnButton_; }

 private:
  // Weak because UnpausePresenter keeps its success view in a shared_ptr; a strong pointer back
  // would keep both alive for good.
  std::weak_ptr<UnpausePresenterProtocol> presenter_;
  // This and the views below are null until loadView() has run, and so are the results of their
  // accessors.
  std::shared_ptr<ui::ImageView> imageViewSuccess_;
  std::shared_ptr<ui::Label> congratulationsLabel_;
  std::shared_ptr<ui::Label> trackLabel_;
  std::shared_ptr<KVPrimaryButton> returnButton_;
  std::shared_ptr<ui::View> dividerView_;
};
