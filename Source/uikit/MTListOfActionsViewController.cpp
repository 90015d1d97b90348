/*
 * Builds the chooser and fills its list from a vector of texts. The factory makes sure the scene
 * exists, instantiates it and hands over the data; loading the view then creates and connects the
 * label and the list, and each layout pass sizes both and reloads the rows. A press comes back as
 * a row index, is turned into its text and goes to the stored callback.
 */
#include "Source/uikit/MTListOfActionsViewController.h"

#include "Source/uikit/MTListOfActionsCollectionViewCell.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"

namespace {
constexpr const char* kScene = "sb_listOfActions";
constexpr double kSubtitleHeight = 56;
}  // namespace

void MTListOfActionsViewController::registerScene() {
  // Both the storyboard and the scene in it are checked, so repeated calls from the factory
  // register the scene once.
  if (auto storyboard = ui::Storyboard::named(kStoryboard); storyboard && storyboard->hasScene(kScene)) return;
  ui::Storyboard::registerScene(
      kStoryboard, kScene, [] { return std::make_shared<MTListOfActionsViewController>(); }, true);
}

std::shared_ptr<MTListOfActionsViewController> MTListOfActionsViewController::initWithTitle(
    const std::string& title, const std::string& subtitle, std::vector<std::string> elements,
    LabelPressed onElementPressed) {
  registerScene();
  auto storyboard = ui::Storyboard::named(kStoryboard);
  // The cast also gives null when the initial controller is of another class, so callers have to
  // check the result.
  auto chooser = storyboard ? std::dynamic_pointer_cast<MTListOfActionsViewController>(
                                  storyboard->instantiateInitialViewController())
                            : nullptr;
  if (!chooser) return nullptr;
  chooser->setTitle(title);
  chooser->setSubtitle(subtitle);
  chooser->setElements(std::move(elements));
  chooser->setLabelPressed(std::move(onElementPressed));
  return chooser;
}

MTListOfActionsViewController::~MTListOfActionsViewController() {
  // The list is null if the view was never loaded. Otherwise it may outlive the chooser, since
  // collectionView() hands out shared pointers, and must not call back into a destroyed object.
  if (collectionView_) {
    collectionView_->setDataSource(nullptr);
    collectionView_->setDelegate(nullptr);
  }
}

void MTListOfActionsViewController::loadView() {
  ui::ViewController::loadView();
  subtitleLabel_ = std::make_shared<ui::Label>();
  subtitleLabel_->setNumberOfLines(0);
  collectionViewLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionView_ = std::make_shared<ui::CollectionView>(ui::Rect{}, collectionViewLayout_);
  collectionView_->setAccessibilityIdentifier("list_of_actions");
  collectionView_->registerCell(MTListOfActionsCollectionViewCell::kReuseIdentifier,
                                [] { return std::make_shared<MTListOfActionsCollectionViewCell>(); });
  view()->addSubview(subtitleLabel_);
  view()->addSubview(collectionView_);
}

void MTListOfActionsViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // The label takes the subtitle once, here; a later setSubtitle changes the stored string but not
  // the text on screen.
  subtitleLabel_->setText(subtitle_);
  subtitleLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(12));
  subtitleLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  collectionViewLayout_->minimumLineSpacing = 0;
  collectionViewLayout_->minimumInteritemSpacing = 0;
  collectionViewLayout_->sectionInset = {};
  view()->setBackgroundColor(ui::Color::white());
  collectionView_->setBackgroundColor(ui::Color::white());
  // Connected here and not in a constructor, because an object has no shared pointer to itself
  // until it is fully made.
  auto self = sharedAs<MTListOfActionsViewController>();
  collectionView_->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
  collectionView_->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));
}

void MTListOfActionsViewController::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  const ui::Rect bounds = view()->bounds();
  // In a 375 by 600 view the label gets x 20, y 12, width 335 and height 44, and the list starts
  // at y 56 with height 544. The lower bound of 0 keeps sizes from going negative in a view
  // smaller than the margins.
  subtitleLabel_->setFrame({20, 12, std::max(0.0, bounds.width() - 40), kSubtitleHeight - 12});
  collectionView_->setFrame({0, kSubtitleHeight, bounds.width(), std::max(0.0, bounds.height() - kSubtitleHeight)});
  collectionViewLayout_->itemSize = {bounds.width(), kItemHeight};
  // Rows are read again after each layout, which is also how elements replaced through setElements
  // reach the screen without a reload of their own.
  collectionView_->reloadData();
}

int MTListOfActionsViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(elements_.size()); }

std::shared_ptr<ui::CollectionViewCell> MTListOfActionsViewController::cellForItem(ui::CollectionView& collection,
                                                                                   ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<MTListOfActionsCollectionViewCell>(
      collection.dequeueReusableCell(MTListOfActionsCollectionViewCell::kReuseIdentifier, indexPath));
  if (!cell) cell = std::make_shared<MTListOfActionsCollectionViewCell>();
  if (indexPath.row >= 0 && indexPath.row < static_cast<int>(elements_.size())) {
    cell->setTitle(elements_[static_cast<std::size_t>(indexPath.row)]);
  }
  return cell;
}

std::optional<ui::Size> MTListOfActionsViewController::sizeForItem(ui::CollectionView& collection, ui::IndexPath) {
  return ui::Size{collection.frame().width(), kItemHeight};
}

void MTListOfActionsViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) {
  // An index outside the current elements is ignored, as the vector may have been replaced since
  // the rows were last loaded.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(elements_.size())) return;
  if (labelPressed_) labelPressed_(elements_[static_cast<std::size_t>(indexPath.row)]);
}
