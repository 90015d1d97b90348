/*
 * Shows a voucher as a table of two or three rows with an update button below, and raises both
 * above the keyboard. loadView builds the views, viewDidLoad wires them and asks the presenter to
 * load, and updateViewWithDO stores the voucher and reloads the table from it. Edits come back
 * through billSectionDataChanged, which keeps the amounts and switches the button; pressing it
 * sends them to the presenter. Layout depends on bottomConstraint_, the current shift for the
 * keyboard, and on whether the button is hidden.
 */
#include "Source/vouchers/Detail/VoucherDetailViewController.h"

#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIBarButtonItemRedemption.h"
#include "Source/vouchers/Detail/VoucherDetailTitleTableViewCell.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {

// The keyboard's height and animation time from a notification; nothing when either is missing.
std::optional<std::pair<double, double>> keyboardOf(const foundation::Notification& note) {
  auto frame = note.userInfo.find(ui::kKeyboardFrameEndUserInfoKey);
  auto duration = note.userInfo.find(ui::kKeyboardAnimationDurationUserInfoKey);
  if (frame == note.userInfo.end() || duration == note.userInfo.end()) return std::nullopt;
  // The pointer form of any_cast gives null for a value of another type instead of throwing, so an
  // unexpected entry ends as nothing.
  const auto* rect = std::any_cast<ui::Rect>(&frame->second);
  const auto* seconds = std::any_cast<double>(&duration->second);
  if (!rect || !seconds) return std::nullopt;
  return std::make_pair(rect->height(), *seconds);
}
}  // namespace

