/*
 * Shows the presenter's merchants as a vertical list and reports taps back to it. loadView builds
 * the collection and registers both cell variants, viewDidLoad sets up the layout and connects
 * this controller as delegate and data source, and refreshView reloads the rows. The controller
 * stores no merchants: counts, rows and taps are each answered by asking the presenter at that
 * moment, and without a presenter the list is empty.
 */
#include "Source/account/MerchantSelector/KVMerchantSelectorViewController.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

void KVMerchantSelectorViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      "KVMerchantSelector", "KVMerchantSelectorViewController",
      [] { return std::make_shared<KVMerchantSelectorViewController>(); }, true);
}

KVMerchantSelectorViewController::~KVMerchantSelectorViewController() {
  // The accessor hands out the collection as a shared pointer, so it may outlive this controller
  // and must not keep calling it. The pointer is null if loadView never ran.
  if (merchantCollectionView_) {
    merchantCollectionView_->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>());
    merchantCollectionView_->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>());
  }
}

void KVMerchantSelectorViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->setBackgroundColor(ui::Color::white());
  setView(root);
  collectionViewLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  merchantCollectionView_ = std::make_shared<ui::CollectionView>(root->bounds(), collectionViewLayout_);
  merchantCollectionView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  merchantCollectionView_->setBackgroundColor(ui::Color::white());
  merchantCollectionView_->setAccessibilityIdentifier("merchant_selector_list");
  // Each variant has its own reuse identifier, so a recycled plain cell is not handed out for a
  // row that needs the identifier line.
  for (const bool withIdentifier : {false, true}) {
    const char* reuse = withIdentifier ? kIdentifierCellReuseIdentifier : kCellReuseIdentifier;
    merchantCollectionView_->registerCell(reuse, [withIdentifier, reuse] {
      auto cell = std::make_shared<KVMerchantSelectorCollectionViewCell>(withIdentifier);
      cell->setReuseIdentifier(reuse);
      // Must follow make_shared: it reaches the content view, which joins the cell only when the
      // cell is already owned.
      cell->awakeFromNib();
      return cell;
    });
  }
  root->addSubview(merchantCollectionView_);
}

void KVMerchantSelectorViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  setTitle(KVLocalizedString("login_select_merchant"));
  collectionViewLayout_->scrollDirection = ui::ScrollDirection::Vertical;
  // This is the width at load time; viewDidLayoutSubviews corrects it once the view gets its real
  // size.
  collectionViewLayout_->itemSize = {view()->width(), kItemHeight};
  collectionViewLayout_->minimumLineSpacing = 0;
  collectionViewLayout_->minimumInteritemSpacing = 0;
  auto self = sharedAs<KVMerchantSelectorViewController>();
  merchantCollectionView_->setDelegate(self);
  merchantCollectionView_->setDataSource(self);
}

void KVMerchantSelectorViewController::viewWillAppear(bool animated) {
  MTModuleViewController::viewWillAppear(animated);
  UIBarButtonItemRedemption::makeStatusBarBlack();
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false);
}

void KVMerchantSelectorViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  // Only a changed width invalidates the layout, for example 320 to 480 after a rotation. Without
  // the comparison every layout pass would invalidate the collection again.
  if (collectionViewLayout_->itemSize.width != view()->width()) {
    collectionViewLayout_->itemSize = {view()->width(), kItemHeight};
    collectionViewLayout_->invalidateLayout();
  }
}

// Needs the view to be loaded, since the collection does not exist before loadView.
void KVMerchantSelectorViewController::refreshView() { merchantCollectionView_->reloadData(); }

void KVMerchantSelectorViewController::showLoadingIndicator() { KXProgressHUD::show(); }

void KVMerchantSelectorViewController::hideLoadingIndicator() { KXProgressHUD::dismiss(); }

int KVMerchantSelectorViewController::numberOfItems(ui::CollectionView&, int section) {
  auto owner = presenter();
  return owner ? owner->numberOfItemsInSection(section) : 0;
}

std::shared_ptr<ui::CollectionViewCell> KVMerchantSelectorViewController::cellForItem(ui::CollectionView& collection,
                                                                                      ui::IndexPath p) {
  // Holding the presenter in a local keeps the same one for the whole call. If it is gone, item is
  // null and the row falls back to a blank plain cell.
  auto owner = presenter();
  auto item = owner ? owner->itemAtIndex(p.item(), p.section) : nullptr;
  const bool withIdentifier = item && item->shouldDisplayIdentifier();
  auto cell = std::dynamic_pointer_cast<KVMerchantSelectorCollectionViewCell>(
      collection.dequeueReusableCell(withIdentifier ? kIdentifierCellReuseIdentifier : kCellReuseIdentifier, p));
  if (!cell) return nullptr;
  // The identifier is passed only to the variant that displays it; the plain cell gets nullopt,
  // which clears its hidden label.
  cell->setupForMerchantName(item ? std::optional<std::string>(item->formattedName()) : std::nullopt,
                             withIdentifier ? item->identifier() : std::nullopt);
  // Set on every use, because a recycled cell still carries the previous merchant's value.
  // Identifier "42" gives "merchant_42"; a merchant without one gives just "merchant_".
  cell->setAccessibilityIdentifier("merchant_" + (item ? item->identifier().value_or("") : std::string()));
  return cell;
}

void KVMerchantSelectorViewController::didSelectItem(ui::CollectionView&, ui::IndexPath p) {
  // The merchant is looked up again by position, so the cells need no reference to the merchant
  // they show.
  if (auto owner = presenter()) owner->eventItemSelected(owner->itemAtIndex(p.item(), p.section));
}
