/*
 * Shows one payment's statement as a table and takes the answers of its presenter. loadView builds
 * the views and registers the cells; viewDidLoad connects the table, then asks the presenter for
 * the payment and its statement. updateViewWithDO stores the entry and reloads the table, upon
 * which numberOfRows flattens the entry into lines_ and cellForRow fills a cell from the line at
 * the row's index. The error view lies above the table and stays hidden until a failure of this
 * module arrives.
 */
#include "Source/payments/Summary/PaymentSummaryViewController.h"

#include "Source/payments/History/MTPaymentHistoryEntryDO.h"
#include "Source/payments/Summary/PaymentSummaryAmountTableViewCell.h"
#include "Source/payments/Summary/PaymentSummaryDealInfoTableViewCell.h"
#include "Source/payments/Summary/PaymentSummaryError.h"
#include "Source/payments/Summary/PaymentSummaryItemInfoTableViewCell.h"
#include "Source/payments/Summary/PaymentSummaryOptionInfoTableViewCell.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {

constexpr double kErrorMargin = 24;
constexpr double kPhoneBottomInset = -22;
// Below the statement's total on the phone, once scrolled to the end.
constexpr double kEndMargin = 12;

// Each identifier returned here must be registered in loadView. The two totals share one, so a
// reused cell may have shown either of them, and cellForRow therefore applies the style anew each
// time.
const char* reuseIdentifierFor(PaymentSummaryViewController::Line::Kind kind) {
  using Kind = PaymentSummaryViewController::Line::Kind;
  switch (kind) {
    case Kind::item: return "ruid_item_info";
    case Kind::option: return "ruid_option_info";
    case Kind::deal: return "ruid_deal_info";
    case Kind::optionSubtotal: return "ruid_option_subtotal";
    case Kind::dealSubtotal: return "ruid_deal_subtotal";
    case Kind::dealsTotal:
    case Kind::total: return "ruid_total";
    case Kind::adjustment: return "ruid_other_info";
  }
  // The switch covers every named kind; this return serves only a value outside the enumeration,
  // which the language permits.
  return "ruid_total";
}

// Invoices are dark gray and other items red, in the deals' item rows and in the adjustments
// alike.
ui::Color amountColour(const MTPaymentSummaryItemDO& item) {
  return item.isInvoice() ? UIColorMerchant::MTDarkGrayColor() : UIColorMerchant::MTRedColor();
}

bool isLandscape(ui::InterfaceOrientation orientation) {
  return orientation == ui::InterfaceOrientation::LandscapeLeft ||
         orientation == ui::InterfaceOrientation::LandscapeRight;
}

}  // namespace

PaymentSummaryViewController::~PaymentSummaryViewController() {
  // The table exists only once loadView has run. Since tableView() hands out shared ownership, the
  // table may outlive this controller and must not keep calling it.
  if (tableView_) {
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>());
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>());
  }
}

