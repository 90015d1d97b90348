#include "Source/shell/module/MTAbstractListPresenter.h"
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/payments/Container/MTPaymentHistoryContainerPresenter.h"
#include "Source/payments/Container/PaymentHistoryContainerViewController.h"
#include "Source/payments/History/MTPaymentHistoryEntryDO.h"
#include "Source/payments/History/MTPaymentHistoryPresenter.h"
#include "Source/payments/History/MTPaymentHistoryViewController.h"
#include "Source/payments/Summary/MTPaymentSummaryPresenter.h"
#include "Source/payments/Summary/PaymentSummaryAmountTableViewCell.h"
#include "Source/payments/Summary/PaymentSummaryDealInfoTableViewCell.h"
#include "Source/payments/Summary/PaymentSummaryItemInfoTableViewCell.h"
#include "Source/payments/Summary/PaymentSummaryViewController.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVFormat.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/LoadingView.h"
#include "Source/uikit/MTFloatingActionView.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/uikit/UIFontRedemption1.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TouchRouter.h"
#include "tests/Source/payments/PaymentScreensTestSupport.h"
#include "tests/support/RaiseBlock.h"

namespace {

using namespace payments_test;
using Kind = PaymentSummaryViewController::Line::Kind;

// Takes the block down again with whatever is over `screen`'s navigation, for the next case.
void liftBlock(const std::shared_ptr<ui::NavigationController>& navigation, const std::shared_ptr<ui::ViewController>& screen,
               const std::shared_ptr<Alert>& block) {
  // Answered, so that it does not come back once the screens under it go.
  block->controller()->dismissAnswered(false);
  KVApplicationBlock::reset();
  Alert::discardWaitingAlerts();
  // With nothing over it, a dismissal would take the navigation itself away.
  if (navigation->presentedViewController()) navigation->dismiss(false);
  if (navigation->topViewController() != screen) navigation->popToViewController(screen, false);
}

std::vector<Kind> kinds(const std::vector<PaymentSummaryViewController::Line>& lines) {
  std::vector<Kind> found;
  for (const auto& line : lines) found.push_back(line.kind);
  return found;
}

// --- the payment history on its own (the phone's screen; the tablet's list is the same screen)

class PaymentHistoryScreenTest : public PaymentScreensTest {
 protected:
  void openHistory() {
    presenter_ = MTPaymentHistoryPresenter::presenterWithConfiguredDependencies();
    screen_ = std::dynamic_pointer_cast<MTPaymentHistoryViewController>(open(presenter_));
    ASSERT_TRUE(screen_);
    answer([&] { return presenter_->numberOfObjectsInSection(0, std::nullopt) == 9; });
  }
  std::shared_ptr<MTPaymentHistoryTableViewCell> cell(int row) {
    ui::Interaction::layout();
    return std::dynamic_pointer_cast<MTPaymentHistoryTableViewCell>(screen_->tableView()->cellForRow({0, row}));
  }
  // Taps a row and waits for the statement the summary then shows.
  std::shared_ptr<PaymentSummaryViewController> tapRowAndWaitForStatement(int row) {
    auto tapped = cell(row);
    EXPECT_TRUE(tapped && ui::Interaction::tap(tapped));
    settle();
    auto summary = std::dynamic_pointer_cast<PaymentSummaryViewController>(topScreen());
    if (!summary) return nullptr;
    EXPECT_TRUE(waitFor([&] { return summary->summary() || !summary->errorView()->isHidden(); }));
    settle();
    return summary;
  }

  // Until no page is asked for any more (showing the last row may ask for the next one).
  void quiet() {
    for (int round = 0; round < 5; ++round) {
      answer([&] { return idle(); });
      if (idle()) return;
    }
    ADD_FAILURE() << "the list kept asking for pages";
  }
  bool idle() const {
    for (const auto& [key, running] : presenter_->isRequestingContent()) {
      if (running) return false;
    }
    return !presenter_->hasPendingRequests();
  }
  // Page 1 requests (the tablet shows every row, so it also asks for page 2 by itself).
  std::size_t firstPageRequests() const {
    std::size_t count = 0;
    for (const auto& request : sandbox().requests("GET", paymentsPath())) count += request.queryValue("page") == "1";
    return count;
  }
  std::size_t statementRequests() const {
    std::size_t count = 0;
    for (const auto& request : sandbox().requests()) {
      if (request.path.find("accounts_payable") != std::string::npos) ++count;
    }
    return count;
  }

