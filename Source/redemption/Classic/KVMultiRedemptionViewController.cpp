/*
 * Validates the vouchers of a name search, lists the ones that came back and redeems them one at a
 * time. The search hits must be set before the view loads, since viewDidLoad() takes the number of
 * expected answers from them. viewDidAppear() sends the requests, each answer lowers
 * pendingValidations_, and the rows appear when it reaches zero. A press on a card goes to the
 * redemption controller, whose answer comes back through the delegate methods and leads to the
 * bill screen with the voucher and a record of how it was redeemed.
 */
#include "Source/redemption/Classic/KVMultiRedemptionViewController.h"

#include "Source/backend/model/KVVoucher.h"
#include "Source/redemption/Classic/KVRedemptionContainerViewController.h"
#include "Source/redemption/Classic/KVRedemptionErrorAlert.h"
#include "Source/redemption/Classic/KVValidatedBillUpdateViewController.h"
#include "Source/redemption/Classic/KVVoucherViewController.h"
#include "Source/redemption/KVRedemptionController.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

KVMultiRedemptionViewController::KVMultiRedemptionViewController()
    : redemptionController_(std::make_shared<KVRedemptionController>()) {}

void KVMultiRedemptionViewController::loadView() {
  KVViewController::loadView();
  tableView_ = std::make_shared<ui::TableView>(view()->bounds());
  tableView_->setAccessibilityIdentifier("redemption_multi_table");
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  // The factory goes through create() so that the cells the table makes have their labels and
  // button.
  tableView_->registerCell(KVMultiRedemptionTableViewCell::kReuseIdentifier,
                           [](const std::string&) { return KVMultiRedemptionTableViewCell::create(); });
  view()->addSubview(tableView_);
}

void KVMultiRedemptionViewController::viewDidLoad() {
  KVViewController::viewDidLoad();
  setTitle(KVLocalizedString("redemption_redeem"));
  view()->setBackgroundColor(UIColorMerchant::MTBackgroundGrayColor());
  vouchers_.clear();
  auto self = sharedAs<KVMultiRedemptionViewController>();
  redemptionController_->setDelegate(self);
  tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
  // The whole batch is counted before anything is sent. Three hits give 3; no hits give 0, and
  // then no progress display is shown and nothing is sent.
  pendingValidations_ = static_cast<long>(voucherSearchArray_.size());
  // Done after a redemption from this list comes back here, the nearest screen that takes it,
  // with the redeemed voucher shown as used.
  std::weak_ptr<KVMultiRedemptionViewController> weak = self;
  addUnwindAction(KVRedemptionContainerViewController::kUnwindAction, [weak](ui::StoryboardSegue&) {
    if (auto screen = weak.lock()) screen->tableView_->reloadData();
  });
}

void KVMultiRedemptionViewController::viewDidLayoutSubviews() {
  KVViewController::viewDidLayoutSubviews();
  tableView_->setFrame(view()->bounds());
}

void KVMultiRedemptionViewController::viewWillAppear(bool animated) {
  KVViewController::viewWillAppear(animated);
  // Its own bar (title, back), however it came on top: the return after Done passes through the
  // success screen, which hides the bar.
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
  // Covers the wait for the batch. Once all have answered the count is 0, so coming back to this
  // screen doesn't bring the display up again.
  if (pendingValidations_ >= 1) KXProgressHUD::show();
}

void KVMultiRedemptionViewController::viewDidAppear(bool animated) {
  KVViewController::viewDidAppear(animated);
  // Being on screen again means the next screen has been left, so the cards accept presses once
  // more.
  redeeming_ = false;
  if (pendingValidations_ < 1 || validationsSent_) return;
  validationsSent_ = true;
  // One request goes out for each hit, even one without a code, to match the count from
  // viewDidLoad(). Skipping a hit would leave the count above zero and the rows hidden. As the
  // count was set in advance, an early answer can't end the wait while others are still unsent.
  for (const auto& voucher : voucherSearchArray_) {
    redemptionController_->validateVoucherWithMainCode(voucher.code.value_or(""));
  }
}

// MARK: Validation

void KVMultiRedemptionViewController::didValidateVoucher(const std::shared_ptr<KVVoucher>& voucher) {
  // An answer that comes when none is due is dropped; it would otherwise push the count below
  // zero. A null voucher adds no card but still counts as an answer.
  if (pendingValidations_ <= 0) return;
  if (voucher) {
    vouchers_.push_back(voucher);
    // The cards keep the order the customer's vouchers were found in, whichever answer came first.
    auto position = [this](const std::shared_ptr<KVVoucher>& v) {
      const auto code = v->mainCode();
      for (std::size_t i = 0; i < voucherSearchArray_.size(); ++i) {
        // The check on code keeps a voucher without a code from matching a hit without one, as two
        // empty optionals compare equal. Vouchers that match no hit get the position past the end:
        // with hits A, B, C and answers C, X, A the order becomes A, C, X.
        if (code && voucherSearchArray_[i].code == code) return i;
      }
      return voucherSearchArray_.size();
    };
    std::stable_sort(vouchers_.begin(), vouchers_.end(),
                     [&](const auto& a, const auto& b) { return position(a) < position(b); });
  }
  validationAnswered();
}

void KVMultiRedemptionViewController::didFailValidateVoucher(const std::shared_ptr<KVVoucher>&,
                                                             const foundation::DomainError& error) {
  if (pendingValidations_ <= 0) return;
  // Each failed voucher raises its own alert and gets no card, but still counts as answered, so
  // one failure doesn't hold back the others.
  KVRedemptionErrorAlert::present(*this, error);
  validationAnswered();
}

