/*
 * Lists the vouchers in a collection view and passes redeem taps to the presenter. New vouchers
 * replace results_ and reload the list, whose callbacks then build and measure cells from
 * results_, expandedItem_ and amounts_. Amounts typed in a cell come back through the cell
 * delegate and are stored by voucher identifier, so they outlast cell reuse and reloads. loadView
 * has to run before the rest, since the other methods use the collection view and its layout
 * unchecked.
 */
#include "Source/redemption/Validated/MTValidatedViewController.h"

#include <algorithm>

#include "Source/redemption/Validated/MTValidatedCell.h"
#include "Source/shell/module/MTAbstractError.h"
#include "Source/uikit/KXProgressHUD.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

// Covers a screen destroyed without viewWillDisappear having run.
MTValidatedViewController::~MTValidatedViewController() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void MTValidatedViewController::loadView() {
  MTModuleViewController::loadView();
  auto root = view();
  collectionViewLayout_ = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionView_ = std::make_shared<ui::CollectionView>(root->bounds(), collectionViewLayout_);
  collectionView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  collectionView_->setBackgroundColor(ui::Color::white());
  collectionView_->registerCell(MTValidatedCell::kReuseIdentifier, [] { return MTValidatedCell::create(); });
  root->addSubview(collectionView_);
  // The list is handed this screen as data source and delegate; viewWillDisappear takes both back
  // on leaving.
  auto self = sharedAs<MTValidatedViewController>();
  collectionView_->setDataSource(self);
  collectionView_->setDelegate(self);
}

void MTValidatedViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  // Cell sizes depend on the list's width, so a new frame needs a new layout. The comparison
  // spares that work on passes where nothing moved.
  if (collectionView_->frame() != view()->bounds()) {
    collectionView_->setFrame(view()->bounds());
    collectionViewLayout_->invalidateLayout();
  }
}

void MTValidatedViewController::customize() {
  MTModuleViewController::customize();
  view()->setBackgroundColor(ui::Color::white());
  collectionViewLayout_->minimumLineSpacing = 0;
  // Asked for last, with the list set up, because the answer ends in a reload of it.
  if (auto presenter = this->presenter()) presenter->eventUpdateView();
}

void MTValidatedViewController::viewWillAppear(bool animated) {
  MTModuleViewController::viewWillAppear(animated);
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Removed first so that appearing twice without disappearing between doesn't register the
  // handlers twice.
  center.removeObserver(this, ui::kKeyboardWillShowNotification);
  center.removeObserver(this, ui::kKeyboardWillHideNotification);
  // The handlers are stored in the notification center; a strong pointer in them would keep this
  // screen alive for as long as they stay registered.
  std::weak_ptr<MTValidatedViewController> weak = sharedAs<MTValidatedViewController>();
  center.addObserver(this, ui::kKeyboardWillShowNotification, [weak](const foundation::Notification& note) {
    auto self = weak.lock();
    auto it = note.userInfo.find(ui::kKeyboardFrameEndUserInfoKey);
    if (!self || it == note.userInfo.end()) return;
    // The pointer form of any_cast gives null for another type, so an unexpected value is ignored
    // instead of throwing.
    if (const auto* frame = std::any_cast<ui::Rect>(&it->second)) self->mt_keyboardWillShow(*frame);
  });
  center.addObserver(this, ui::kKeyboardWillHideNotification, [weak](const foundation::Notification&) {
    if (auto self = weak.lock()) self->mt_keyboardWillHide();
  });
}

void MTValidatedViewController::viewWillDisappear(bool animated) {
  MTModuleViewController::viewWillDisappear(animated);
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
  // Leaving for good: the list lets go of this screen.
  auto navigation = navigationController();
  // Being covered by another screen doesn't count, so the list still works on return. The
  // navigation controller is asked too, as its dismissal takes this screen with it.
  const bool leaving = isMovingFromParentViewController() || isBeingDismissed() ||
                       (navigation && navigation->isBeingDismissed());
  if (leaving) {
    collectionView_->setDelegate(nullptr);
    collectionView_->setDataSource(nullptr);
  }
}

