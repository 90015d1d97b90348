#pragma once

#include <memory>
#include <vector>

#include "Source/shell/router/MTMenuItemDO.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class MTFeatureRouter;

// The tablet's feature menu in the split view's drawer: one row per feature (icon and title).
// A tapped row asks the router for that feature and sends an analytics event; the selection
// follows every feature switch through the router's feature-change notification.
class MTMenuViewController : public ui::ViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate {
 public:
  static constexpr double kWidth = 220;
  static constexpr double kRowHeight = 48;
  static constexpr double kIconSize = 18;
  // The height of the status bar the logo bar image reaches under.
  static constexpr double kStatusBarHeight = 20;

  ~MTMenuViewController() override;

  void setRouter(const std::shared_ptr<MTFeatureRouter>& router) { router_ = router; }
  // The tablet's drawer (220 pt, logo bar, right-hand shadow and divider); off, the menu fills
  // its screen, as the phone's menu does. Set before the view loads.
  void setDrawerStyle(bool drawer) { drawerStyle_ = drawer; }
  bool drawerStyle() const { return drawerStyle_; }
  const std::vector<std::shared_ptr<MTMenuItemDO>>& featureMenuItems() const { return featureMenuItems_; }
  void setFeatureMenuItems(std::vector<std::shared_ptr<MTMenuItemDO>> items);
  const std::shared_ptr<ui::TableView>& tableview() const { return tableview_; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void setSelectedModuleIndex(std::size_t index);

  int numberOfRows(ui::TableView& t, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& t, ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& t, ui::IndexPath p) override;
  void didSelectRow(ui::TableView& t, ui::IndexPath p) override;

  // The icon drawn for a screen scale: remade at 2.5 (scale above 1) or 1.25, 18 x 18 points.
  static std::shared_ptr<ui::Image> mt_iconImage(const std::string& name, double screenScale);
  static void mt_trackMenuItemSelected(std::size_t row);
  // The drawer's bar background: the logo bar image, 220 pt wide, cut to the bar's height.
  static std::shared_ptr<ui::Image> mt_barImage(double barHeight);

 private:
  void setup();
  void registerObserver();
  std::shared_ptr<ui::View> mt_backgroundViewWithColor(ui::Color color) const;

  std::weak_ptr<MTFeatureRouter> router_;
  std::vector<std::shared_ptr<MTMenuItemDO>> featureMenuItems_;
  std::shared_ptr<ui::TableView> tableview_;
  foundation::ObserverToken observer_;
  bool drawerStyle_ = true;
};