  std::shared_ptr<MTPaymentHistoryPresenter> presenter_;
  std::shared_ptr<MTPaymentHistoryViewController> screen_;
};

TEST_P(PaymentHistoryScreenTest, RowsShowAmountCheckStatusAndDate) {
  openHistory();
  EXPECT_EQ(screen_->title(), KVLocalizedString("navigation_navigation_payments"));
  EXPECT_FALSE(screen_->loadingView() && !screen_->loadingView()->isHidden()) << "the loading view went away";
  auto first = cell(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->amountLabel()->displayedText().string(), usd(96400));
  EXPECT_EQ(first->amountLabel()->displayedText().attributesAt(0).foregroundColor, UIColorMerchant::MTGreenColor());
  EXPECT_EQ(first->amountLabel()->displayedText().attributesAt(0).strikethroughStyle, ui::UnderlineStyle::None);
  EXPECT_EQ(first->infoLabel()->text(), "#100251 · Processing");
  EXPECT_EQ(first->paymentIdentifier(), kNotStarted);
  EXPECT_FALSE(first->dateLabel()->text().empty());
  // A voided payment: red and struck through.
  auto voided = cell(5);
  ASSERT_TRUE(voided);
  EXPECT_EQ(voided->paymentIdentifier(), kVoided);
  EXPECT_EQ(voided->infoLabel()->text(), "#100219 · Voided");
  EXPECT_EQ(voided->amountLabel()->displayedText().attributesAt(0).foregroundColor, UIColorMerchant::MTRedColor());
  EXPECT_EQ(voided->amountLabel()->displayedText().attributesAt(0).strikethroughStyle, ui::UnderlineStyle::Single);
  snapshot("history");
}

TEST_P(PaymentHistoryScreenTest, TappedRowOpensItsStatement) {
  openHistory();
  auto summary = tapRowAndWaitForStatement(2);
  ASSERT_TRUE(summary);
  // The tap's click, with the row's texts; in portrait nothing stays highlighted.
  ASSERT_EQ(sx_->clicks.size(), 1u);
  EXPECT_EQ(sx_->clicks[0].widget, "payment_list");
  EXPECT_EQ(sx_->clicks[0].content, "payment");
  EXPECT_EQ(sx_->clicks[0].position, 2u);
  ASSERT_TRUE(sx_->clicks[0].data);
  EXPECT_EQ(sx_->clicks[0].data->at("amount"), usd(184250));
  EXPECT_EQ(sx_->clicks[0].data->at("status"), "#100245 · Processed");
  EXPECT_EQ(screen_->selectedItem(), 2);
  EXPECT_FALSE(screen_->tableView()->indexPathForSelectedRow());

  // Title: date and amount; rows: deal by deal.
  const auto entry = summary->summary();
  ASSERT_TRUE(entry);
  EXPECT_EQ(summary->title(), entry->formattedCheckDate() + " • " + usd(184250));
  EXPECT_EQ(entry->formattedCheckDate(), NSDateAddon::localeShortDateString(*entry->checkDate()));
  EXPECT_FALSE(summary->activityIndicator()->isAnimating());
  EXPECT_TRUE(summary->errorView()->isHidden());
  ASSERT_EQ(summary->tableView()->numberOfRows(0), 18);
  EXPECT_EQ(kinds(summary->lines()),
            (std::vector<Kind>{Kind::deal, Kind::option, Kind::item, Kind::option, Kind::item, Kind::item, Kind::item,
                               Kind::optionSubtotal, Kind::dealSubtotal, Kind::deal, Kind::option, Kind::item,
                               Kind::item, Kind::optionSubtotal, Kind::dealSubtotal, Kind::dealsTotal,
                               Kind::adjustment, Kind::total}));
  ui::Interaction::layout();
  auto table = summary->tableView();
  auto heading = std::dynamic_pointer_cast<PaymentSummaryDealInfoTableViewCell>(table->cellForRow({0, 0}));
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->dealTitleLabel()->text(), "Pastry Box for Two at Blue Door Bakery");
  EXPECT_EQ(heading->launchDateLabel()->text(),
            KVLocalizedString("payments_summary_launched") + " " +
                NSDateAddon::localeShortDateString(*entry->dealPayments()[0]->date()));
  auto invoice = std::dynamic_pointer_cast<PaymentSummaryItemInfoTableViewCell>(table->cellForRow({0, 4}));
  auto refund = std::dynamic_pointer_cast<PaymentSummaryItemInfoTableViewCell>(table->cellForRow({0, 5}));
  ASSERT_TRUE(invoice && refund);
  EXPECT_EQ(invoice->reasonLabel()->text(), "Redeemed vouchers");
  EXPECT_EQ(invoice->descriptionLabel()->text(), "57 vouchers × " + usd(1140, true));
  EXPECT_EQ(invoice->amountLabel()->text(), usd(64980));
  EXPECT_EQ(invoice->amountLabel()->textColor(), UIColorMerchant::MTDarkGrayColor());
  EXPECT_EQ(refund->reasonLabel()->text(), "Customer refund");
  EXPECT_EQ(refund->descriptionLabel()->text(), "");
  EXPECT_EQ(refund->amountLabel()->text(), usd(-2280));
  EXPECT_EQ(refund->amountLabel()->textColor(), UIColorMerchant::MTRedColor());
  auto subtotal = std::dynamic_pointer_cast<PaymentSummaryAmountTableViewCell>(table->cellForRow({0, 7}));
  ASSERT_TRUE(subtotal);
  EXPECT_EQ(subtotal->reasonLabel()->text(), KVLocalizedString("payments_summary_subtotal"));
  EXPECT_EQ(subtotal->amountLabel()->text(), usd(61560));
  snapshot("summary-top");
  table->scrollToRow({0, 17}, ui::TableViewScrollPosition::Bottom, false);
  settle();
  auto total = std::dynamic_pointer_cast<PaymentSummaryAmountTableViewCell>(table->cellForRow({0, 17}));
  auto adjustment = std::dynamic_pointer_cast<PaymentSummaryAmountTableViewCell>(table->cellForRow({0, 16}));
  ASSERT_TRUE(total && adjustment);
  EXPECT_EQ(total->style(), SubtotalStyle::total);
  EXPECT_EQ(total->amountLabel()->text(), usd(184250));
  EXPECT_EQ(total->amountLabel()->textColor(), UIColorMerchant::MTKolvaneGreenColor());
  EXPECT_EQ(adjustment->reasonLabel()->text(), "Unredeemed vouchers, correction");
  EXPECT_EQ(adjustment->amountLabel()->text(), usd(-2470));
  EXPECT_EQ(adjustment->amountLabel()->textColor(), UIColorMerchant::MTRedColor());
  snapshot("summary-bottom");
}