// Callers add their voucher first, because the last answer reloads the table from vouchers_ right
// here.
void KVMultiRedemptionViewController::validationAnswered() {
  --pendingValidations_;
  if (pendingValidations_ > 0) return;
  KXProgressHUD::dismiss();
  tableView_->reloadData();
}

// MARK: Table

int KVMultiRedemptionViewController::numberOfRows(ui::TableView&, int) {
  // The rows show once every validation has answered.
  return pendingValidations_ > 0 ? 0 : static_cast<int>(vouchers_.size());
}

std::shared_ptr<ui::TableViewCell> KVMultiRedemptionViewController::cellForRow(ui::TableView& table,
                                                                               ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<KVMultiRedemptionTableViewCell>(
      table.dequeueReusableCell(KVMultiRedemptionTableViewCell::kReuseIdentifier, indexPath));
  if (!cell) cell = KVMultiRedemptionTableViewCell::create();
  if (indexPath.row >= 0 && indexPath.row < static_cast<int>(vouchers_.size())) {
    cell->setupForVoucher(vouchers_[static_cast<std::size_t>(indexPath.row)],
                          std::static_pointer_cast<KVMultiRedemptionTableViewCellDelegate>(
                              sharedAs<KVMultiRedemptionViewController>()));
  }
  return cell;
}

// Measures with a cell of its own that never enters the table. It needs the table's width, as the
// texts wrap to it; the height of 200 plays no part in the result.
std::optional<double> KVMultiRedemptionViewController::heightForRow(ui::TableView& table, ui::IndexPath indexPath) {
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(vouchers_.size())) return std::nullopt;
  if (!sizingCell_) sizingCell_ = KVMultiRedemptionTableViewCell::create();
  sizingCell_->setFrame({0, 0, table.bounds().width(), 200});
  return sizingCell_->calculateHeightForVoucher(vouchers_[static_cast<std::size_t>(indexPath.row)]);
}

void KVMultiRedemptionViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  table.deselectRow(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(vouchers_.size())) return;
  auto voucher = vouchers_[static_cast<std::size_t>(indexPath.row)];
  // The handler holds its own pointer to the voucher, so it doesn't depend on the row or on
  // vouchers_ staying as they are.
  performSegueFromSelfWithIdentifier(kDetailSegue, [voucher](const std::shared_ptr<ui::ViewController>& destination,
                                                             const std::optional<foundation::DomainError>&) {
    if (auto screen = std::dynamic_pointer_cast<KVVoucherViewController>(destination)) screen->setVoucher(voucher);
  });
}

// MARK: Redemption

void KVMultiRedemptionViewController::didTouchUpInsideActionButtonInCell(KVMultiRedemptionTableViewCell& cell) {
  auto voucher = cell.voucher();
  // The cell holds its voucher weakly, so it can be null here. redeeming_ is shared by all cards:
  // while one redemption runs, a press on another card is ignored as well.
  if (!voucher || redeeming_) return;
  // Set before the request, so that a failure reported during the call can clear it again; set
  // afterwards, it would stay on.
  redeeming_ = true;
  KXProgressHUD::show();
  redemptionController_->redeemVoucher(voucher);
}

void KVMultiRedemptionViewController::didRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher) {
  KXProgressHUD::dismiss();
  // The card shows the voucher as the back end has it now.
  if (voucher) {
    for (auto& shown : vouchers_) {
      // Matches the same object or an equal main code, and never two vouchers that both lack a
      // code. Only the data changes here; the card is redrawn when the table next reloads.
      if (shown == voucher || (shown && shown->mainCode() && shown->mainCode() == voucher->mainCode())) shown = voucher;
    }
  }
  kv_continueRedemptionOfVoucher(voucher, KVValidatedBillUpdateViewController::Record::kThisPress);
}

void KVMultiRedemptionViewController::didFailRedeemVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                                           const foundation::DomainError& error) {
  KXProgressHUD::dismiss();
  // The order matters: an unclear result is handled first, then a voucher redeemed earlier, and
  // only what remains is a plain failure. The first two go on to the bill screen and leave
  // redeeming_ set, so that no card can be pressed meanwhile.
  if (KVRedemptionController::isUnclearRedemption(error)) {
    // Redeemed, though not shown to be by this press: what the record holds first.
    std::weak_ptr<KVMultiRedemptionViewController> weak = sharedAs<KVMultiRedemptionViewController>();
    // The screen moves on from the alert's handler, which holds it weakly and does nothing if it
    // is gone by then.
    KVRedemptionErrorAlert::present(*this, error, [weak, voucher] {
      if (auto self = weak.lock()) self->kv_continueRedemptionOfVoucher(voucher, KVValidatedBillUpdateViewController::Record::kUnclear);
    });
    return;
  }
  if (KVRedemptionController::wasRedeemedBefore(voucher, error)) {
    kv_continueRedemptionOfVoucher(voucher, KVValidatedBillUpdateViewController::Record::kRedeemedBefore);
    return;
  }
  // The user stays on this list, so the cards must accept presses again.
  redeeming_ = false;
  KVRedemptionErrorAlert::present(*this, error);
}

// The shared last step of a success, an unclear result and an earlier redemption. They differ only
// in the record, which is handed to the destination together with the voucher.
void KVMultiRedemptionViewController::kv_continueRedemptionOfVoucher(const std::shared_ptr<KVVoucher>& voucher,
                                      KVValidatedBillUpdateViewController::Record record) {
  if (!isSafePushPop()) return;
  performSegueFromSelfWithIdentifier(kRedeemSegue, [voucher, record](
                                                       const std::shared_ptr<ui::ViewController>& destination,
                                                       const std::optional<foundation::DomainError>&) {
    if (auto screen = std::dynamic_pointer_cast<KVValidatedBillUpdateViewController>(destination)) {
      screen->setVoucher(voucher);
      screen->setRecord(record);
    }
  });
}
