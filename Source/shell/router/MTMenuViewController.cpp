/*
 * Shows the feature menu as a table, either as a fixed-width drawer with a shadow and divider at
 * its right edge or as a plain list filling the screen's width. loadView builds the views and then
 * starts listening for feature changes. A tapped row goes to the router by its position, and a
 * feature-change notification moves the highlight to the position it carries. The item list is
 * therefore the shared key: row, router index and tracking action all rely on its order.
 */
#include "Source/shell/router/MTObservation.h"
#include "Source/shell/router/MTMenuViewController.h"

#include <any>
#include <cairo.h>

#include "Source/shell/MTNotificationManager.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "Source/tracking/Tracking.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "Source/uikit/UINavigationBarShadow.h"
#include "Source/uikit/UIViewExtensions.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

namespace {
constexpr const char* kCellIdentifier = "cell";
}

MTMenuViewController::~MTMenuViewController() {
  mt_observation::remove(observer_);
}

void MTMenuViewController::setFeatureMenuItems(std::vector<std::shared_ptr<MTMenuItemDO>> items) {
  featureMenuItems_ = std::move(items);
  // Before the view is loaded there is no table to reload; the items are just kept, and the table
  // reads them once it exists.
  if (tableview_) tableview_->reloadData();
}

void MTMenuViewController::loadView() {
  const double width = drawerStyle_ ? kWidth : ui::Application::shared().screenBounds().size.width;
  // The height starts at 0 and comes from the flexible-height mask when the view is placed in its
  // container; the subviews made in setup grow the same way.
  auto view = std::make_shared<ui::View>(ui::Rect(0, 0, width, 0));
  view->setTranslatesAutoresizingMaskIntoConstraints(true);
  view->setAutoresizingMask(drawerStyle_ ? ui::Autoresizing::FlexibleHeight
                                         : ui::Autoresizing::FlexibleHeight | ui::Autoresizing::FlexibleWidth);
  view->setBackgroundColor(ui::Color::white());
  // The view must be set before setup, which reads it back to size and fill it.
  setView(view);
  setup();
  registerObserver();
}

void MTMenuViewController::setup() {
  auto root = view();
  const double pixel = UIViewExtensions::onePixelScreenScaleBasedLineWidth();
  // One device pixel is left free on the right for the drawer's divider.
  tableview_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, root->width() - pixel, root->height()));
  tableview_->setAutoresizingMask(ui::Autoresizing::FlexibleRightMargin | ui::Autoresizing::FlexibleHeight |
                                  ui::Autoresizing::FlexibleBottomMargin);
  tableview_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableview_->setBackgroundColor(ui::Color::clear());
  tableview_->setScrollEnabled(false);
  tableview_->registerCell(kCellIdentifier, [](const std::string& identifier) { return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier); });
  root->addSubview(tableview_);
  auto self = sharedAs<MTMenuViewController>();
  tableview_->setDelegate(self);
  tableview_->setDataSource(self);
  // The full-width list takes the whole bounds instead and returns early, so it gets neither
  // shadow nor divider.
  if (!drawerStyle_) {
    tableview_->setFrame(root->bounds());
    tableview_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    return;
  }

  // A 5 pt strip along the right edge, added after the table so that it lies over the rows. In a
  // 220 pt wide root it covers 215 to 220.
  auto shadow = std::make_shared<ui::ImageView>(ui::Rect(root->width() - 5, 0, 5, root->height()));
  shadow->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleHeight);
  shadow->setTranslatesAutoresizingMaskIntoConstraints(false);
  shadow->setImage(UINavigationBarShadow::MTMenuNavigationBarDropShadowWithHeight(1.0)->resizable({0, 0, 0, 0}));
  shadow->setContentMode(ui::ContentMode::ScaleToFill);
  root->addSubview(shadow);

  // Added last, the divider lies over the shadow and fills the pixel column the table left free.
  auto divider = std::make_shared<ui::View>(ui::Rect(root->width() - pixel, 0, pixel, root->height()));
  divider->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleHeight);
  divider->setBackgroundColor(UIColorMerchant::MTLightGrayColor());
  root->addSubview(divider);
}

void MTMenuViewController::registerObserver() {
  std::weak_ptr<MTMenuViewController> weak = sharedAs<MTMenuViewController>();
  observer_ = mt_observation::add(
      MTDashboardFeatureDidChangeNotification, [weak](const foundation::Notification& n) {
        auto self = weak.lock();
        if (!self) return;
        // The pointer form of any_cast gives null for another type, so only a payload posted as
        // exactly std::size_t moves the highlight; an int is ignored.
        if (const auto* index = std::any_cast<std::size_t>(&n.object)) self->setSelectedModuleIndex(*index);
      });
}

void MTMenuViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The drawer's bar: the logo image as the drawer shows it (its left 220 pt), no hairline.
  if (auto navigation = navigationController(); navigation && drawerStyle_) {
    auto bar = navigation->navigationBar();
    bar->setBackgroundImage(mt_barImage(bar->height()));
    // An image with nothing drawn in it replaces the bar's default hairline.
    bar->setShadowImage(ui::Image::draw({1, 1}, false, 1, [](cairo_t*) {}));
  }
  // Each appearance puts the highlight back on the first row; a later feature-change notification
  // can move it again.
  setSelectedModuleIndex(0);
}

