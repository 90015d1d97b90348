/*
 * Shows the help actions as a fixed column of rows and passes a tap to the shared feature router.
 * loadView builds the collection view and its layout, and viewDidLoad fills the items and connects
 * the data source and delegate. viewWillAppear then measures the rows and sizes the pop-over to
 * them. Row position selects the item, while the item's action code selects the router call, so
 * rows can be reordered without touching the switch.
 */
#include "Source/account/Help/MTConfigActionsViewController.h"

#include "Source/account/Help/MTConfigActionCell.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/router/MTFeatureRouter.h"
#include "platform/ui/Storyboard.h"

void MTConfigActionsViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      "MTConfigActions", "MTConfigActionsViewController",
      [] { return std::make_shared<MTConfigActionsViewController>(); }, true);
}

// The title is a key, not display text; cellForItem translates it when the row is filled.
std::shared_ptr<MTConfigActionDO> MTConfigActionsViewController::faqItem() {
  return MTConfigActionDO::configActiontWithTitle("settings_faq", MTConfigActionDO::kFAQ);
}

std::shared_ptr<MTConfigActionDO> MTConfigActionsViewController::supportItem() {
  return MTConfigActionDO::configActiontWithTitle("settings_settings_support_email", MTConfigActionDO::kContactSupport);
}

std::shared_ptr<MTConfigActionDO> MTConfigActionsViewController::onboardingItem() {
  return MTConfigActionDO::configActiontWithTitle("setup_setup_get_started", MTConfigActionDO::kGettingStarted);
}

// The order here is the order on screen, and the first entry is the row drawn without a visible
// line.
std::vector<std::shared_ptr<MTConfigActionDO>> MTConfigActionsViewController::allSupportActions() {
  return {faqItem(), supportItem(), onboardingItem()};
}

// The collection view is shared and may outlive this controller, so it is detached here and makes
// no more calls to it.
MTConfigActionsViewController::~MTConfigActionsViewController() {
  if (collectionView_) {
    collectionView_->setDelegate(nullptr);
    collectionView_->setDataSource(nullptr);
  }
}

void MTConfigActionsViewController::loadView() {
  // A starting size of 250 by 150, three rows of 50. viewWillAppear replaces the collection view's
  // height with the measured one, so a fourth action needs no change here for that.
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, kWidth, kRowHeight * 3));
  root->setBackgroundColor(ui::Color::white());
  setView(root);
  layout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  layout_->itemSize = {kWidth, kRowHeight};
  layout_->minimumInteritemSpacing = 0;
  collectionView_ = std::make_shared<ui::CollectionView>(root->bounds(), layout_);
  collectionView_->setBackgroundColor(ui::Color::white());
  collectionView_->setAccessibilityIdentifier("config_actions");
  collectionView_->registerCell(MTConfigActionCell::kReuseIdentifier, [] { return MTConfigActionCell::create(); });
  root->addSubview(collectionView_);
}

void MTConfigActionsViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  layout_->minimumLineSpacing = 0;
  // The items are filled before the data source is attached, so the first count the collection
  // view asks for is already complete.
  items_ = allSupportActions();
  collectionView_->setDataSource(sharedAs<ui::CollectionViewDataSource>());
  collectionView_->setDelegate(sharedAs<ui::CollectionViewDelegate>());
}

void MTConfigActionsViewController::viewWillAppear(bool animated) {
  KVViewController::viewWillAppear(animated);
  const double height = collectionView_->frame().size.height;
  // The width is fixed before the layout runs, because the content height read below depends on
  // how many cells fit across. At 250 wide, one 250-wide cell fills a line.
  collectionView_->setFrame(ui::Rect(0, 0, kWidth, height));
  collectionView_->layoutIfNeeded();
  const double contentHeight = layout_->collectionViewContentSize().height;
  // Three rows of 50 with no line spacing make 150, which becomes the preferred height.
  setPreferredContentSize({kWidth, contentHeight});
  // The pop-over is exactly as tall as the rows.
  collectionView_->setFrame(ui::Rect(0, 0, kWidth, contentHeight));
}

int MTConfigActionsViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(items_.size()); }

std::shared_ptr<ui::CollectionViewCell> MTConfigActionsViewController::cellForItem(ui::CollectionView& c, ui::IndexPath p) {
  // The cast gives null if no cell comes back or it is of another class, and the row is then left
  // without a cell.
  auto cell = std::dynamic_pointer_cast<MTConfigActionCell>(c.dequeueReusableCell(MTConfigActionCell::kReuseIdentifier, p));
  if (!cell) return nullptr;
  if (p.row >= 0 && p.row < static_cast<int>(items_.size())) {
    cell->setTitle(KVLocalizedString(items_[p.row]->title()));
    cell->setAccessibilityIdentifier("config_action_" + std::to_string(p.row));
  }
  // Set on each use, since a reused cell may come from another position and still have that row's
  // line colour.
  cell->setFirstCell(p.row == 0);
  return cell;
}

void MTConfigActionsViewController::didSelectItem(ui::CollectionView& c, ui::IndexPath p) {
  // Deselecting comes before the checks, so the highlight clears even when the tap leads to no
  // action.
  c.deselectItem(p, true);
  if (p.row < 0 || p.row >= static_cast<int>(items_.size())) return;
  auto router = MTFeatureRouter::sharedRouter();
  if (!router) return;
  // The codes come from MTConfigActionDO; a new one needs a case here, as an unknown code falls to
  // the default and does nothing.
  switch (items_[p.row]->action()) {
    case MTConfigActionDO::kFAQ:
      router->presentFAQViewControllerAnimated(true);
      break;
    case MTConfigActionDO::kContactSupport:
      router->presentContactSupportViewControllerAnimated(true);
      break;
    case MTConfigActionDO::kGettingStarted:
      router->presentOnboardingViewControllerAnimated(true);
      break;
    default:
      break;
  }
}