VoucherDetailViewController::~VoucherDetailViewController() {
  // Observers are registered under this address, so they must be gone before the object is, even
  // if the screen was never told to disappear.
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void VoucherDetailViewController::loadView() {
  MTModuleViewController::loadView();
  view()->setBackgroundColor(ui::Color::white());
  tableView_ = std::make_shared<ui::TableView>(view()->bounds());
  tableView_->registerCell(VoucherDetailTitleTableViewCell::kReuseIdentifier,
                           [](const std::string&) { return VoucherDetailTitleTableViewCell::create(); });
  tableView_->registerCell(VoucherDetailStatusTableViewCell::kReuseIdentifier,
                           [](const std::string&) { return VoucherDetailStatusTableViewCell::create(); });
  tableView_->registerCell(VoucherDetailBillTotalTableViewCell::kReuseIdentifier,
                           [](const std::string&) { return VoucherDetailBillTotalTableViewCell::create(); });
  updateButton_ = std::make_shared<KVPrimaryButton>();
  updateButton_->setAccessibilityLabel("voucher_detail_update");
  view()->addSubview(tableView_);
  view()->addSubview(updateButton_);
  // This cell is never added to the table; heightForRow fills it to measure the status row.
  sizingCell_ = VoucherDetailStatusTableViewCell::create();
}

void VoucherDetailViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  // The button stays hidden until a voucher with a visible bill arrives in updateViewWithDO.
  updateButton_->setHidden(true);
  updateButton_->setEnabled(false);
  auto self = sharedAs<VoucherDetailViewController>();
  updateButton_->addTarget(self, &VoucherDetailViewController::updateButtonPressed, ui::ControlEvent::TouchUpInside);
  tableView_->setAllowsSelection(false);
  tableView_->setEstimatedRowHeight(700);
  tableView_->setRowHeight(ui::TableView::kAutomaticDimension);
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  // Asked for after the data source and delegate are set, so an answer that comes at once finds a
  // table ready to reload.
  if (auto presenter = this->presenter()) presenter->eventViewReady();
  // The back button belongs to this screen's navigation item, so its callback holds the screen
  // weakly to avoid a cycle.
  std::weak_ptr<VoucherDetailViewController> weak = self;
  auto back = UIBarButtonItemRedemption::backBarButtonItem([weak](ui::BarButtonItem&) {
    if (auto screen = weak.lock()) screen->onBackAction();
  });
  // Template mode draws the image in the tint colour instead of its own colours.
  if (auto image = back->image()) back->setImage(image->withRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
  navigationItem()->setLeftBarButtonItem(back);
}

void VoucherDetailViewController::viewWillAppear(bool animated) {
  MTModuleViewController::viewWillAppear(animated);
  // Observed while the screen shows, so that a screen shown again still moves its content.
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Removing first keeps a single registration for each notification, even if the screen appears
  // twice without disappearing in between; otherwise the shift would be handled twice.
  center.removeObserver(this);
  std::weak_ptr<VoucherDetailViewController> weak = sharedAs<VoucherDetailViewController>();
  center.addObserver(this, ui::kKeyboardWillShowNotification, [weak](const foundation::Notification& note) {
    if (auto self = weak.lock()) self->keyboardWillShow(note);
  });
  center.addObserver(this, ui::kKeyboardWillHideNotification, [weak](const foundation::Notification& note) {
    if (auto self = weak.lock()) self->keyboardWillHide(note);
  });
}

void VoucherDetailViewController::viewWillDisappear(bool animated) {
  MTModuleViewController::viewWillDisappear(animated);
  foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void VoucherDetailViewController::viewDidLayoutSubviews() {
  MTModuleViewController::viewDidLayoutSubviews();
  const ui::Rect b = view()->bounds();
  // A hidden button reserves no room, so the table reaches down to the bottom edge or the
  // keyboard.
  const double buttonArea = updateButton_->isHidden() ? 0 : kButtonHeight + 32;
  const double bottom = b.height() - bottomConstraint_;
  // Kept at 0 or more, since a high keyboard on a low screen could otherwise give a negative
  // height.
  tableView_->setFrame({0, 0, b.width(), std::max(0.0, bottom - buttonArea)});
  // The margins are 16 until the button reaches 400: a width of 375 gives 343, while a width of
  // 768 gives 400, centred at x = 184.
  const double buttonWidth = std::min(b.width() - 32, 400.0);
  updateButton_->setFrame({(b.width() - buttonWidth) / 2, bottom - kButtonHeight - 16, buttonWidth, kButtonHeight});
}

void VoucherDetailViewController::localize() {
  MTModuleViewController::localize();
  setTitle(KVLocalizedString("voucher_search_voucher_detail"));
  // When embedded in another screen, that screen's title is set too. A navigation controller is
  // left out because it takes its title from the screen it shows.
  if (auto parent = parentViewController(); parent && !std::dynamic_pointer_cast<ui::NavigationController>(parent)) {
    parent->setTitle(KVLocalizedString("voucher_search_voucher_detail"));
  }
}

void VoucherDetailViewController::customize() {
  MTModuleViewController::customize();
  updateButton_->setTitle(KVLocalizedString("redemption_history_update_total"));
}

// MARK: VoucherDetailViewProtocol

void VoucherDetailViewController::updateViewWithDO(const std::shared_ptr<VoucherDetailDO>& voucher) {
  voucherDO_ = voucher;
  tableView_->reloadData();
  // A null voucher hides the button as well.
  updateButton_->setHidden(!(voucher && voucher->billSectionVisible));
  // The fields now show the stored amounts, so there is nothing to send until
  // billSectionDataChanged reports a difference.
  updateButton_->setEnabled(false);
  // Showing or hiding the button changes the room left for the table, which is worked out in
  // viewDidLayoutSubviews.
  view()->setNeedsLayout();
}

void VoucherDetailViewController::showError(const MTAbstractError& error) { MTModuleViewController::showError(error); }

void VoucherDetailViewController::showLoading(bool show) { showLoadingView(show); }

void VoucherDetailViewController::showLoadingUpdate(bool show) {
  if (show) {
    KXProgressHUD::show();
  } else {
    KXProgressHUD::dismiss();
  }
}

// MARK: Actions

void VoucherDetailViewController::onBackAction() {
  // The presenter is told before the pop, while the screen is still in place, so the list learns
  // of a change before it is shown again.
  if (auto presenter = this->presenter()) presenter->eventViewDidReturn();
  if (auto navigation = navigationController()) navigation->popViewController(true);
}

void VoucherDetailViewController::updateButtonPressed() {
  // Both amounts are needed; they are empty until the bill row has reported a first edit.
  if (!newAmount_ || !newTipAmount_) return;
  // Editing ends before the amounts are read, so a last change reported while it ends is still
  // sent.
  tableView_->endEditing(true);
  if (auto presenter = this->presenter()) presenter->eventUpdateBillTotal(*newAmount_, *newTipAmount_);
}

void VoucherDetailViewController::keyboardWillShow(const foundation::Notification& note) {
  const auto keyboard = keyboardOf(note);
  if (!keyboard) return;
  // Settles pending layout first, so that the animation covers just the shift for the keyboard.
  view()->layoutIfNeeded();
  // The notification can come again while the keyboard is up. From a shift of 0, a height of 300
  // raises the content to 300; a second 300 is then ignored instead of making it 600.
  if (bottomConstraint_ >= keyboard->first) return;
  std::weak_ptr<VoucherDetailViewController> weak = sharedAs<VoucherDetailViewController>();
  const double height = keyboard->first;
  ui::View::animate(keyboard->second, [weak, height] {
    auto self = weak.lock();
    if (!self) return;
    // The shift is applied inside the animation and followed by layoutIfNeeded, so the new frames
    // are set within it and move with the keyboard.
    self->bottomConstraint_ += height;
    self->view()->setNeedsLayout();
    self->view()->layoutIfNeeded();
    self->scrollToLastRow();
  });
}

void VoucherDetailViewController::keyboardWillHide(const foundation::Notification& note) {
  const auto keyboard = keyboardOf(note);
  if (!keyboard) return;
  // While an amount is being edited the content stays raised.
  if (isBillEditing_) return;
  view()->layoutIfNeeded();
  // Without a matching earlier shift there is nothing to undo: at a shift of 0, subtracting 300
  // would push the content below the screen.
  if (keyboard->first > bottomConstraint_) return;
  std::weak_ptr<VoucherDetailViewController> weak = sharedAs<VoucherDetailViewController>();
  const double height = keyboard->first;
  ui::View::animate(keyboard->second, [weak, height] {
    auto self = weak.lock();
    if (!self) return;
    self->bottomConstraint_ -= height;
    self->view()->setNeedsLayout();
    self->view()->layoutIfNeeded();
    self->scrollToLastRow();
  });
}

void VoucherDetailViewController::scrollToLastRow() {
  const int rows = numberOfRows(*tableView_, 0);
  // With no voucher there are no rows, and row -1 would not be valid.
  if (rows >= 1) tableView_->scrollToRow(ui::IndexPath::forRow(rows - 1, 0), ui::TableViewScrollPosition::Bottom, true);
}

// MARK: Table

int VoucherDetailViewController::numberOfRows(ui::TableView&, int) {
  if (!voucherDO_) return 0;
  // The bill row comes last, so leaving it out does not move the other two; cellForRow and
  // heightForRow rely on this order.
  return voucherDO_->billSectionVisible ? 3 : 2;
}

std::shared_ptr<ui::TableViewCell> VoucherDetailViewController::cellForRow(ui::TableView& table, ui::IndexPath path) {
  auto self = sharedAs<VoucherDetailViewController>();
  switch (path.row) {
    case 0: {
      auto cell = std::dynamic_pointer_cast<VoucherDetailTitleTableViewCell>(
          table.dequeueReusableCell(VoucherDetailTitleTableViewCell::kReuseIdentifier, path));
      if (cell && voucherDO_) cell->setupWithVoucher(*voucherDO_);
      return cell;
    }
    case 1: {
      auto cell = std::dynamic_pointer_cast<VoucherDetailStatusTableViewCell>(
          table.dequeueReusableCell(VoucherDetailStatusTableViewCell::kReuseIdentifier, path));
      // The screen passes itself as delegate, so a tap on the expand button reaches
      // toggleFinePrint.
      if (cell && voucherDO_) cell->setupWithVoucher(*voucherDO_, self);
      return cell;
    }
    default: {
      auto cell = std::dynamic_pointer_cast<VoucherDetailBillTotalTableViewCell>(
          table.dequeueReusableCell(VoucherDetailBillTotalTableViewCell::kReuseIdentifier, path));
      if (cell && voucherDO_) cell->setupWithVoucher(*voucherDO_, self);
      return cell;
    }
  }
}

std::optional<double> VoucherDetailViewController::heightForRow(ui::TableView& table, ui::IndexPath path) {
  // Rows 0 and 2 have fixed heights; the status row alone has to be measured.
  if (path.row == 0) return VoucherDetailTitleTableViewCell::height();
  if (path.row == 2) return VoucherDetailBillTotalTableViewCell::kHeight;
  if (!voucherDO_) return 44.0;
  // The status row follows its content: the fine print grows and shrinks it.
  sizingCell_->setupWithVoucher(*voucherDO_, nullptr);
  // Measured at the table's full width, since layoutAt takes off the margins itself.
  return sizingCell_->heightForWidth(table.bounds().width());
}

void VoucherDetailViewController::toggleFinePrint(VoucherDetailStatusTableViewCell&) {
  if (!voucherDO_) return;
  // The state is kept on the display object, not in the cell, so it survives reuse; a voucher that
  // arrives later brings its own state.
  voucherDO_->finePrintExpanded = !voucherDO_->finePrintExpanded;
  tableView_->endEditing(true);
  // The reload asks for the height again, which makes the status row grow or shrink with the fine
  // print.
  tableView_->reloadData();
}

void VoucherDetailViewController::billSectionDataChanged(std::int64_t bill, std::int64_t tip) {
  newAmount_ = bill;
  newTipAmount_ = tip;
  // Equal means that both stored amounts exist and match. With a stored bill of 5000 and tip of
  // 500, typing the same numbers disables the button; with no stored tip, even a tip of 0 counts
  // as a change and enables it.
  const bool same = voucherDO_ && voucherDO_->totalBill && *voucherDO_->totalBill == bill && voucherDO_->totalTip &&
                    *voucherDO_->totalTip == tip;
  updateButton_->setEnabled(!same);
}

void VoucherDetailViewController::billSectionRequiresUpdateBill(std::int64_t bill, std::int64_t tip) {
  // Sends the given amounts straight away, without using the kept ones or the state of the button.
  if (auto presenter = this->presenter()) presenter->eventUpdateBillTotal(bill, tip);
}

// Read by keyboardWillHide, which leaves the content raised while this is true.
void VoucherDetailViewController::billSectionChangingEditing(bool editing) { isBillEditing_ = editing; }
