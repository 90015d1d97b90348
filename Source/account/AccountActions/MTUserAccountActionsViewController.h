/*
 * One object serves as the pop-over's screen and as its list's data source and delegate. loadView
 * creates the views, so their getters return null before it. viewDidLoad then fills the entries
 * and sets the section's height, on which sizing and layout rely.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/shell/module/KVViewController.h"
#include "platform/ui/CollectionView.h"

// Forward declarations are enough here, because the header only holds these types through shared
// pointers or passes them by reference.
class MTUserAccountActionDO;

namespace ui {
class CollectionViewFlowLayout;
class Control;
class Label;
class Switch;
}  // namespace ui

// The tablet's account pop-over ("MTUserAccountActions"): the administrator-mode switch on top
// for a user who may be administrator, and below it the account actions (change merchant,
// settings, log out). Every action goes through the router, which closes the pop-over first.
class MTUserAccountActionsViewController : public KVViewController,
                                           public ui::CollectionViewDataSource,
                                           public ui::CollectionViewDelegate {
 public:
  static constexpr const char* kStoryboard = "MTUserAccountActions";
  // Used for the preferred size and the rows; the layout of the section and the list's frame
  // follow the view's actual width.
  static constexpr double kWidth = 250;
  // The labels' fixed positions in viewDidLayoutSubviews are laid out for this height: the
  // description starts at 58 and may grow to 50. A change here needs a look at those numbers.
  static constexpr double kAdminSectionHeight = 112;

  static void registerStoryboard();

  // The entries and the two lists.
  static std::shared_ptr<MTUserAccountActionDO> changeMerchantItem();
  static std::shared_ptr<MTUserAccountActionDO> changePlaceItem();
  static std::shared_ptr<MTUserAccountActionDO> settingsItem();
  static std::shared_ptr<MTUserAccountActionDO> logoutItem();
  static std::vector<std::shared_ptr<MTUserAccountActionDO>> adminAccountActions();
  static std::vector<std::shared_ptr<MTUserAccountActionDO>> staffAccountActions();
  // The name of the logged-in merchant's place, if any.
  static std::optional<std::string> placeName();

  ~MTUserAccountActionsViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool prefersFloatingActionViewHidden() const override { return true; }

  void adminSwitchChangedAction(ui::Control& sender);
  void didTapLogoutAction();

  std::shared_ptr<ui::CollectionView> collectionView() const { return collectionView_; }
  std::shared_ptr<ui::View> adminView() const { return adminView_; }
  std::shared_ptr<ui::Label> adminTitle() const { return adminTitle_; }
  std::shared_ptr<ui::Label> adminState() const { return adminState_; }
  std::shared_ptr<ui::Label> adminStateDescription() const { return adminStateDescription_; }
  std::shared_ptr<ui::Switch> adminSwitch() const { return adminSwitch_; }
  // A plain number, not a layout constraint: 112 while the section is shown and 0 once it is
  // hidden.
  double adminViewHeightConstraint() const { return adminViewHeight_; }
  bool switchLastValue() const { return switchLastValue_; }
  // Returns a reference to the controller's own vector, so it must not be kept beyond the
  // controller's life. Empty until viewDidLoad.
  const std::vector<std::shared_ptr<MTUserAccountActionDO>>& accountActionsItems() const { return items_; }

  // ui::CollectionViewDataSource
  int numberOfItems(ui::CollectionView& c, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& c, ui::IndexPath p) override;
  // ui::CollectionViewDelegate
  void didSelectItem(ui::CollectionView& c, ui::IndexPath p) override;
  std::optional<ui::Size> sizeForItem(ui::CollectionView& c, ui::IndexPath p) override;
  std::optional<ui::EdgeInsets> insetForSection(ui::CollectionView& c, int s) override;
  std::optional<double> minimumLineSpacing(ui::CollectionView& c, int s) override;

 private:
  // Sets the switch, its remembered value and both texts together, so they agree; it does not
  // change the user's mode.
  void mt_showAdminSection(bool on);
  void mt_hideAdminSection();
  // These three ask the configuration manager on each call and keep no copy.
  static bool mt_isAdmin();
  static bool mt_canUserBeAdmin();
  static bool mt_isRedemptionOnly();

  std::shared_ptr<ui::CollectionView> collectionView_;
  std::shared_ptr<ui::CollectionViewFlowLayout> collectionViewLayout_;
  std::shared_ptr<ui::View> adminView_;
  std::shared_ptr<ui::Label> adminTitle_;
  std::shared_ptr<ui::Label> adminState_;
  std::shared_ptr<ui::Label> adminStateDescription_;
  std::shared_ptr<ui::Switch> adminSwitch_;
  // The one source for the section's height: the preferred size, the list's top edge and the
  // section's visibility derive from it.
  double adminViewHeight_ = kAdminSectionHeight;
  // The last switch value handled or set by code, compared in adminSwitchChangedAction to drop
  // repeats.
  bool switchLastValue_ = false;
  // Indexed by row in the list callbacks, which check the range first.
  std::vector<std::shared_ptr<MTUserAccountActionDO>> items_;
};