// Subviews added later lie on top, so the order matters: the table first, the error view covering
// it, the spinner above both.
void PaymentSummaryViewController::loadView() {
  const auto screen = ui::Application::shared().screenBounds();
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, screen.size.width, screen.size.height));
  root->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  root->setBackgroundColor(ui::Color::white());
  setView(root);

  tableView_ = std::make_shared<ui::TableView>(root->bounds());
  tableView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  tableView_->setAccessibilityIdentifier("payment_summary_table");
  tableView_->registerCell("ruid_item_info",
                           [](const std::string&) { return std::make_shared<PaymentSummaryItemInfoTableViewCell>(); });
  tableView_->registerCell("ruid_option_info", [](const std::string&) {
    return std::make_shared<PaymentSummaryOptionInfoTableViewCell>();
  });
  tableView_->registerCell("ruid_deal_info",
                           [](const std::string&) { return std::make_shared<PaymentSummaryDealInfoTableViewCell>(); });
  // These four row kinds use one cell class. The identifier is passed on to the cell so that each
  // kind is reused from its own pool.
  for (const char* identifier : {"ruid_option_subtotal", "ruid_deal_subtotal", "ruid_total", "ruid_other_info"}) {
    tableView_->registerCell(identifier, [](const std::string& reuseIdentifier) {
      return std::make_shared<PaymentSummaryAmountTableViewCell>(reuseIdentifier);
    });
  }
  root->addSubview(tableView_);

  errorView_ = std::make_shared<ui::View>(root->bounds());
  errorView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  errorView_->setBackgroundColor(ui::Color::white());
  // The label starts a third of the way down with a margin on both sides: a root 320 wide gives
  // 320 - 2 * 24 = 272. The clamp keeps the width from going negative.
  errorLabel_ = std::make_shared<ui::Label>(
      ui::Rect(kErrorMargin, root->height() / 3, std::max(0.0, root->width() - 2 * kErrorMargin), 80));
  errorLabel_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleBottomMargin);
  errorLabel_->setNumberOfLines(0);
  errorLabel_->setTextAlignment(ui::TextAlignment::Center);
  errorLabel_->setAccessibilityIdentifier("payment_summary_error");
  errorView_->addSubview(errorLabel_);
  root->addSubview(errorView_);

  activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
  activityIndicator_->setFrame({root->width() / 2 - 20, root->height() / 3, 40, 40});
  activityIndicator_->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
                                          ui::Autoresizing::FlexibleBottomMargin);
  activityIndicator_->setHidesWhenStopped(true);
  root->addSubview(activityIndicator_);
}

void PaymentSummaryViewController::viewDidLoad() {
  MTModuleViewController::viewDidLoad();
  auto self = sharedAs<PaymentSummaryViewController>();
  tableView_->setDelegate(self);
  tableView_->setDataSource(self);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setEstimatedRowHeight(70);
  // Automatic height lets each row grow with its wrapped text; the 70 above is only an estimate
  // for rows not yet measured.
  tableView_->setRowHeight(ui::TableView::kAutomaticDimension);
  const bool pad = ui::Application::shared().idiom() == ui::UserInterfaceIdiom::Pad;
  tableView_->setContentInset({-15, 0, pad ? 60.0 : kPhoneBottomInset, 0});
  // The phone's negative bottom inset trims room after the last row; without that room it would
  // hide the total under the window's edge. The room is that inset and a margin below the total.
  if (!pad) {
    // This gives 22 + 12 = 34: the inset takes back 22 and 12 remain visible below the total.
    const double room = -kPhoneBottomInset + kEndMargin;
    tableView_->setTableFooterView(std::make_shared<ui::View>(ui::Rect(0, 0, tableView_->bounds().width(), room)));
  }
  errorLabel_->setFont(UIFontRedemption1::MTRegularFontWithSize(16));
  errorLabel_->setTextColor(UIColorMerchant::MTDarkGrayColor());
  // Hidden before the presenter is asked, because a failure that is answered at once shows this
  // view and must not be covered up again.
  errorView_->setHidden(true);
  auto owner = presenter();
  if (owner) owner->eventViewReady();
  // The spinner starts before the statement is requested. If the answer came within that call,
  // starting it afterwards would leave it turning over a finished table.
  activityIndicator_->startAnimating();
  if (owner) owner->eventUpdateView();
}

void PaymentSummaryViewController::viewWillTransitionToSize(ui::Size size, ui::TransitionCoordinator& coordinator) {
  // Once the turn is over, a statement pushed in portrait leaves the stack in landscape, where
  // the container shows it beside the list; only when it is still the top screen.
  std::weak_ptr<PaymentSummaryViewController> weak = sharedAs<PaymentSummaryViewController>();
  // Only the duration is taken from the coordinator, which is passed by reference and may be gone
  // when the task runs. The weak pointer lets the screen be released meanwhile, and the
  // orientation is read late so that it is the one after the turn.
  foundation::RunLoop::main().postAfter(coordinator.transitionDuration(), [weak] {
    auto self = weak.lock();
    if (!self || !isLandscape(ui::Application::shared().statusBarOrientation())) return;
    auto navigation = self->navigationController();
    if (navigation && navigation->topViewController() == self) navigation->popViewController(false);
  });
  MTModuleViewController::viewWillTransitionToSize(size, coordinator);
}