// A finger that drags the statement up until it moves no more brings its end into view: the
// last adjustment and the total below it, whole, above the window's bottom edge.
// A statement chosen as a block comes (a required update, the country block) is neither shown,
// over the block or under it, nor asked of the back end.
TEST_P(PaymentHistoryScreenTest, AStatementChosenUnderABlockIsNeitherShownNorAskedFor) {
  openHistory();
  quiet();
  for (const auto kind : {KVApplicationBlock::Kind::requiredUpdate, KVApplicationBlock::Kind::country}) {
    SCOPED_TRACE(kind == KVApplicationBlock::Kind::country ? "country block" : "required update");
    auto block = raiseBlock(kind);
    settle();
    ASSERT_EQ(ui::Interaction::visibleAlert(), block->controller());
    const auto before = statementRequests();
    presenter_->eventShowPaymentDetails(std::string("100245"));
    settle();
    foundation::GlobalQueue::shared().waitUntilIdle();
    settle();
    EXPECT_EQ(topScreen(), screen_) << "shown under the block";
    EXPECT_FALSE(block->controller()->presentedViewController()) << "shown over the block";
    EXPECT_EQ(ui::Interaction::visibleAlert(), block->controller());
    EXPECT_EQ(statementRequests(), before);
    liftBlock(navigation_, screen_, block);
    settle();
    ASSERT_FALSE(ui::Interaction::visibleAlert());
  }
}

TEST_P(PaymentHistoryScreenTest, DraggingToTheEndOfAStatementShowsItsLastRows) {
  openHistory();
  auto summary = tapRowAndWaitForStatement(2);
  ASSERT_TRUE(summary);
  auto table = summary->tableView();
  const int rows = table->numberOfRows(0);
  ASSERT_EQ(summary->lines().back().kind, Kind::total);
  ASSERT_EQ(summary->lines()[static_cast<std::size_t>(rows - 2)].kind, Kind::adjustment);
  for (int drag = 0; drag < 12; ++drag) {
    const double before = table->contentOffset().y;
    ASSERT_TRUE(ui::Interaction::beginDrag(table));
    ui::Interaction::moveDrag({0, -250});
    settle(0.1);
    ui::Interaction::endDrag({0, -400}, 0.3);
    settle();
    if (table->contentOffset().y <= before) break;
  }
  // What the window shows of the table.
  const ui::Rect shown = table->convertRectTo(table->bounds(), nullptr).intersection(window_->bounds());
  for (const int row : {rows - 2, rows - 1}) {
    auto cell = table->cellForRow({0, row});
    ASSERT_TRUE(cell) << "row " << row << " is not on screen";
    const ui::Rect frame = cell->convertRectTo(cell->bounds(), nullptr);
    EXPECT_LE(frame.maxY(), shown.maxY() + 0.5) << "row " << row << " runs past the window's edge";
    EXPECT_GE(frame.minY(), shown.minY() - 0.5) << "row " << row;
  }
  auto total = std::dynamic_pointer_cast<PaymentSummaryAmountTableViewCell>(table->cellForRow({0, rows - 1}));
  ASSERT_TRUE(total);
  EXPECT_EQ(total->amountLabel()->text(), usd(184250));
  snapshot("summary-dragged-to-end");
}

