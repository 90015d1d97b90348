/*
 * Builds the place list screen in code and fills it from the presenter. loadView creates the
 * label, layout and collection view, which the later steps rely on; viewDidLoad then sets the
 * column's size and connects the screen as data source and delegate. Counts and cards are pulled
 * from the presenter on each reload, and a tap goes back to it as the item at that index.
 */
#include "Source/account/PlaceSelector/MTPlaceSelectorViewController.h"

#include <algorithm>
#include <cmath>

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UILabelStyle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"

namespace {
// Under the phone's navigation bar the introduction moves up.
double introductionTop() { return ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Phone ? 12 : 40; }
constexpr double kIntroductionHeight = 60;
constexpr double kNarrowMargin = 12;
}  // namespace

void MTPlaceSelectorViewController::registerStoryboard() {
  ui::Storyboard::registerScene(
      "MTPlaceSelector", "MTPlaceSelectorViewController",
      [] { return std::make_shared<MTPlaceSelectorViewController>(); }, true);
}

// The collection view is handed out as a shared pointer and may outlive the screen, so its links
// back are cleared. It is null if the view was never loaded.
MTPlaceSelectorViewController::~MTPlaceSelectorViewController() {
  if (placeCollectionView_) {
    placeCollectionView_->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>());
    placeCollectionView_->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>());
  }
}

void MTPlaceSelectorViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  setView(root);
  introductionLabel_ = std::make_shared<ui::Label>(ui::Rect(0, introductionTop(), root->width(), kIntroductionHeight));
  introductionLabel_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  // Zero lines means no limit, so a long translation wraps within the label's height.
  introductionLabel_->setNumberOfLines(0);
  root->addSubview(introductionLabel_);
  collectionViewLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  // The list starts right below the introduction, at 72 on a phone (12 + 60) and at 100 elsewhere
  // (40 + 60). The height is kept from going negative on a very short screen.
  const double top = introductionTop() + kIntroductionHeight;
  placeCollectionView_ = std::make_shared<ui::CollectionView>(
      ui::Rect(0, top, root->width(), std::max(0.0, root->height() - top)), collectionViewLayout_);
  placeCollectionView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  placeCollectionView_->setAccessibilityIdentifier("place_selector_list");
  placeCollectionView_->registerCell(kCellReuseIdentifier, [] {
    auto cell = std::make_shared<MTPlaceSelectorCollectionViewCell>();
    cell->setReuseIdentifier(kCellReuseIdentifier);
    // The cell is made in code, not loaded from a nib, so its nib set-up has to be called by hand.
    cell->awakeFromNib();
    return cell;
  });
  root->addSubview(placeCollectionView_);
}

void MTPlaceSelectorViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  mt_setupFlowLayout();
  mt_setupCollectionView();
}

// At width 1024 the sides are (1024 - 600) / 2 = 212. At 375 that sum is negative, so the margin
// of 12 applies.
ui::EdgeInsets MTPlaceSelectorViewController::columnInsets(double width) const {
  const double side = std::max(kNarrowMargin, std::round((width - kItemWidth) / 2));
  return {0, side, 0, side};
}

void MTPlaceSelectorViewController::mt_setupFlowLayout() {
  collectionViewLayout_->scrollDirection = ui::ScrollDirection::Vertical;
  collectionViewLayout_->minimumLineSpacing = 20;
  const double width = view()->width();
  // Cards are 600 wide where there is room and otherwise fill the view between the margins: at
  // width 375 they are 375 - 24 = 351.
  collectionViewLayout_->itemSize = {std::min(kItemWidth, width - 2 * kNarrowMargin), kItemHeight};
  collectionViewLayout_->sectionInset = columnInsets(width);
}

void MTPlaceSelectorViewController::mt_setupCollectionView() {
  // Leaves 20 points free below the last card, the same as the gap between cards.
  placeCollectionView_->setContentInset({0, 0, 20, 0});
  placeCollectionView_->setBackgroundColor(ui::Color::white());
  auto self = sharedAs<MTPlaceSelectorViewController>();
  placeCollectionView_->setDelegate(self);
  placeCollectionView_->setDataSource(self);
}

// The view's width can change after viewDidLoad, for example on rotation. Going from 1024 to 768
// moves the side inset from 212 to 84, so the layout is updated and invalidated; a pass at an
// unchanged width leaves it alone.
void MTPlaceSelectorViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const double width = view()->width();
  const auto insets = columnInsets(width);
  if (collectionViewLayout_->sectionInset.left != insets.left) {
    collectionViewLayout_->itemSize = {std::min(kItemWidth, width - 2 * kNarrowMargin), kItemHeight};
    collectionViewLayout_->sectionInset = insets;
    collectionViewLayout_->invalidateLayout();
  }
}

void MTPlaceSelectorViewController::customize() {
  MTModuleViewController::customize();
  view()->setBackgroundColor(ui::Color::white());
  UILabelStyle::applySubtitleStyle(*introductionLabel_);
  introductionLabel_->setTextAlignment(ui::TextAlignment::Center);
}

void MTPlaceSelectorViewController::localize() {
  introductionLabel_->setText(KVLocalizedString("login_login_choose_location"));
}

// Makes the collection ask again for its count and cells, so the presenter must have saved its
// places before calling this.
void MTPlaceSelectorViewController::refreshView() { placeCollectionView_->reloadData(); }

// The indicator is reached through static calls rather than owned by this screen, so each show
// needs a matching hide from the presenter.
void MTPlaceSelectorViewController::showLoadingIndicator() { KXProgressHUD::show(); }

void MTPlaceSelectorViewController::hideLoadingIndicator() { KXProgressHUD::dismiss(); }

int MTPlaceSelectorViewController::numberOfItems(ui::CollectionView&, int section) {
  // Without a presenter the list is empty.
  auto owner = presenter();
  return owner ? owner->numberOfItemsInSection(section) : 0;
}

std::shared_ptr<ui::CollectionViewCell> MTPlaceSelectorViewController::cellForItem(ui::CollectionView& collection,
                                                                                   ui::IndexPath p) {
  auto cell = std::dynamic_pointer_cast<MTPlaceSelectorCollectionViewCell>(
      collection.dequeueReusableCell(kCellReuseIdentifier, p));
  if (!cell) return nullptr;
  auto owner = presenter();
  auto item = owner ? owner->itemAtIndex(p.item(), p.section) : nullptr;
  // Cells are reused, so all three texts are written each time, blank ones included; otherwise a
  // card could keep the texts of the place it showed before.
  cell->setPlaceName(item ? item->name().value_or("") : std::string());
  cell->setPlaceAddress(item ? item->formattedAddress().value_or("") : std::string());
  // Gives each card its own identifier for interface tests: place "42" becomes "place_42".
  cell->setAccessibilityIdentifier("place_" + (item ? item->identifier().value_or("") : std::string()));
  return cell;
}

void MTPlaceSelectorViewController::didSelectItem(ui::CollectionView&, ui::IndexPath p) {
  if (auto owner = presenter()) owner->eventItemSelected(owner->itemAtIndex(p.item(), p.section));
}