std::optional<std::vector<std::string>> MTValidatedViewController::incompatibleFloatingActionButtonOptions() const {
  return std::vector<std::string>{"but_redeem"};
}

void MTValidatedViewController::mt_keyboardWillShow(const ui::Rect& keyboardFrame) {
  // The shorter side is taken as the keyboard's height, whichever way round the frame is reported:
  // 1024 by 352 gives 352 + 124 = 476, and so does 352 by 1024.
  const double bottom = std::min(keyboardFrame.width(), keyboardFrame.height()) + kKeyboardExtraInset;
  ui::EdgeInsets insets;
  insets.bottom = bottom;
  collectionView_->setContentInset(insets);
  collectionView_->setScrollIndicatorInsets(insets);
}

void MTValidatedViewController::mt_keyboardWillHide() {
  collectionView_->setContentInset({});
  collectionView_->setScrollIndicatorInsets({});
}

void MTValidatedViewController::willRotateToInterfaceOrientation(ui::InterfaceOrientation orientation,
                                                                 double duration) {
  MTModuleViewController::willRotateToInterfaceOrientation(orientation, duration);
  // The expanded cell is closed before the turn. Its item is read before the reset, and the state
  // is cleared even when the cell is off screen.
  if (expandedItem_) {
    if (auto cell = cellAt(expandedItem_->item())) cell->compressText();
    expandedItem_.reset();
    mt_updateLayout();
  }
  collectionViewLayout_->invalidateLayout();
}

// MARK: MTValidatedViewProtocol

void MTValidatedViewController::showValidatedVouchers(const std::vector<MTValidatedDO>& vouchers) {
  results_ = vouchers;
  // Expansion is kept by position: with item 2 expanded, a new list of two vouchers drops it,
  // while a list of three keeps it. amounts_ is left alone, so typed amounts survive the reload.
  if (expandedItem_ && expandedItem_->item() >= static_cast<int>(results_.size())) expandedItem_.reset();
  collectionView_->reloadData();
}

// Only the error is shown; the voucher that comes with it isn't used, and the list stays as it
// was.
void MTValidatedViewController::showRedeemError(const std::optional<MTValidatedDO>&, const MTAbstractError& error) {
  showError(error);
}

void MTValidatedViewController::showProgress() { KXProgressHUD::show(); }

void MTValidatedViewController::hideProgress() { KXProgressHUD::dismiss(); }

bool MTValidatedViewController::escapePressed() {
  // Goes through the vouchers on screen, not through amounts_, so amounts kept for a voucher no
  // longer listed don't hold Escape back. Neither do entries of zero and zero, or those of a used
  // voucher.
  for (const auto& voucher : results_) {
    if (voucher.status() == MTValidatedDO::kStatusUsed) continue;
    const auto typed = amounts_.find(voucher.identifier());
    if (typed != amounts_.end() && (typed->second.total != 0 || typed->second.tip != 0)) return true;
  }
  return MTModuleViewController::escapePressed();
}

// MARK: Cells

void MTValidatedViewController::validatedCell(MTValidatedCell& cell, ui::Button&, std::int64_t totalBillAmount,
                                              std::int64_t tipBillAmount) {
  // The item is looked up at the tap, since a reused cell may have shown another voucher before.
  // The range is checked before the cast to size_t, which would turn a negative item into a huge
  // index.
  const auto path = collectionView_->indexPathForCell(&cell);
  if (!path || path->item() < 0 || path->item() >= static_cast<int>(results_.size()) || isUnsafeAction()) return;
  if (auto presenter = this->presenter()) {
    presenter->eventRedeemVoucher(results_[static_cast<std::size_t>(path->item())].identifier(), totalBillAmount,
                                  tipBillAmount);
  }
}