TEST_P(PaymentHistoryScreenTest, StatementFailuresShowInPlace) {
  openHistory();
  // No statement yet (not started): the status message, no request, no alert.
  sandbox().clearRequests();
  auto pending = tapRowAndWaitForStatement(0);
  ASSERT_TRUE(pending);
  EXPECT_FALSE(pending->errorView()->isHidden());
  EXPECT_TRUE(pending->tableView()->isHidden());
  EXPECT_FALSE(pending->activityIndicator()->isAnimating());
  EXPECT_EQ(pending->errorLabel()->text(),
            KVFormat::format(KVLocalizedString("payments_summary_error_status"), {std::string("Processing")}));
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  EXPECT_EQ(statementRequests(), 0u);
  // The title comes from the payment alone.
  EXPECT_NE(pending->title().find(usd(96400)), std::string::npos);
  snapshot("summary-error");
  navigation_->popViewController(false);
  settle();

  // The statement request fails: the temporary message.
  sandbox().script("GET", statementPath(kClearedStatement), sandbox::Fault::withStatus(503));
  auto failed = tapRowAndWaitForStatement(2);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->errorLabel()->text(), KVLocalizedString("payments_summary_error_temporary"));
  EXPECT_FALSE(ui::Interaction::visibleAlert());
}

TEST_P(PaymentHistoryScreenTest, InvalidPaymentTitleIsStruckThrough) {
  openHistory();
  auto voided = tapRowAndWaitForStatement(5);
  ASSERT_TRUE(voided);
  auto titleLabel = std::dynamic_pointer_cast<ui::Label>(voided->navigationItem()->titleView());
  ASSERT_TRUE(titleLabel);
  EXPECT_EQ(voided->title(), "");
  const auto text = titleLabel->displayedText();
  const std::string datePart = text.string().substr(0, text.string().find(" • ") + 5);
  EXPECT_EQ(text.string(), datePart + usd(15000));
  EXPECT_EQ(text.attributesAt(0).strikethroughStyle, ui::UnderlineStyle::None);
  EXPECT_EQ(text.attributesAt(text.length() - 1).strikethroughStyle, ui::UnderlineStyle::Single);
  EXPECT_EQ(text.attributesAt(0).foregroundColor, UIColorMerchant::MTDarkGrayColor());
  snapshot("summary-voided");
}

TEST_P(PaymentHistoryScreenTest, OnlyAnEmptyPageEndsPagingAndItsSpinner) {
  openHistory();
  // Showing every row, the last one among them, asks for the page after the nine payments; its
  // empty answer ends the list and stops the spinner.
  screen_->tableView()->scrollToRow({0, 8}, ui::TableViewScrollPosition::Bottom, false);
  ui::Interaction::layout();
  answer([&] { return sandbox().requests("GET", paymentsPath()).size() == 2u && idle(); });
  settle();
  ui::Interaction::layout();
  EXPECT_FALSE(screen_->pagingActivityIndicator()->isAnimating());
  EXPECT_TRUE(screen_->pagingActivityIndicator()->isHidden());
  const auto requests = sandbox().requests("GET", paymentsPath());
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].queryValue("page"), "2");
  EXPECT_TRUE(idle());
  // Nothing more after the empty page; a refresh starts over from the first page.
  EXPECT_FALSE(presenter_->eventNeedsMoreData(false, std::nullopt));
  screen_->refreshData();
  answer([&] { return idle(); });
  EXPECT_EQ(firstPageRequests(), 2u);
}

TEST_P(PaymentHistoryScreenTest, RefreshReloadsFromTheFirstPageAndKeepsRowsOnFailure) {
  openHistory();
  screen_->tableView()->setContentOffset({0, 200}, false);
  quiet();
  // Pulled by the user: no jump to the top, the spinner stops with the answer.
  screen_->refreshControl()->pull();
  EXPECT_EQ(screen_->tableView()->contentOffset().y, 200);
  answer([&] { return !screen_->refreshControl()->isRefreshing(); });
  quiet();
  EXPECT_EQ(firstPageRequests(), 2u);
  // Asked by the router: back to the top; a failed page 1 leaves the rows and offers a retry.
  sandbox().script("GET", paymentsPath(), sandbox::Fault::withStatus(503));
  presenter_->eventRefreshView();
  EXPECT_EQ(screen_->tableView()->contentOffset().y, screen_->tableView()->minimumContentOffset().y);
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_EQ(screen_->tableView()->numberOfRows(0), 9);
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("error_request_fail_retry_action")));
  answer([&] { return firstPageRequests() == 4u; });
  answer([&] { return !presenter_->hasPendingRequests(); });
  EXPECT_EQ(screen_->tableView()->numberOfRows(0), 9);
}