// --- view protocol

void PaymentSummaryViewController::updateTitleWithDO(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) {
  // A valid payment gets a plain title such as "3 May • $10.00", or just the amount when there is
  // no date. Any other payment gets a label with the amount struck through, since a plain title
  // string cannot carry that style.
  if (!payment) return;
  const std::string& date = payment->formattedCheckDate();
  if (payment->isValid()) {
    // Removes the label an earlier update may have set, which would otherwise be shown in place of
    // the title.
    navigationItem()->setTitleView(nullptr);
    setTitle(date.empty() ? payment->formattedAmount() : date + " • " + payment->formattedAmount());
    return;
  }
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 240, 30));
  label->setTextAlignment(ui::TextAlignment::Center);
  ui::TextAttributes plain;
  plain.font = UIFontRedemption1::MTRegularFontWithSize(19);
  plain.foregroundColor = UIColorMerchant::MTDarkGrayColor();
  ui::AttributedString text(date.empty() ? std::string() : date + " • ", plain);
  // Copies the plain attributes so that font and colour match; the strike then applies to the
  // amount alone and not to the date.
  ui::TextAttributes struck = plain;
  struck.strikethroughStyle = ui::UnderlineStyle::Single;
  text.append(ui::AttributedString(payment->formattedAmount(), struck));
  label->setAttributedText(text);
  label->setAccessibilityIdentifier("payment_summary_title");
  navigationItem()->setTitleView(label);
  setTitle(std::string());
}

// The entry must be stored before the reload, because numberOfRows builds the rows from summary_.
// A null payment changes nothing.
void PaymentSummaryViewController::updateViewWithDO(const std::shared_ptr<MTPaymentHistoryEntryDO>& payment) {
  if (!payment) return;
  summary_ = payment;
  activityIndicator_->stopAnimating();
  tableView_->reloadData();
}

// Only errors of this module replace the table with a message; the others are left to the base
// controller's own display. A missing failure reason gives an empty message.
void PaymentSummaryViewController::showError(const MTAbstractError& error) {
  if (!PaymentSummaryError::isPaymentSummaryError(error)) {
    KVViewController::showError(error);
    return;
  }
  activityIndicator_->stopAnimating();
  errorLabel_->setText(error.localizedFailureReason().value_or(""));
  errorView_->setHidden(false);
  tableView_->setHidden(true);
}

// --- lines and cells

std::vector<PaymentSummaryViewController::Line> PaymentSummaryViewController::linesForSummary(
    const MTPaymentHistoryEntryDO& summary) {
  using Kind = Line::Kind;
  // A deal with two options, the first with one item and the second with two, plus one other
  // payment, gives eleven rows: deal, option, item, option, item, item, option subtotal, deal
  // subtotal, deals total, adjustment, total. An entry with no payments gives the total alone.
  // Deals and options must not be null.
  std::vector<Line> lines;
  for (const auto& deal : summary.dealPayments()) {
    lines.push_back({Kind::deal, nullptr, nullptr, deal, {}});
    for (const auto& option : deal->optionPayments()) {
      lines.push_back({Kind::option, nullptr, option, nullptr, {}});
      for (const auto& item : option->itemPayments()) lines.push_back({Kind::item, item, nullptr, nullptr, {}});
      // With a single item the subtotal would only repeat that item's amount.
      if (option->itemPayments().size() > 1) {
        lines.push_back({Kind::optionSubtotal, nullptr, nullptr, nullptr, option->formattedAmount()});
      }
    }
    lines.push_back({Kind::dealSubtotal, nullptr, nullptr, nullptr, deal->formattedAmount()});
  }
  // The sum of the deals is set apart only when other payments follow; without them the statement
  // goes straight from the last deal to the total.
  if (!summary.otherPayments().empty()) {
    lines.push_back({Kind::dealsTotal, nullptr, nullptr, nullptr, summary.formattedDealsSubtotalAmount()});
    for (const auto& item : summary.otherPayments()) lines.push_back({Kind::adjustment, item, nullptr, nullptr, {}});
  }
  lines.push_back({Kind::total, nullptr, nullptr, nullptr, summary.formattedAmount()});
  return lines;
}

