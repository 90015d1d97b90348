/*
 * Declares the screen that shows the impact report and answers its collection view itself, as data
 * source, delegate and receiver of the cards' help taps. It is driven through the view protocol;
 * what it then shows depends on the report last given, the kept request error and the selected
 * segment. The views are created in loadView, so calls that touch them have to come after it.
 */
#pragma once

#include <memory>
#include <optional>

#include "Source/growth/ImpactReport/ImpactReportError.h"
#include "Source/growth/ImpactReport/ImpactReportProtocols.h"
#include "Source/growth/ImpactReport/ImpactReportViews.h"
#include "Source/growth/Tracking/ImpactReportTracker.h"
#include "Source/shell/module/MTAbstractPresenter.h"
#include "Source/shell/module/MTModuleViewController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"

// The impact report: the tabs at the top, the cards of the selected tab in sections with a
// header each, or one of two panels (a failed request, a tab without figures) in their place.
class ImpactReportViewController : public MTModuleViewController<ImpactReportPresenterProtocol>,
                                   public ImpactReportViewProtocol,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate,
                                   public ImpactReportItemCollectionViewCellDelegate {
 public:
  static constexpr const char* kStoryboard = "ImpactReport";
  // Has to run before the scene is opened by its storyboard name.
  static void registerStoryboard();

  ~ImpactReportViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) override;
  void localize() override;
  void customize() override;

  // ImpactReportViewProtocol
  void showLoading(bool loading) override;
  // Replaces the whole report and redraws the selected tab; the selection itself is kept.
  void updateViewWithDO(const std::shared_ptr<ImpactReportDO>& report) override;
  void showError(const MTAbstractError& error) override;

  // Reads the selection from the control and takes no index, so the segment must already be
  // changed when this is called.
  void timeSlotsValueChanged();

  // Collection
  int numberOfSections(ui::CollectionView& c) override;
  int numberOfItems(ui::CollectionView& c, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& c, ui::IndexPath p) override;
  std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& c, const std::string& kind,
                                                                          ui::IndexPath p) override;

  // ImpactReportItemCollectionViewCellDelegate
  void helpTouchUpInside(const std::string& title, const std::string& body) override;

  // Null when there is no report or the index matches no tab.
  std::shared_ptr<ImpactReportTimeSlotDO> selectedTimeSlot() const;
  const std::shared_ptr<ImpactReportDO>& impactReport() const { return impactReport_; }
  const std::shared_ptr<ImpactReportTopView>& topView() const { return topView_; }
  const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<ui::CollectionViewFlowLayout>& collectionViewLayout() const { return collectionViewLayout_; }
  const std::shared_ptr<ui::View>& loadingView() const { return loadingView_; }
  const std::shared_ptr<ui::Label>& loadingLabel() const { return loadingLabel_; }
  const std::shared_ptr<ImpactReportErrorView>& errorView() const { return errorView_; }
  const std::shared_ptr<ImpactReportErrorView>& noDataErrorView() const { return noDataErrorView_; }
  double panelWidth() const { return panelWidth_; }
  double panelTop() const { return panelTop_; }
  double collectionTop() const { return collectionTop_; }

 private:
  void refresh();
  void showModuleError(const MTAbstractError& error);
  void layoutContent();
  // Reads the margins below, so on a phone they must be set first.
  ui::Size cardSize();
  void mt_applyIdiom();

  std::shared_ptr<ImpactReportDO> impactReport_;
  // Empty until showError receives an error that belongs to this report.
  std::optional<ImpactReportError> lastRequestError_;
  ImpactReportTracker tracker_;
  std::shared_ptr<ImpactReportTopView> topView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> collectionViewLayout_;
  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::View> loadingView_;
  std::shared_ptr<ui::Label> loadingLabel_;
  std::shared_ptr<ImpactReportErrorView> errorView_;
  std::shared_ptr<ImpactReportErrorView> noDataErrorView_;
  // The measures start with the phone's values; mt_applyIdiom sets them again for the idiom in
  // use.
  double panelWidth_ = 355;
  double panelTop_ = 12;
  double collectionTop_ = 0;
  // Fixed at 10 on a phone, recomputed from the width at each layout on a tablet.
  double collectionLeading_ = 10;
  double collectionTrailing_ = 10;
  // The idiom the present measures were made for, which can differ from the current one until the
  // next size change is handled.
  ui::UserInterfaceIdiom laidOutIdiom_ = ui::UserInterfaceIdiom::Phone;
};