void MTMenuViewController::setSelectedModuleIndex(std::size_t index) {
  // Ignored before the table exists and for positions past the end: with 4 items, 3 is the last
  // one accepted.
  if (!tableview_ || index >= featureMenuItems_.size()) return;
  const auto path = ui::IndexPath::forRow(static_cast<int>(index), 0);
  // A cell exists only for a row the table has made, so the selection is also recorded in the
  // table itself, without scrolling.
  if (auto cell = tableview_->cellForRow(path)) cell->setSelected(true);
  tableview_->selectRow(path, false, ui::TableViewScrollPosition::None);
}

int MTMenuViewController::numberOfRows(ui::TableView&, int) { return static_cast<int>(featureMenuItems_.size()); }

std::optional<double> MTMenuViewController::heightForRow(ui::TableView&, ui::IndexPath) { return kRowHeight; }

std::shared_ptr<ui::View> MTMenuViewController::mt_backgroundViewWithColor(ui::Color color) const {
  // The size is only a starting one, as the width follows the cell. Each call makes a new view
  // because a cell needs separate ones for its normal and selected states.
  auto view = std::make_shared<ui::View>(ui::Rect(0, 0, kWidth, 44));
  view->setBackgroundColor(color);
  view->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  return view;
}

std::shared_ptr<ui::Image> MTMenuViewController::mt_barImage(double barHeight) {
  // The logo image is drawn for a bar that reaches under the status bar (66 pt from the top of
  // the screen); this bar starts below the status bar, so it shows the image from there on, at
  // its own size: stretched into the bar's height the logo would be squashed.
  auto logoBar = UINavigationBarShadow::MTMenuNavigationBarImage();
  // A bar that has no height yet would give an empty image, so 44 pt is used instead.
  const double height = barHeight > 0 ? barHeight : 44;
  return ui::Image::draw({kWidth, height}, false, ui::Application::shared().screenScale(),
                         [logoBar](cairo_t* cr) {
                           // The negative offset pushes the status bar's part of the image above
                           // the canvas, where it is cut off.
                           ui::GraphicsContext(cr).drawImage(
                               *logoBar, {0, -kStatusBarHeight, logoBar->size().width, logoBar->size().height});
                         });
}

std::shared_ptr<ui::Image> MTMenuViewController::mt_iconImage(const std::string& name, double screenScale) {
  auto source = ui::Image::named(name);
  if (!source) return nullptr;
  // The scale sets the bitmap's pixels per point: a 20 pt icon would have 50 pixels a side at 2.5
  // and 25 at 1.25.
  const double scale = screenScale > 1 ? 2.5 : 1.25;
  auto remade = source->withScale(scale);
  // Drawn (and its SVG read) when the menu is first painted, not when the menu is made.
  auto icon = ui::Image::drawWhenUsed({kIconSize, kIconSize}, false, scale, [remade](cairo_t* cr) {
    ui::GraphicsContext context(cr);
    context.drawImage(*remade, {0, 0, kIconSize, kIconSize});
  });
  // As a template the icon keeps only its shape; its colour comes from the tint that cellForRow
  // sets on the image view.
  return icon->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate);
}

std::shared_ptr<ui::TableViewCell> MTMenuViewController::cellForRow(ui::TableView& t, ui::IndexPath indexPath) {
  auto cell = t.dequeueReusableCell(kCellIdentifier, indexPath);
  if (!cell) cell = std::make_shared<ui::TableViewCell>();
  // A row outside the items gets a bare cell. The sign is tested first, since a negative row cast
  // to size_t would become a huge number.
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= featureMenuItems_.size()) return cell;
  const auto& item = featureMenuItems_[static_cast<std::size_t>(indexPath.row)];
  cell->setBackgroundView(mt_backgroundViewWithColor(ui::Color::white()));
  cell->setSelectedBackgroundView(mt_backgroundViewWithColor(UIColorMerchant::MTBackgroundGrayColor()));
  cell->textLabel()->setText(item->title());
  if (auto font = UIFontRedemption1::MTLightFontWithSize(15)) cell->textLabel()->setFont(*font);
  cell->textLabel()->setTextColor(UIColorMerchant::MTMediumGrayColor());
  cell->imageView()->setImage(mt_iconImage(item->iconNameActive(), ui::Application::shared().screenScale()));
  cell->imageView()->setTintColor(UIColorMerchant::MTMediumGrayColor());
  // Built from the icon name and not the title, so the identifier stays the same in every
  // language.
  cell->setAccessibilityIdentifier("menu_" + item->iconNameActive());
  return cell;
}

void MTMenuViewController::didSelectRow(ui::TableView&, ui::IndexPath p) {
  const auto row = static_cast<std::size_t>(p.row);
  // The router is held weakly; if it is gone nothing opens, but the tap is still tracked.
  if (auto router = router_.lock()) router->presentModuleWithIndex(row, true, {});
  mt_trackMenuItemSelected(row);
}

void MTMenuViewController::mt_trackMenuItemSelected(std::size_t row) {
  // Actions are chosen by row position, not by presenter class, so this order is tied to that of
  // the menu items. Row 2 sends FEEDBACK_CLICK; row 4 and beyond send nothing.
  static const char* const kActions[] = {"DASHBOARD_CLICK", "REDEMPTION_CLICK", "FEEDBACK_CLICK", "PAYMENT_CLICK"};
  if (row >= 4) return;
  Tracking::GASendEventWithCategory("DRAWER", kActions[row], std::nullopt, std::nullopt);
}