// The tablet's floating button, with its badge, sits over the lower right corner of the screens:
// the statement's last row, the total payment, scrolls clear of both (the phone has no button).
// In a window shorter than the statement (a landscape tablet, a desktop window made smaller).
TEST_P(PaymentHistoryScreenTest, TheStatementsTotalScrollsClearOfTheFloatingButton) {
  window_->setFrame({0, 0, window_->bounds().width(), 760});
  openHistory();
  auto summary = tapRowAndWaitForStatement(2);
  ASSERT_TRUE(summary);
  auto floating = MTFloatingActionView::sharedView();
  floating->setMenuOptionTitles({"Redeem", "Bookings"});
  floating->setMenuOptionImageNames({"but_redeem", "but_booking"});
  floating->setMenuOptionBadgeNumbers({0, 3});
  floating->resetActionButton();
  floating->show({});
  settle(1);
  const auto cover = floating->coveredArea();
  EXPECT_EQ(cover.has_value(), isPad());
  // To the end, as the mouse wheel goes.
  ui::Interaction::layout();
  auto table = summary->tableView();
  const ui::Rect list = table->convertRectTo(table->bounds(), window_.get());
  ui::TouchRouter wheel;
  for (int i = 0; i < 30; ++i) wheel.scroll(window_, {list.midX(), list.midY()}, {0, 120});
  wheel.endWheelScroll();
  settle();
  ui::Interaction::layout();
  std::shared_ptr<ui::TableViewCell> last;
  for (const auto& cell : table->visibleCells()) {
    if (!last || cell->frame().maxY() > last->frame().maxY()) last = cell;
  }
  ASSERT_TRUE(last);
  std::vector<std::string> texts;
  std::function<void(const std::shared_ptr<ui::View>&)> collect = [&](const std::shared_ptr<ui::View>& view) {
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view); label && !label->isHidden()) texts.push_back(label->text());
    for (const auto& child : view->subviews()) collect(child);
  };
  collect(last);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Total payment"), texts.end()) << ::testing::PrintToString(texts);
  const ui::Rect row = last->convertRectTo(last->bounds(), window_.get());
  EXPECT_LE(row.maxY(), list.maxY() + 0.5) << "the whole row shows";
  if (cover) {
    EXPECT_LE(row.maxY(), cover->minY()) << "the total's row ends above the button and its badge";
    snapshot("statement-end-clear-of-the-floating-button");
  }
  floating->dismiss({});
  settle(1);
  floating->removeFromSuperview();
}

INSTANTIATE_TEST_SUITE_P(Idioms, PaymentHistoryScreenTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomLabel);

// --- rows and cells of the statement

TEST(PaymentSummaryLinesTest, RowsFollowTheStatement) {
  auto item = [](bool invoice) {
    return std::make_shared<MTPaymentSummaryItemDO>("event_based", invoice, 100, "USD", 0, std::nullopt, 0.f, 1, 1);
  };
  auto option = [](std::vector<std::shared_ptr<MTPaymentSummaryItemDO>> items) {
    return std::make_shared<PaymentSummaryOptionDO>("Option", 0, "USD", std::move(items));
  };
  auto deal = [](PaymentSummaryDealDO::Options options) {
    return std::make_shared<PaymentSummaryDealDO>("Deal", 0, "USD", std::nullopt, std::move(options));
  };
  auto entry = [](MTPaymentHistoryEntryDO::Deals deals, MTPaymentHistoryEntryDO::Items others) {
    return MTPaymentHistoryEntryDO("p", 0, "USD", std::nullopt, "1", "cleared", true, false, 0, std::move(deals),
                                   std::move(others));
  };
  struct Case {
    const char* name;
    MTPaymentHistoryEntryDO summary;
    std::vector<Kind> rows;
  };
  const Case cases[] = {
      {"one deal, one option, one credit", entry({deal({option({item(false)})})}, {}),
       {Kind::deal, Kind::option, Kind::item, Kind::dealSubtotal, Kind::total}},
      {"an option of two items", entry({deal({option({item(true), item(false)})})}, {}),
       {Kind::deal, Kind::option, Kind::item, Kind::item, Kind::optionSubtotal, Kind::dealSubtotal, Kind::total}},
      {"a deal without options", entry({deal({})}, {}), {Kind::deal, Kind::dealSubtotal, Kind::total}},
      {"other payments only", entry({}, {item(true), item(false)}),
       {Kind::dealsTotal, Kind::adjustment, Kind::adjustment, Kind::total}},
      {"nothing", entry({}, {}), {Kind::total}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kinds(PaymentSummaryViewController::linesForSummary(c.summary)), c.rows);
  }
}