// Rebuilding the lines together with the count keeps the two in step. A summary set through
// setSummary therefore reaches the rows only when the table next asks for their number. Before any
// summary has arrived there are no rows.
int PaymentSummaryViewController::numberOfRows(ui::TableView&, int) {
  lines_ = summary_ ? linesForSummary(*summary_) : std::vector<Line>{};
  return static_cast<int>(lines_.size());
}

std::shared_ptr<ui::TableViewCell> PaymentSummaryViewController::cellForRow(ui::TableView& table,
                                                                            ui::IndexPath indexPath) {
  // Guards the index into lines_, which holds the rows as of the last count.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(lines_.size())) return nullptr;
  using Kind = Line::Kind;
  const Line& line = lines_[static_cast<std::size_t>(indexPath.row)];
  auto cell = table.dequeueReusableCell(reuseIdentifierFor(line.kind), indexPath);
  // Fills the subtotal and total rows, whose reason is a localized text and not part of the
  // payment. The style is applied on each use because the cell may come from another row.
  auto amountCell = [&](SubtotalStyle style, const std::string& reasonKey, const std::string& amount) {
    auto amounts = std::dynamic_pointer_cast<PaymentSummaryAmountTableViewCell>(cell);
    if (!amounts) return;
    amounts->applyStyle(style);
    amounts->reasonLabel()->setText(KVLocalizationManager::sharedInstance().localizedStringForKey(reasonKey, ""));
    amounts->amountLabel()->setText(amount);
  };
  switch (line.kind) {
    case Kind::item:
      if (auto items = std::dynamic_pointer_cast<PaymentSummaryItemInfoTableViewCell>(cell); items && line.item) {
        items->reasonLabel()->setText(line.item->formattedReason());
        // A missing detail becomes empty text, which also clears what a reused cell showed before
        // and makes the cell leave out that line.
        items->descriptionLabel()->setText(line.item->formattedDetail().value_or(""));
        items->amountLabel()->setText(line.item->formattedAmount());
        // Set for every item, as a reused cell may still have the red of an earlier credit.
        items->amountLabel()->setTextColor(amountColour(*line.item));
      }
      break;
    case Kind::option:
      if (auto options = std::dynamic_pointer_cast<PaymentSummaryOptionInfoTableViewCell>(cell); options && line.option) {
        options->optionTitleLabel()->setText(line.option->title());
      }
      break;
    case Kind::deal:
      if (auto deals = std::dynamic_pointer_cast<PaymentSummaryDealInfoTableViewCell>(cell); deals && line.deal) {
        deals->dealTitleLabel()->setText(line.deal->title());
        deals->launchDateLabel()->setText(KVLocalizedString("payments_summary_launched") + " " +
                                          line.deal->formattedDate());
      }
      break;
    case Kind::optionSubtotal:
      amountCell(SubtotalStyle::option, "payments_summary_subtotal", line.text);
      break;
    case Kind::dealSubtotal:
      amountCell(SubtotalStyle::deal, "payments_summary_deal_subtotal", line.text);
      break;
    case Kind::dealsTotal:
      amountCell(SubtotalStyle::deals, "payments_summary_total_deal", line.text);
      break;
    case Kind::total:
      amountCell(SubtotalStyle::total, "payments_summary_total_payment", line.text);
      break;
    case Kind::adjustment:
      if (auto amounts = std::dynamic_pointer_cast<PaymentSummaryAmountTableViewCell>(cell); amounts && line.item) {
        amounts->applyStyle(SubtotalStyle::adjustment);
        amounts->reasonLabel()->setText(line.item->formattedReason());
        amounts->amountLabel()->setText(line.item->formattedAmount());
        // The colour comes after applyStyle so that the sign of the item has the last word over
        // the style.
        amounts->amountLabel()->setTextColor(amountColour(*line.item));
      }
      break;
  }
  // The cells compute their frames from their texts, so new text needs a new layout even if the
  // cell's size has not changed.
  cell->setNeedsLayout();
  return cell;
}
