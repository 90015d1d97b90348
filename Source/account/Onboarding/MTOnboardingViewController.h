#pragma once

#include <memory>

#include "Source/account/Onboarding/MTOnboardingCollectionViewCell.h"
#include "Source/account/Onboarding/MTOnboardingFlowLayout.h"
#include "Source/account/Onboarding/MTOnboardingHeaderView.h"
#include "Source/account/Onboarding/MTOnboardingPresenterProtocol.h"
#include "Source/account/Onboarding/MTOnboardingViewProtocol.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/PageControl.h"

// The onboarding screen: the tour's pages side by side in a horizontally scrolling collection,
// the current page's title and subtitle floating above them, and a bar with skip, the page
// indicator and next; on the last page the bar fades out and the page's done button ends the
// tour. The page control is the screen's record of the current page.
class MTOnboardingViewController : public MTModuleViewController<MTOnboardingPresenterProtocol>,
                                   public MTOnboardingViewProtocol,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate,
                                   public MTOnboardingCollectionViewCellDelegate {
 public:
  static constexpr double kActionBarFadeDuration = 0.1;

  // The storyboards "MTOnboarding" and "MTOnboarding_iPhone" and the cell and header files.
  static void registerStoryboards();

  ~MTOnboardingViewController() override;

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation, double duration) override;
  void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

  void setup();
  void setupPageControl();
  void setupSkipButton();
  void setupNextButton();
  void registerCells();
  void registerHeaderView();

  // Collection
  int numberOfItems(ui::CollectionView& collection, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collection, ui::IndexPath p) override;
  std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& collection,
                                                                          const std::string& kind,
                                                                          ui::IndexPath p) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;

  // MTOnboardingCollectionViewCellDelegate: the done button.
  void onboardingCollectionViewCell(MTOnboardingCollectionViewCell& cell, ui::Button& doneButton) override;

  void didTapNextButton(ui::Control& sender);
  void didTapSkipButton(ui::Control& sender);
  // Escape is the skip button.
  bool escapePressed() override;
  void pageControlDidChange(ui::Control& sender);
  void showNextPageBasedOnCurrentPage(int page);
  void updateActionBarVisibility();
  void hideActionBar();
  void showActionBar();
  void finishOnboarding();

  void trackShowOnboarding();
  void trackSkipAction();
  void trackFinishAction();

  bool isLastPageVisible() const;
  bool isLastPageVisibleAtIndexPath(ui::IndexPath indexPath) const;

  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<MTOnboardingFlowLayout>& layout() const { return layout_; }
  const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
  const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
  const std::shared_ptr<ui::Button>& skipButton() const { return skipButton_; }
  const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
  const std::shared_ptr<MTOnboardingHeaderView>& headerView() const { return headerView_; }
  double contenOffsetX() const { return contenOffsetX_; }

 private:
  // A screen shown over others hears of a rotation only from the application's notification.
  void keepPageAfterRotation();
  int numberOfPages() const;
  std::shared_ptr<MTOnboardingTileDO> pageAt(int index) const;

  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<MTOnboardingFlowLayout> layout_;
  std::shared_ptr<ui::View> containerView_;
  std::shared_ptr<ui::PageControl> pageControl_;
  std::shared_ptr<ui::Button> skipButton_;
  std::shared_ptr<ui::Button> nextButton_;
  std::shared_ptr<MTOnboardingHeaderView> headerView_;
  double contenOffsetX_ = 0;
  foundation::ObserverToken orientationObserver_;
};
