/*
 * Builds the tablet screen in code: an introduction label above a scrolling, centred column of
 * merchant cards. It keeps no merchants itself; counts, items and taps all go through the
 * presenter, which calls refreshView once its list has changed. loadView must create the layout
 * and the collection view before viewDidLoad configures them. The column's side insets depend on
 * the view's width, so they are worked out again whenever a layout pass finds a new width.
 */
#include "Source/account/MerchantSelector/MTMerchantSelectorViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UILabelStyle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"

namespace {
constexpr double kIntroductionTop = 40;
// Together with the top offset this puts the list at 40 + 60 = 100.
constexpr double kIntroductionHeight = 60;
}  // namespace

// The storyboard name is the one the presenter's defaultStoryboardName gives for idioms other than
// Phone; change both together.
void MTMerchantSelectorViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      "MTMerchantSelector", "MTMerchantSelectorViewController",
      [] { return std::make_shared<MTMerchantSelectorViewController>(); }, true);
}

MTMerchantSelectorViewController::~MTMerchantSelectorViewController() {
  // The collection view is null if loadView never ran. Otherwise both links to this controller are
  // cut, in case the list is still held elsewhere.
  if (merchantCollectionView_) {
    merchantCollectionView_->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>());
    merchantCollectionView_->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>());
  }
}

void MTMerchantSelectorViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  setView(root);
  introductionLabel_ = std::make_shared<ui::Label>(
      ui::Rect(0, kIntroductionTop, root->width(), kIntroductionHeight));
  introductionLabel_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  // Zero lines means no limit, so a long translation wraps within the label.
  introductionLabel_->setNumberOfLines(0);
  root->addSubview(introductionLabel_);
  collectionViewLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  const double top = kIntroductionTop + kIntroductionHeight;
  // A root 1024 high leaves 924 for the list; one lower than 100 gives height 0 instead of a
  // negative one.
  merchantCollectionView_ = std::make_shared<ui::CollectionView>(
      ui::Rect(0, top, root->width(), std::max(0.0, root->height() - top)), collectionViewLayout_);
  merchantCollectionView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  merchantCollectionView_->setAccessibilityIdentifier("merchant_selector_list");
  // Cells are created in code, not loaded from a nib, so awakeFromNib has to be called by hand.
  // The reuse identifier must be the one cellForItem dequeues with.
  merchantCollectionView_->registerCell(kCellReuseIdentifier, [] {
    auto cell = std::make_shared<MTMerchantSelectorCollectionViewCell>();
    cell->setReuseIdentifier(kCellReuseIdentifier);
    cell->awakeFromNib();
    return cell;
  });
  root->addSubview(merchantCollectionView_);
}

void MTMerchantSelectorViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  // The layout gets its item size and insets before the data source is attached and the list can
  // ask for cells.
  setupFlowLayout();
  setupCollectionView();
}

void MTMerchantSelectorViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  // The column stays centred at any width (a rotation included).
  const double spacing = std::round((view()->width() - kItemWidth) / 2);
  // Layout passes are frequent, so the layout is only invalidated when the spacing differs. The
  // formula must stay the same as in setupFlowLayout. A view 200 wider than the card gives a
  // spacing of 100: with 100 inset on each side exactly one card's width remains, hence a single
  // column. In a view narrower than the card the insets stop at 0.
  if (collectionViewLayout_->minimumInteritemSpacing != spacing) {
    collectionViewLayout_->minimumInteritemSpacing = spacing;
    collectionViewLayout_->sectionInset = {0, std::max(0.0, spacing), 0, std::max(0.0, spacing)};
    collectionViewLayout_->invalidateLayout();
  }
}

// Gives the layout its first values from the width at load time; viewDidLayoutSubviews corrects
// them once the real width is known.
void MTMerchantSelectorViewController::setupFlowLayout() {
  collectionViewLayout_->scrollDirection = ui::ScrollDirection::Vertical;
  collectionViewLayout_->itemSize = {kItemWidth, kItemHeight};
  const double spacing = std::round((view()->width() - kItemWidth) / 2);
  collectionViewLayout_->minimumInteritemSpacing = spacing;
  // A flow layout puts a single column at the left edge; the side insets centre it.
  collectionViewLayout_->sectionInset = {0, std::max(0.0, spacing), 0, std::max(0.0, spacing)};
  collectionViewLayout_->minimumLineSpacing = 10;
}

void MTMerchantSelectorViewController::setupCollectionView() {
  // Leaves 20 free below the last card when scrolled to the end.
  merchantCollectionView_->setContentInset({0, 0, 20, 0});
  merchantCollectionView_->setBackgroundColor(ui::Color::white());
  // Needs the controller to be owned by a shared_ptr already, which holds for one made by the
  // registered scene factory.
  auto self = sharedAs<MTMerchantSelectorViewController>();
  merchantCollectionView_->setDelegate(self);
  merchantCollectionView_->setDataSource(self);
}

void MTMerchantSelectorViewController::customize() {
  MTModuleViewController::customize();
  view()->setBackgroundColor(ui::Color::white());
  UILabelStyle::applySubtitleStyle(*introductionLabel_);
  introductionLabel_->setTextAlignment(ui::TextAlignment::Center);
}

void MTMerchantSelectorViewController::localize() {
  introductionLabel_->setText(KVLocalizedString("login_select_merchant"));
}

// Makes the list ask for its counts and cells again, so the presenter must have updated its items
// beforehand.
void MTMerchantSelectorViewController::refreshView() { merchantCollectionView_->reloadData(); }

void MTMerchantSelectorViewController::showLoadingIndicator() { KXProgressHUD::show(); }

void MTMerchantSelectorViewController::hideLoadingIndicator() { KXProgressHUD::dismiss(); }

int MTMerchantSelectorViewController::numberOfItems(ui::CollectionView&, int section) {
  auto owner = presenter();
  // Without a presenter the list is simply empty.
  return owner ? owner->numberOfItemsInSection(section) : 0;
}

std::shared_ptr<ui::CollectionViewCell> MTMerchantSelectorViewController::cellForItem(ui::CollectionView& collection,
                                                                                      ui::IndexPath p) {
  auto cell = std::dynamic_pointer_cast<MTMerchantSelectorCollectionViewCell>(
      collection.dequeueReusableCell(kCellReuseIdentifier, p));
  if (!cell) return nullptr;
  auto owner = presenter();
  auto item = owner ? owner->itemAtIndex(p.item(), p.section) : nullptr;
  // Cells are reused, so each value is set every time, even to nothing; otherwise a card could
  // keep the name or identifier of the merchant it showed before.
  cell->setMerchantName(item ? std::optional<std::string>(item->formattedName()) : std::nullopt);
  cell->setMerchantIdentifier(item && item->shouldDisplayIdentifier() ? item->identifier() : std::nullopt);
  // Carries the identifier even when the card doesn't display it: "M10" gives "merchant_M10", and
  // a missing one leaves just the prefix.
  cell->setAccessibilityIdentifier("merchant_" + (item ? item->identifier().value_or("") : std::string()));
  return cell;
}

void MTMerchantSelectorViewController::didSelectItem(ui::CollectionView&, ui::IndexPath p) {
  // An index past the end yields a null item, which the presenter ignores.
  if (auto owner = presenter()) owner->eventItemSelected(owner->itemAtIndex(p.item(), p.section));
}