void MTValidatedViewController::validatedCellDidChangeAmounts(MTValidatedCell& cell, std::int64_t totalBillAmount,
                                                              std::int64_t tipBillAmount) {
  // Without an identifier the amounts belong to no voucher, and such cells would all share one
  // entry.
  if (cell.voucherIdentifier().empty()) return;
  amounts_[cell.voucherIdentifier()] = Amounts{totalBillAmount, tipBillAmount};
}

int MTValidatedViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(results_.size()); }

std::shared_ptr<ui::CollectionViewCell> MTValidatedViewController::cellForItem(ui::CollectionView& collection,
                                                                              ui::IndexPath path) {
  auto cell = std::dynamic_pointer_cast<MTValidatedCell>(
      collection.dequeueReusableCell(MTValidatedCell::kReuseIdentifier, path));
  if (!cell || path.item() < 0 || path.item() >= static_cast<int>(results_.size())) return cell;
  cell->setDelegate(sharedAs<MTValidatedViewController>());
  const auto& voucher = results_[static_cast<std::size_t>(path.item())];
  cell->setupWithVoucher(voucher, mt_isExpandableItem(path));
  // A reused cell may still hold another voucher's amounts, so a voucher without an entry is set
  // to zero explicitly: a cell left at 5000 and 500 goes back to 0 and 0. Cells that already match
  // aren't touched.
  const auto kept = amounts_.find(voucher.identifier());
  const Amounts amounts = kept != amounts_.end() ? kept->second : Amounts{};
  if (cell->totalBillAmount() != amounts.total || cell->tipBillAmount() != amounts.tip) {
    cell->setAmounts(amounts.total, amounts.tip);
  }
  return cell;
}

std::shared_ptr<MTValidatedCell> MTValidatedViewController::cellAt(int item) const {
  return std::dynamic_pointer_cast<MTValidatedCell>(collectionView_->cellForItem(ui::IndexPath::forItem(item, 0)));
}

// True for the item that is expanded now, not for one that could be.
bool MTValidatedViewController::mt_isExpandableItem(const ui::IndexPath& path) const {
  return expandedItem_ && expandedItem_->section == path.section && expandedItem_->item() == path.item();
}

void MTValidatedViewController::didSelectItem(ui::CollectionView& collection, ui::IndexPath path) {
  collection.deselectItem(path, false);
  auto cell = cellAt(path.item());
  if (!cell) return;
  if (!mt_isExpandableItem(path)) {
    // The tapped cell may refuse, and is asked before anything changes, so a refusal leaves the
    // earlier cell open. With item 0 open and item 2 tapped, cell 2 expands, cell 0 is compressed
    // if on screen, and expandedItem_ becomes 2.
    if (!cell->didSelectCell(true)) return;
    if (expandedItem_) {
      if (auto previous = cellAt(expandedItem_->item())) previous->compressText();
    }
    expandedItem_ = path;
  } else {
    if (!cell->didSelectCell(false)) return;
    expandedItem_.reset();
  }
  mt_updateLayout();
}

void MTValidatedViewController::mt_updateLayout() {
  // The empty batch changes no items; it makes the layout ask for sizes again without reloading
  // the cells.
  collectionView_->performBatchUpdates([] {});
}

std::optional<ui::Size> MTValidatedViewController::sizeForItem(ui::CollectionView& collection, ui::IndexPath path) {
  if (path.item() < 0 || path.item() >= static_cast<int>(results_.size())) return std::nullopt;
  const double width = collection.bounds().width();
  // Uses the same expanded test as cellForItem, so that a cell's height and its content agree.
  return ui::Size{width, MTValidatedCell::calculateHeightForVoucher(results_[static_cast<std::size_t>(path.item())],
                                                                    width, mt_isExpandableItem(path))};
}

std::optional<ui::EdgeInsets> MTValidatedViewController::insetForSection(ui::CollectionView&, int) {
  return ui::EdgeInsets{};
}

// Matches the spacing set in customize; with the empty section insets, cells sit edge to edge.
std::optional<double> MTValidatedViewController::minimumLineSpacing(ui::CollectionView&, int) { return 0; }