TEST(PaymentSummaryCellsTest, AmountCellLooks) {
  auto shared = std::make_shared<PaymentSummaryAmountTableViewCell>("ruid_total");
  auto& cell = *shared;
  cell.awakeFromNib();
  struct Case {
    SubtotalStyle style;
    ui::Font font;
    ui::Color colour;
  };
  const auto regular = *UIFontRedemption1::MTRegularFontWithSize(14);
  const auto semibold = *UIFontRedemption1::MTSemiBoldFontWithSize(14);
  const Case cases[] = {
      {SubtotalStyle::option, regular, UIColorMerchant::MTDarkGrayColor()},
      {SubtotalStyle::deal, semibold, UIColorMerchant::MTDarkGrayColor()},
      {SubtotalStyle::deals, semibold, UIColorMerchant::MTKolvaneGreenColor()},
      {SubtotalStyle::total, semibold, UIColorMerchant::MTKolvaneGreenColor()},
      {SubtotalStyle::adjustment, regular, UIColorMerchant::MTDarkGrayColor()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    cell.applyStyle(c.style);
    for (const auto& label : {cell.reasonLabel(), cell.amountLabel()}) {
      EXPECT_EQ(label->font(), c.font);
      EXPECT_EQ(label->textColor(), c.colour);
    }
  }
  // Used for a total, then reused: the option look again before anyone applies one.
  cell.applyStyle(SubtotalStyle::total);
  cell.prepareForReuse();
  EXPECT_EQ(cell.reasonLabel()->font(), regular);
  EXPECT_EQ(cell.amountLabel()->textColor(), UIColorMerchant::MTDarkGrayColor());
  EXPECT_EQ(cell.backgroundColor(), ui::Color::clear());
}

// --- the tablet's container

class PaymentContainerTest : public PaymentScreensTest {
 protected:
  void openContainer() {
    presenter_ = MTPaymentHistoryContainerPresenter::presenterWithConfiguredDependencies();
    container_ = std::dynamic_pointer_cast<PaymentHistoryContainerViewController>(open(presenter_));
    ASSERT_TRUE(container_);
    answer([&] { return list() && list()->tableView()->numberOfRows(0) == 9; });
  }
  std::shared_ptr<MTPaymentHistoryViewController> list() const { return container_->listViewController(); }
  std::shared_ptr<PaymentSummaryViewController> detail() const { return container_->detailViewController(); }
  bool embedded(const std::shared_ptr<ui::ViewController>& child) const {
    for (const auto& c : container_->childViewControllers()) {
      if (c == child) return true;
    }
    return false;
  }
  double listShare() const { return container_->listContainerView()->frame().width() / container_->view()->width(); }
  void tapRow(int row) {
    ui::Interaction::layout();
    auto cell = list()->tableView()->cellForRow({0, row});
    ASSERT_TRUE(cell && ui::Interaction::tap(cell));
    settle();
  }
  // The statement, or its failure shown in place (the newest payment has none yet).
  void waitForStatement() {
    answer([&] { return detail() && (detail()->summary() != nullptr || !detail()->errorView()->isHidden()); });
  }

  std::shared_ptr<MTPaymentHistoryContainerPresenter> presenter_;
  std::shared_ptr<PaymentHistoryContainerViewController> container_;
};

TEST_P(PaymentContainerTest, LandscapeShowsTheFirstStatementBesideTheList) {
  rotate(ui::InterfaceOrientation::LandscapeLeft);
  openContainer();
  EXPECT_TRUE(presenter_->isLandscape());
  EXPECT_EQ(container_->title(), KVLocalizedString("navigation_navigation_payments"));
  EXPECT_NEAR(listShare(), 1.0 / 3, 0.01);
  waitForStatement();
  // The list chose its first row by itself, as a tap: highlighted, clicked, shown beside it.
  EXPECT_EQ(list()->selectedItem(), 0);
  EXPECT_EQ(list()->tableView()->indexPathForSelectedRow(), (ui::IndexPath{0, 0}));
  ASSERT_EQ(sx_->clicks.size(), 1u);
  EXPECT_EQ(sx_->clicks[0].position, 0u);
  EXPECT_TRUE(embedded(detail()));
  EXPECT_EQ(detail()->view()->superview(), container_->detailContainerView());
  EXPECT_EQ(topScreen(), container_);
  EXPECT_EQ(container_->childViewControllers().front(), list());
  snapshot("container-landscape-first");

  // Another payment replaces the statement; the old one leaves the hierarchy.
  const auto first = detail();
  tapRow(2);
  waitForStatement();
  EXPECT_NE(detail(), first);
  EXPECT_FALSE(embedded(first));
  EXPECT_FALSE(first->view()->superview());
  EXPECT_EQ(list()->tableView()->indexPathForSelectedRow(), (ui::IndexPath{0, 2}));
  EXPECT_EQ(container_->childViewControllers().size(), 2u);
  snapshot("container-landscape-statement");
}

TEST_P(PaymentContainerTest, PortraitPushesAndRotationMovesTheStatement) {
  openContainer();
  EXPECT_FALSE(presenter_->isLandscape());
  EXPECT_NEAR(listShare(), 1.0, 0.01);
  EXPECT_FALSE(detail()) << "nothing chosen in portrait";
  EXPECT_FALSE(list()->selectedItem());
  snapshot("container-portrait");

  tapRow(2);
  waitForStatement();
  EXPECT_EQ(topScreen(), detail()) << "pushed in portrait";
  EXPECT_FALSE(embedded(detail()));
  EXPECT_FALSE(list()->tableView()->indexPathForSelectedRow()) << "deselected in portrait";
  snapshot("container-portrait-pushed");

  // To landscape: beside the list, off the stack, and the row highlighted again.
  const auto statement = detail();
  rotate(ui::InterfaceOrientation::LandscapeRight);
  EXPECT_EQ(detail(), statement);
  EXPECT_TRUE(embedded(statement));
  EXPECT_EQ(topScreen(), container_);
  EXPECT_NEAR(listShare(), 1.0 / 3, 0.01);
  EXPECT_EQ(list()->tableView()->indexPathForSelectedRow(), (ui::IndexPath{0, 2}));
  snapshot("container-rotated-landscape");

  // Back to portrait once the turn is over: pushed again, the same screen.
  rotate(ui::InterfaceOrientation::Portrait);
  EXPECT_EQ(topScreen(), statement);
  EXPECT_FALSE(embedded(statement));
  // The list, under the pushed statement, takes the whole width again.
  ASSERT_TRUE(container_->listWidthConstraint());
  EXPECT_EQ(container_->listWidthConstraint()->multiplier(), 1.0);
  EXPECT_FALSE(list()->tableView()->indexPathForSelectedRow());
}

// A turn to portrait with a statement beside the list pushes it also when the turn takes no
// time (the window turns at once, F3); the timed turn is above.
TEST_P(PaymentContainerTest, AnInstantTurnToPortraitPushesTheStatement) {
  ui::Application::shared().rotate(ui::InterfaceOrientation::LandscapeLeft, 0);
  settle();
  openContainer();
  waitForStatement();
  const auto statement = detail();
  ASSERT_TRUE(statement);
  ASSERT_TRUE(embedded(statement));
  ui::Application::shared().rotate(ui::InterfaceOrientation::Portrait, 0);
  settle();
  EXPECT_EQ(topScreen(), statement) << "the statement is pushed, not dropped";
  EXPECT_FALSE(embedded(statement));
}

TEST_P(PaymentContainerTest, TurningToLandscapeWithNothingChosenShowsTheFirstStatement) {
  openContainer();
  ASSERT_FALSE(detail());
  rotate(ui::InterfaceOrientation::LandscapeLeft);
  waitForStatement();
  EXPECT_TRUE(embedded(detail()));
  EXPECT_EQ(topScreen(), container_);
  EXPECT_EQ(list()->selectedItem(), 0);
}

// The window's turn (F3) takes no time: the first statement, pushed while the list chose it in the
// turn, moves into the side panel and the list stays shown beside it.
TEST_P(PaymentContainerTest, AnInstantTurnToLandscapeWithNothingChosenShowsTheListAndTheFirstStatement) {
  openContainer();
  ASSERT_FALSE(detail());
  ui::Application::shared().rotate(ui::InterfaceOrientation::LandscapeRight, 0);
  settle();
  waitForStatement();
  settle(1.0);
  snapshot("container-instant-landscape");
  EXPECT_TRUE(embedded(detail()));
  EXPECT_EQ(topScreen(), container_);
  ui::Interaction::layout();
  EXPECT_EQ(container_->view()->window(), window_);
  const auto listFrame = list()->view()->convertRectTo(list()->view()->bounds(), window_.get());
  const auto detailFrame = detail()->view()->convertRectTo(detail()->view()->bounds(), window_.get());
  EXPECT_NEAR(listFrame.width(), window_->bounds().width() / 3, 1);
  EXPECT_NEAR(detailFrame.minX(), listFrame.maxX(), 1.5);
  EXPECT_NEAR(detailFrame.maxX(), window_->bounds().width(), 0.5);
}

TEST_P(PaymentContainerTest, ASelectionBeyondAShorterRefreshCountsAsNone) {
  rotate(ui::InterfaceOrientation::LandscapeLeft);
  openContainer();
  waitForStatement();
  tapRow(8);
  waitForStatement();
  ASSERT_EQ(list()->selectedItem(), 8);
  // The refresh brings two payments only; the next turn chooses the first row, not row 8.
  foundation::Json page = {{"payments", foundation::Json::array()}};
  for (const char* uuid : {"5e0f7a21-3b9c-4d8e-a1f2-000000880107", "5e0f7a21-3b9c-4d8e-a1f2-000000880106"}) {
    page["payments"].push_back({{"uuid", uuid}, {"id", 1}, {"status", "cleared"}, {"checkNumber", "1"},
                                {"amount", {{"amount", 100}, {"currencyCode", "USD"}}}});
  }
  // A list request still out (the first page's under load, or the empty page after it that the
  // last row asked for) would take the scripted answer, and a refresh waits for it.
  ASSERT_TRUE(waitFor([&] {
    auto presenter = std::dynamic_pointer_cast<MTAbstractListPresenter>(list()->presenter());
    if (!presenter || presenter->hasPendingRequests()) return false;
    for (const auto& [key, requesting] : presenter->isRequestingContent()) {
      if (requesting) return false;
    }
    return true;
  }));
  const auto before = sandbox().requests("GET", paymentsPath()).size();
  sandbox().script("GET", paymentsPath(), sandbox::Fault::withStatus(200, page.dump()));
  list()->refreshData();
  const bool shorter = waitFor([&] { return list()->tableView()->numberOfRows(0) == 2; });
  ASSERT_TRUE(shorter) << "payment requests: " << sandbox().requests("GET", paymentsPath()).size() - before;
  rotate(ui::InterfaceOrientation::Portrait);
  rotate(ui::InterfaceOrientation::LandscapeLeft);
  EXPECT_EQ(list()->selectedItem(), 0);
  EXPECT_EQ(list()->tableView()->indexPathForSelectedRow(), (ui::IndexPath{0, 0}));
}

// The tablet's statement chosen as a block comes is neither shown beside the list nor pushed, and
// not asked of the back end; in either orientation.
TEST_P(PaymentContainerTest, AStatementChosenUnderABlockIsNeitherShownNorAskedFor) {
  openContainer();
  for (const auto orientation : {ui::InterfaceOrientation::Portrait, ui::InterfaceOrientation::LandscapeLeft}) {
    SCOPED_TRACE(orientation == ui::InterfaceOrientation::Portrait ? "portrait" : "landscape");
    rotate(orientation);
    // In landscape the list shows its first statement by itself: its answer is in first.
    if (orientation != ui::InterfaceOrientation::Portrait) waitForStatement();
    const auto shown = detail();
    auto block = raiseBlock(KVApplicationBlock::Kind::requiredUpdate);
    settle();
    ASSERT_EQ(ui::Interaction::visibleAlert(), block->controller());
    // Statements only: the list's own read may still be on its way.
    const auto statements = [] {
      std::size_t count = 0;
      for (const auto& request : sandbox().requests()) count += request.path.find("accounts_payable") != std::string::npos;
      return count;
    };
    const auto before = statements();
    presenter_->didSelectPaymentWithIdentifier(std::string("100245"));
    settle();
    EXPECT_EQ(detail(), shown);
    EXPECT_EQ(topScreen(), container_);
    EXPECT_FALSE(block->controller()->presentedViewController()) << "shown over the block";
    EXPECT_EQ(statements(), before);
    liftBlock(navigation_, container_, block);
    settle();
    ASSERT_FALSE(ui::Interaction::visibleAlert());
  }
}

TEST_P(PaymentContainerTest, ASecondListIsIgnored) {
  openContainer();
  const auto first = list();
  auto other = std::make_shared<MTPaymentHistoryViewController>();
  container_->loadListViewController(other);
  EXPECT_EQ(list(), first);
  EXPECT_FALSE(other->parentViewController());
}

INSTANTIATE_TEST_SUITE_P(Tablet, PaymentContainerTest, ::testing::Values(ui::UserInterfaceIdiom::Pad), idiomLabel);

}  // namespace
