#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>

#include "Source/backend/KVRequestDoor.h"
#include "Source/backend/KVUnsettledActions.h"
#include "Source/shell/KVApplicationBlock.h"
#include "Source/shell/KVError.h"
#include "Source/shell/MTFeatureRouterProtocol.h"
#include "Source/shell/module/MTClassRegistry.h"
#include "Source/uikit/Alert.h"
#include "Source/uikit/CurrencyEditLabel.h"
#include "Source/uikit/KVPrimaryButton.h"
#include "Source/uikit/KXProgressHUD.h"
#include "Source/uikit/LoadingView.h"
#include "Source/uikit/UIColorMerchant.h"
#include "Source/vouchers/Detail/VoucherDetailBillTotalTableViewCell.h"
#include "Source/vouchers/Detail/VoucherDetailPresenter.h"
#include "Source/vouchers/Detail/VoucherDetailViewController.h"
#include "Source/vouchers/Filter/FilterOptionsPresenter.h"
#include "Source/vouchers/Filter/FilterOptionsTableViewCell.h"
#include "Source/vouchers/Filter/FilterOptionsViewController.h"
#include "Source/vouchers/List/VoucherListPresenter.h"
#include "Source/vouchers/List/VoucherListTableViewCell.h"
#include "Source/vouchers/List/VoucherListViewController.h"
#include "Source/vouchers/VoucherScreens.h"
#include "platform/ui/AlertController.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/Source/vouchers/VouchersTestSupport.h"
#include "tests/support/RaiseBlock.h"
#include "tests/support/UnsureOutcome.h"

using vouchers_test::L;

namespace {

// The demo's redeemed voucher: its code, and where an edit of its bill and tip goes.
constexpr const char* kRedeemedVoucherCode = "73514417";
constexpr const char* kRedeemedVoucherUuid = "5a1f0c3e-0023-4b6e-8c1a-000001000123";
constexpr const char* kRedeemedVoucherEditPath =
    "v2/merchant_vouchers/vouchers/5a1f0c3e-0023-4b6e-8c1a-000001000123/redemption";

// The router as the voucher list sees it: the window's root presents the filter screen.
class WindowRouter : public MTFeatureRouterProtocol {
 public:
  explicit WindowRouter(std::shared_ptr<ui::ViewController> root) : root_(std::move(root)) {}
  std::shared_ptr<ui::ViewController> rootViewController() override { return root_; }
  void setupInitialApplicationEntryPoint() override {}
  std::shared_ptr<ui::ViewController> activeModalViewController() override {
    auto top = root_;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
  }
  void presentLoginScreenViewControllerAndLogout() override {}

 private:
  std::shared_ptr<ui::ViewController> root_;
};

// The campaign picker as the filter sees it: a screen pushed onto the filter's stack.
class StubPicker : public MTAbstractPresenter {
 public:
  std::shared_ptr<ui::ViewController> prepareViewForPresentation() override {
    screen = std::make_shared<ui::ViewController>();
    configureDependenciesForView(screen);
    return screen;
  }
  std::shared_ptr<ui::ViewController> screen;
};

std::string idiomLabel(const ::testing::TestParamInfo<ui::UserInterfaceIdiom>& info) {
  return info.param == ui::UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

class VoucherScreensTest : public vouchers_test::VoucherSandboxTest,
                           public ::testing::WithParamInterface<ui::UserInterfaceIdiom> {
 protected:
  void SetUp() override {
    VoucherSandboxTest::SetUp();
    // The manual clock starts at the real time: the sandbox dates its demo vouchers from it.
    foundation::RunLoop::main().useSystemClock();
    foundation::RunLoop::main().useManualClock(foundation::RunLoop::main().now());
    ui::Application::shared().reset();
    ui::Application::shared().setIdiom(GetParam());
    KXProgressHUD::resetShared();
    ui::Storyboard::clearRegistry();
    MTClassRegistry::clearRegistry();
    VoucherScreens::registerScenes();
    home_ = std::make_shared<ui::ViewController>();
    navigation_ = ui::NavigationController::withRoot(home_);
    window_ = ui::Window::create();
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
    MTFeatureRouterProtocol::setShared(std::make_shared<WindowRouter>(navigation_));
    Alert::setActiveModalViewControllerProvider([this] { return WindowRouter(navigation_).activeModalViewController(); });
    logInOwner();
  }
  void TearDown() override {
    list_.reset();
    presenter_.reset();
    window_.reset();
    navigation_.reset();
    home_.reset();
    MTFeatureRouterProtocol::setShared(nullptr);
    Alert::setActiveModalViewControllerProvider({});
    KXProgressHUD::resetShared();
    ui::Storyboard::clearRegistry();
    MTClassRegistry::clearRegistry();
    ui::Application::shared().reset();
    foundation::NotificationCenter::defaultCenter().removeAllObservers();
    VoucherSandboxTest::TearDown();
  }

  bool isPad() const { return GetParam() == ui::UserInterfaceIdiom::Pad; }
  void settle(double seconds = 1.0) {
    foundation::RunLoop::main().advance(seconds);
    foundation::RunLoop::main().drain();
    ui::Interaction::layout();
  }
  bool listIdle() const {
    const auto& running = presenter_->isRequestingContent();
    auto it = running.find(presenter_->contentKey());
    return it == running.end() || !it->second;
  }
  // Waits for the answer, then for the further page that showing the rows may ask for, so that
  // the next action does not meet a request still running.
  void answer(const std::function<bool()>& done) {
    ASSERT_TRUE(waitFor(done)) << "no answer came";
    settle();
    if (presenter_) {
      ASSERT_TRUE(waitFor([&] { return listIdle(); }));
      settle();
    }
  }
  std::size_t firstPages() const {
    std::size_t count = 0;
    for (const auto& request : sandbox().requests("GET", "v2/merchant_vouchers")) {
      if (request.queryValue("page") == "1") ++count;
    }
    return count;
  }
  // The voucher list pushed as the campaigns screen opens it.
  void openList(const std::optional<std::string>& deal = std::nullopt) {
    presenter_ = std::dynamic_pointer_cast<VoucherListPresenter>(
        VoucherListPresenter::presenterWithConfiguredDependencies());
    if (deal) presenter_->setDealUUID(*deal);
    presenter_->presentViewFromViewController(home_, MTPresentationStylePush);
    list_ = std::dynamic_pointer_cast<VoucherListViewController>(presenter_->viewController());
    ASSERT_TRUE(list_);
    settle();
    answer([&] { return listIdle(); });
  }
  std::shared_ptr<VoucherListTableViewCell> row(int index) {
    list_->tableView()->scrollToRow(ui::IndexPath::forRow(index, 0), ui::TableViewScrollPosition::Middle, false);
    ui::Interaction::layout();
    return std::dynamic_pointer_cast<VoucherListTableViewCell>(list_->tableView()->cellForRow(ui::IndexPath::forRow(index, 0)));
  }
  void search(const std::string& code) {
    ASSERT_TRUE(ui::Interaction::tapBarButtonItem(list_->searchButton()));
    settle();
    ASSERT_TRUE(list_->searchNavBar());
    auto field = list_->searchNavBar()->searchTextField();
    field->setText("");
    ASSERT_TRUE(ui::Interaction::type(code));
    ASSERT_TRUE(ui::Interaction::pressReturn());
    settle();
  }
  // The list's first voucher opened, once the detail has it.
  std::shared_ptr<VoucherDetailViewController> openFirstVoucher() {
    list_->tableView()->tapRow(ui::IndexPath::forRow(0, 0));
    settle();
    auto detail = std::dynamic_pointer_cast<VoucherDetailViewController>(navigation_->topViewController());
    EXPECT_TRUE(detail) << "the voucher's detail";
    if (detail) answer([&] { return detail->voucherDO() != nullptr; });
    return detail;
  }
  // The redeemed voucher found by its code and opened.
  std::shared_ptr<VoucherDetailViewController> openRedeemedVoucher() {
    openList();
    search(kRedeemedVoucherCode);
    answer([&] { return listIdle(); });
    return openFirstVoucher();
  }
  static std::shared_ptr<VoucherDetailBillTotalTableViewCell> billCellOf(
      const std::shared_ptr<VoucherDetailViewController>& detail) {
    return std::dynamic_pointer_cast<VoucherDetailBillTotalTableViewCell>(
        detail->tableView()->cellForRow(ui::IndexPath::forRow(2, 0)));
  }
  // Back under the list, for the next case.
  void closeList() {
    navigation_->popToRootViewController(false);
    list_.reset();
    presenter_.reset();
    settle();
  }
  std::shared_ptr<FilterOptionsViewController> filterScreen() const {
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(navigation_->presentedViewController());
    return presented ? std::dynamic_pointer_cast<FilterOptionsViewController>(presented->viewControllers().front())
                     : nullptr;
  }
  std::size_t pages() const { return sandbox().requests("GET", "v2/merchant_vouchers").size(); }
  // MC_VOUCHERS_PNG_DIR=/tmp/vouchers writes what the window shows, for a look by eye.
  void snapshot(const std::string& name) {
    ui::Interaction::layout();
    auto image = ui::Renderer::render(*window_, 1);
    ASSERT_TRUE(image);
    if (const char* dir = std::getenv("MC_VOUCHERS_PNG_DIR")) {
      image->writePNG(std::string(dir) + "/" + (isPad() ? "tablet" : "phone") + "-" + name + ".png");
    }
  }

  // The redeemed voucher's total (bill or tip) as the back end holds it.
  static foundation::Json storedTotal(const char* key) {
    foundation::Json total;
    sandbox().data().read([&](const foundation::Json& data) {
      for (const auto& voucher : data["vouchers"]) {
        if (voucher.value("uuid", "") != kRedeemedVoucherUuid) continue;
        total = voucher.value("redemption", foundation::Json::object()).value(key, foundation::Json());
      }
    });
    return total;
  }
  // Another device of the merchant stores the redeemed voucher's bill and tip.
  static void storeTotalsElsewhere(std::int64_t bill, std::int64_t tip) {
    sandbox().data().updateVoucher(kRedeemedVoucherUuid, [&](foundation::Json&, foundation::Json& voucher) {
      voucher["redemption"]["totalBill"] = bill;
      voucher["redemption"]["totalTip"] = tip;
    });
  }
  // Runs until "Update totals" is answered and told; with `otherDevice`, another device stores
  // 9.99 and 0.01 while the look-up after the edit is on its way.
  void answerUpdate(bool otherDevice) {
    bool acted = !otherDevice;
    answer([&] {
      if (!acted) {
        std::optional<std::size_t> lookUps;
        for (const auto& request : sandbox().requests()) {
          if (request.method == "PUT" && request.path == kRedeemedVoucherEditPath) lookUps = 0;
          if (lookUps && request.method == "GET" && request.path == "v2/merchant_vouchers") ++*lookUps;
        }
        if (lookUps.value_or(0) > 0) {
          storeTotalsElsewhere(999, 1);
          acted = true;
        }
      }
      return !sandbox().requests("PUT", kRedeemedVoucherEditPath).empty() && !KXProgressHUD::isVisible();
    });
    EXPECT_TRUE(acted) << "the other device acted during the look-up";
    settle();
  }

  std::shared_ptr<ui::ViewController> home_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<VoucherListPresenter> presenter_;
  std::shared_ptr<VoucherListViewController> list_;
};


TEST_P(VoucherScreensTest, FindsAVoucherByCode) {
  openList();
  EXPECT_EQ(list_->title(), L("voucher_search_activity_title"));
  EXPECT_EQ(list_->filterButton()->accessibilityLabel(), "voucher_list_filters");
  EXPECT_EQ(list_->searchButton()->accessibilityLabel(), "voucher_list_search");
  EXPECT_TRUE(list_->summaryView()->isHidden());
  EXPECT_NE(std::find(tracking_->pages.begin(), tracking_->pages.end(), "redemption.VoucherListViewController"),
            tracking_->pages.end());
  auto first = row(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->codeLabel->text(), "#BDB-1001-REDM");
  EXPECT_EQ(first->nameLabel->text(), "M. Lopez");
  snapshot("list");

  // Too short a code is refused and the field stays open with it.
  search("7351");
  ASSERT_TRUE(ui::Interaction::visibleAlert());
  EXPECT_EQ(ui::Interaction::visibleAlert()->title(), L("voucher_voucher_error_short"));
  ui::Interaction::chooseAlertAction(0);
  settle();
  const auto before = pages();
  auto field = list_->searchNavBar()->searchTextField();
  EXPECT_EQ(field->accessibilityLabel(), "voucher_list_search_by_code");
  field->setText("");
  ASSERT_TRUE(ui::Interaction::type("73514417"));
  snapshot("search-typing");
  ASSERT_TRUE(ui::Interaction::pressReturn());
  answer([&] { return pages() == before + 1 && listIdle(); });
  EXPECT_FALSE(list_->summaryView()->isHidden());
  EXPECT_TRUE(list_->tableViewSummaryTopConstraintActive());
  EXPECT_EQ(list_->summaryView()->totalLabel->text(), L("voucher_search_result"));
  EXPECT_EQ(list_->searchTerm(), "73514417");
  EXPECT_EQ(list_->searchButton()->tintColor(), UIColorMerchant::MTKolvaneGreenColor());
  EXPECT_EQ(list_->filterButton()->tintColor(), UIColorMerchant::MTDarkGrayColor());
  auto found = row(0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->nameLabel->text(), "E. Clarke");
  EXPECT_EQ(found->statusImageView->tintColor(), UIColorMerchant::MTGreenColor());
  EXPECT_FALSE(found->amountLabel->attributedText() == std::nullopt);
  snapshot("search-result");

  // A code nobody has: the no-results view, whose button clears the search.
  search("99999");
  answer([&] { return listIdle(); });
  EXPECT_FALSE(list_->noDataView()->isHidden());
  EXPECT_TRUE(list_->tableView()->isHidden());
  snapshot("no-results");
  ASSERT_TRUE(ui::Interaction::tap(list_->noDataView()->clearFiltersButton));
  answer([&] { return listIdle() && list_->summaryView()->isHidden(); });
  EXPECT_TRUE(list_->noDataView()->isHidden());
  EXPECT_FALSE(list_->tableView()->isHidden());
  EXPECT_FALSE(list_->searchTerm());
}

TEST_P(VoucherScreensTest, FiltersTheListAndCloseKeepsNothing) {
  openList();
  const auto opened = pages();
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(list_->filterButton()));
  settle();
  auto filter = filterScreen();
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->tableView()->numberOfSections(), 3);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(filter->tableView()->numberOfRows(s), 0);
  // One section open at a time.
  filter->toggleExpandCollapseSection(0);
  settle();
  EXPECT_EQ(filter->tableView()->numberOfRows(0), 4);
  filter->toggleExpandCollapseSection(1);
  settle();
  EXPECT_EQ(filter->tableView()->numberOfRows(0), 0);
  EXPECT_EQ(filter->tableView()->numberOfRows(1), 5);
  filter->toggleExpandCollapseSection(1);
  EXPECT_FALSE(filter->expandedSection());

  // Refunded, then close: the list's criteria keep nothing and nothing is requested.
  filter->toggleExpandCollapseSection(0);
  settle();
  filter->tableView()->tapRow(ui::IndexPath::forRow(3, 0));
  settle();
  EXPECT_EQ(filter->expandedSection(), 1);
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(filter->closeButton()));
  settle();
  EXPECT_FALSE(filterScreen());
  EXPECT_EQ(pages(), opened);
  presenter_->eventNeedsMoreData(true, std::nullopt);
  answer([&] { return listIdle(); });
  EXPECT_FALSE(sandbox().requests("GET", "v2/merchant_vouchers").back().queryValue("redemption_status"));
  EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").back().queryValues("fulfillment_status"),
            (std::vector<std::string>{"fulfilled", "reversed"}));

  // Redeemed, last 30 days, then apply: exactly one first page under the new filter.
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(list_->filterButton()));
  settle();
  filter = filterScreen();
  ASSERT_TRUE(filter);
  filter->toggleExpandCollapseSection(0);
  settle();
  filter->tableView()->tapRow(ui::IndexPath::forRow(1, 0));
  settle();
  filter->tableView()->tapRow(ui::IndexPath::forRow(4, 1));
  settle();
  EXPECT_EQ(filter->expandedSection(), 2);
  auto custom = std::dynamic_pointer_cast<FilterOptionsTableViewCell>(filter->tableView()->cellForRow(ui::IndexPath::forRow(3, 2)));
  ASSERT_TRUE(custom);
  EXPECT_FALSE(custom->disclosureImageView->isHidden());
  snapshot("filter");

  // The custom campaign row opens the picker on the filter's stack and leaves the open section.
  std::shared_ptr<StubPicker> picker;
  std::function<void(const std::string&)> pickerReturn;
  FilterOptionsPresenter::setCampaignPickerFactory(
      [&](const std::optional<std::string>& preselected, std::function<void(const std::string&)> didReturn,
          std::shared_ptr<void>&) -> std::shared_ptr<MTAbstractPresenter> {
        EXPECT_FALSE(preselected);
        pickerReturn = std::move(didReturn);
        picker = std::make_shared<StubPicker>();
        return picker;
      });
  filter->tableView()->tapRow(ui::IndexPath::forRow(3, 2));
  settle();
  FilterOptionsPresenter::setCampaignPickerFactory({});
  ASSERT_TRUE(picker && picker->screen);
  EXPECT_EQ(filter->navigationController()->topViewController(), picker->screen);
  EXPECT_EQ(filter->expandedSection(), 2);
  filter->navigationController()->popViewController(false);
  pickerReturn("a1f4c2d0-5b7e-4c11-9d3a-000000000105");
  pickerReturn("a1f4c2d0-5b7e-4c11-9d3a-000000000101");
  settle();
  picker.reset();
  auto customAfter =
      std::dynamic_pointer_cast<FilterOptionsTableViewCell>(filter->tableView()->cellForRow(ui::IndexPath::forRow(3, 2)));
  ASSERT_TRUE(customAfter);
  EXPECT_FALSE(customAfter->checkmarkImageView->isHidden());
  const auto beforeApply = firstPages();
  const auto requestsBeforeApply = pages();
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(filter->applyButton()));
  answer([&] { return firstPages() == beforeApply + 1 && listIdle(); });
  EXPECT_EQ(firstPages(), beforeApply + 1);
  const auto applied = sandbox().requests("GET", "v2/merchant_vouchers")[requestsBeforeApply];
  EXPECT_EQ(applied.queryValue("page"), "1");
  EXPECT_EQ(applied.queryValue("redemption_status"), "redeemed");
  EXPECT_EQ(applied.queryValue("date_property"), "redeemed");
  EXPECT_EQ(applied.queryValue("deal_ids"), "a1f4c2d0-5b7e-4c11-9d3a-000000000101");
  EXPECT_FALSE(list_->summaryView()->isHidden());
  EXPECT_EQ(list_->summaryView()->currentFilterLabel->text(), L("voucher_search_redeemed") + ", " +
                                                                   L("voucher_search_last_30_days") + ", " +
                                                                   L("voucher_search_campaigns_custom"));
  EXPECT_EQ(list_->filterButton()->tintColor(), UIColorMerchant::MTKolvaneGreenColor());
  snapshot("filtered");
  EXPECT_EQ(std::count(tracking_->lines.begin(), tracking_->lines.end(), "GA REDEMPTION_HISTORY/FILTER_APPLIED/STATUS_TIME_CAMPAIGN/-"), 1);
  EXPECT_EQ(std::count(tracking_->lines.begin(), tracking_->lines.end(), "GA REDEMPTION_HISTORY/FILTER_CLICKED/-/-"), 2);

  // The summary bar's close button clears everything.
  ASSERT_TRUE(ui::Interaction::tap(list_->summaryView()->closeButton));
  answer([&] { return listIdle() && list_->summaryView()->isHidden(); });
  EXPECT_EQ(list_->filterButton()->tintColor(), UIColorMerchant::MTDarkGrayColor());
}

// Opened from a link or from the phone's dashboard, the list lies on a stack that the root
// itself presents: the filter screen opens over the list all the same, and closing or applying
// it leaves the list where it was.
TEST_P(VoucherScreensTest, FilterOpensOverAListThatTheRootPresents) {
  auto campaigns = std::make_shared<ui::ViewController>();
  auto modal = ui::NavigationController::withRoot(campaigns);
  navigation_->present(modal, false);
  settle();
  ASSERT_EQ(navigation_->presentedViewController(), modal);
  presenter_ = std::dynamic_pointer_cast<VoucherListPresenter>(VoucherListPresenter::presenterWithConfiguredDependencies());
  ASSERT_TRUE(presenter_);
  presenter_->presentViewFromViewController(campaigns, MTPresentationStylePush);
  list_ = std::dynamic_pointer_cast<VoucherListViewController>(presenter_->viewController());
  ASSERT_TRUE(list_);
  settle();
  answer([&] { return listIdle(); });
  ASSERT_EQ(modal->topViewController(), list_);
  auto filterOverList = [&]() -> std::shared_ptr<FilterOptionsViewController> {
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(modal->presentedViewController());
    return presented ? std::dynamic_pointer_cast<FilterOptionsViewController>(presented->viewControllers().front())
                     : nullptr;
  };

  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(list_->filterButton()));
  settle();
  auto filter = filterOverList();
  ASSERT_TRUE(filter) << "the filter button opens the filter screen";
  EXPECT_TRUE(list_->isCoveredByPresentation());
  snapshot("filter-over-presented-list");
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(filter->closeButton()));
  settle();
  EXPECT_FALSE(filterOverList());
  EXPECT_EQ(navigation_->presentedViewController(), modal) << "closing the filter leaves the list shown";
  EXPECT_EQ(modal->topViewController(), list_);

  // Redeemed vouchers, applied: one first page under that filter, the list still shown.
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(list_->filterButton()));
  settle();
  filter = filterOverList();
  ASSERT_TRUE(filter);
  filter->toggleExpandCollapseSection(0);
  settle();
  filter->tableView()->tapRow(ui::IndexPath::forRow(1, 0));
  settle();
  const auto requestsBeforeApply = pages();
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(filter->applyButton()));
  answer([&] { return pages() > requestsBeforeApply && listIdle(); });
  EXPECT_FALSE(filterOverList());
  EXPECT_EQ(navigation_->presentedViewController(), modal);
  EXPECT_EQ(modal->topViewController(), list_);
  ASSERT_EQ(pages(), requestsBeforeApply + 1);
  EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").back().queryValue("redemption_status"), "redeemed");
  EXPECT_FALSE(list_->summaryView()->isHidden());
}

// The list's filter and a voucher's detail are shown once their modules are ready. When that
// comes while a block is up (a required update, the country block), the module neither builds
// nor shows its screen, over the block or under it, and asks the back end for nothing.
TEST_P(VoucherScreensTest, TheFilterAndAVoucherReadyUnderABlockShowNothing) {
  openList();
  const VoucherListItemDO voucher(std::string(kRedeemedVoucherUuid), std::string(kRedeemedVoucherCode), std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, true);
  struct Case {
    const char* name;
    std::function<void()> ready;
  };
  const Case cases[] = {{"the filter", [&] { presenter_->eventShowFilterOptions(); }},
                        {"a voucher's detail", [&] { presenter_->eventShowVoucherDetail(voucher); }}};
  for (const auto kind : {KVApplicationBlock::Kind::requiredUpdate, KVApplicationBlock::Kind::country}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == KVApplicationBlock::Kind::country ? ", country block" : ", required update"));
      auto block = raiseBlock(kind);
      ASSERT_TRUE(block);
      settle();
      ASSERT_EQ(ui::Interaction::visibleAlert(), block->controller());
      const auto requests = sandbox().requests().size();
      c.ready();
      settle();
      EXPECT_EQ(ui::Interaction::visibleAlert(), block->controller());
      EXPECT_FALSE(block->controller()->presentedViewController()) << "shown over the block";
      EXPECT_FALSE(filterScreen());
      EXPECT_EQ(navigation_->topViewController(), list_) << "shown under the block";
      EXPECT_EQ(sandbox().requests().size(), requests);
      // Everything over the list goes, the block with it, for the next case.
      block->controller()->dismissAnswered(false);
      KVApplicationBlock::reset();
      Alert::discardWaitingAlerts();
      navigation_->dismiss(false);
      if (navigation_->topViewController() != list_) navigation_->popToViewController(list_, false);
      settle();
      ASSERT_FALSE(ui::Interaction::visibleAlert());
    }
  }
}

TEST_P(VoucherScreensTest, EditsARedemptionsTipAndTheListReloadsOnce) {
  auto detail = openRedeemedVoucher();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->title(), L("voucher_search_voucher_detail"));
  EXPECT_EQ(detail->tableView()->numberOfRows(0), 3);
  EXPECT_FALSE(detail->updateButton()->isHidden());
  EXPECT_FALSE(detail->updateButton()->isEnabled());
  snapshot("detail");

  auto bill = billCellOf(detail);
  ASSERT_TRUE(bill);
  EXPECT_EQ(bill->billAmountCurrencyLabel->amount(), 4275);
  EXPECT_EQ(bill->tipAmountCurrencyLabel->amount(), 600);
  ASSERT_TRUE(ui::Interaction::tap(bill->totalTipView));
  settle();
  EXPECT_TRUE(detail->isBillEditing());
  ASSERT_TRUE(ui::Interaction::deleteBackward(3));
  ASSERT_TRUE(ui::Interaction::type("750"));
  settle();
  EXPECT_EQ(bill->tipAmountCurrencyLabel->amount(), 750);
  EXPECT_TRUE(detail->updateButton()->isEnabled());
  snapshot("detail-editing");
  // Typing the stored tip back disables the button again.
  ASSERT_TRUE(ui::Interaction::deleteBackward(3));
  ASSERT_TRUE(ui::Interaction::type("600"));
  EXPECT_FALSE(detail->updateButton()->isEnabled());
  ASSERT_TRUE(ui::Interaction::deleteBackward(3));
  ASSERT_TRUE(ui::Interaction::type("750"));
  EXPECT_TRUE(detail->updateButton()->isEnabled());

  const std::string editPath = kRedeemedVoucherEditPath;
  ASSERT_TRUE(ui::Interaction::tap(detail->updateButton()));
  answer([&] { return sandbox().requests("PUT", editPath).size() == 1 && !detail->updateButton()->isEnabled(); });
  settle();
  EXPECT_EQ(sandbox().requests("PUT", editPath).size(), 1u);
  EXPECT_NE(sandbox().requests("PUT", editPath)[0].body.find("\"totalTip\":750"), std::string::npos);
  EXPECT_EQ(detail->voucherDO()->totalTip, 750);
  EXPECT_FALSE(detail->updateButton()->isEnabled());
  snapshot("detail-updated");

  // Back: the list starts again from its first page, once.
  const auto before = firstPages();
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(detail->navigationItem()->leftBarButtonItem()));
  settle();
  answer([&] { return firstPages() == before + 1 && listIdle(); });
  EXPECT_EQ(firstPages(), before + 1);
  EXPECT_EQ(navigation_->topViewController(), list_);
}

// "Update totals" answered by a gateway or lost: never told as a refusal; the voucher's record
// settles it. An edit the back end did not take (503 before it) is told as not saved, in the same
// words as every screen that edits the totals; one it took (504 after the edit, an answer lost
// after it) is the update made; totals another device stored while the look-up was on its way are
// told as changed meanwhile, with what the record holds; a record that cannot be had either is
// told as not known. Whatever is not the update made keeps the typed tip on screen, and the next
// press sends it and stores it.
TEST_P(VoucherScreensTest, TotalsWhoseOutcomeIsUnknownAreNeverARefusal) {
  enum class Told { kSaved, kNotSaved, kChanged, kNotKnown };
  struct Case {
    const char* name;
    sandbox::Fault fault;
    bool lookUpFails;
    bool otherDevice;   // stores 9.99 and 0.01 while the look-up is on its way
    const char* typed;  // each case's tip differs from the one stored before it
    std::int64_t tip;
    Told told;
  };
  const Case cases[] = {
      {"a gateway's 503, not taken", sandbox::Fault::withStatus(503), false, false, "750", 750, Told::kNotSaved},
      {"a gateway's 504 after the edit", sandbox::Fault::statusAfterHandling(504), false, false, "900", 900,
       Told::kSaved},
      {"the answer lost after the edit", sandbox::Fault::dropAfterHandling(), false, false, "1050", 1050, Told::kSaved},
      {"a 504 after the edit, another device's totals meanwhile", sandbox::Fault::statusAfterHandling(504), false, true,
       "1150", 1150, Told::kChanged},
      {"a 503, and the record cannot be had", sandbox::Fault::withStatus(503), true, false, "1200", 1200,
       Told::kNotKnown},
  };
  const std::string editPath = kRedeemedVoucherEditPath;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto detail = openRedeemedVoucher();
    ASSERT_TRUE(detail);
    auto bill = billCellOf(detail);
    ASSERT_TRUE(bill);
    ASSERT_TRUE(ui::Interaction::tap(bill->totalTipView));
    settle();
    ASSERT_TRUE(ui::Interaction::type(c.typed));
    settle();
    ASSERT_EQ(bill->tipAmountCurrencyLabel->amount(), c.tip);
    sandbox().clearRequests();
    sandbox().script("PUT", editPath, c.fault);
    if (c.lookUpFails) sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
    // The look-up waits a little at the back end: time for the other device to act meanwhile.
    if (c.otherDevice) sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::delay(0.5));
    ASSERT_TRUE(ui::Interaction::tap(detail->updateButton()));
    answerUpdate(c.otherDevice);
    EXPECT_EQ(sandbox().requests("PUT", editPath).size(), 1u);
    EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 1u) << "the record, asked once";
    if (c.told == Told::kSaved) {
      EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
      ASSERT_TRUE(detail->voucherDO());
      EXPECT_EQ(detail->voucherDO()->totalTip, c.tip);
      EXPECT_FALSE(detail->updateButton()->isEnabled());
      EXPECT_EQ(storedTotal("totalTip"), c.tip);
    } else {
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      if (c.told == Told::kNotSaved) {
        EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Not saved"));
        EXPECT_EQ(alert->message(), L("redemption_bill_not_saved_message"));
        snapshot("detail-not-saved");
      } else if (c.told == Told::kChanged) {
        EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Changed meanwhile"));
        EXPECT_EQ(alert->message(), KVLocalizedFormat("redemption_bill_changed_meanwhile_message", {"$9.99", "$0.01"}));
        EXPECT_EQ(storedTotal("totalTip"), 1);
        snapshot("detail-changed-meanwhile");
      } else {
        EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Result not known"));
        EXPECT_EQ(alert->message(), KVError::defaultMessageForCode(KVError::kOutcomeUnknown));
        snapshot("detail-not-known");
      }
      EXPECT_NE(storedTotal("totalTip"), c.tip);
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
      settle();
      EXPECT_EQ(bill->tipAmountCurrencyLabel->amount(), c.tip) << "the typed tip stays";
      ASSERT_TRUE(detail->updateButton()->isEnabled());
      ASSERT_TRUE(ui::Interaction::tap(detail->updateButton()));
      answer([&] { return sandbox().requests("PUT", editPath).size() == 2u && !KXProgressHUD::isVisible(); });
      settle();
      EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
      EXPECT_NE(sandbox().requests("PUT", editPath)[1].body.find("\"totalTip\":" + std::to_string(c.tip)),
                std::string::npos);
      ASSERT_TRUE(detail->voucherDO());
      EXPECT_EQ(detail->voucherDO()->totalTip, c.tip);
      EXPECT_EQ(storedTotal("totalTip"), c.tip);
    }
    closeList();
  }
}

// "Update totals" whose outcome stays not known: the next press checks the voucher's record before
// it sends anything. Totals another device stored since are told as changed meanwhile and not sent
// over (the press after that sends the typed ones, knowingly); the totals sent are the update
// made, not sent again.
TEST_P(VoucherScreensTest, ThePressAfterTotalsNotKnownChecksTheRecordFirst) {
  struct Case {
    const char* name;
    bool otherDevice;  // stores 9.99 and 0.01 after the merchant was told "not known"
    const char* typed;
    std::int64_t tip;
    std::size_t putsToSave;
  };
  const Case cases[] = {
      {"another device's totals since", true, "1300", 1300, 2},
      {"the totals sent, stored", false, "1400", 1400, 1},
  };
  const std::string editPath = kRedeemedVoucherEditPath;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto detail = openRedeemedVoucher();
    ASSERT_TRUE(detail);
    auto bill = billCellOf(detail);
    ASSERT_TRUE(bill);
    ASSERT_TRUE(ui::Interaction::tap(bill->totalTipView));
    settle();
    ASSERT_TRUE(ui::Interaction::type(c.typed));
    settle();
    sandbox().clearRequests();
    sandbox().script("PUT", editPath, sandbox::Fault::statusAfterHandling(504));
    sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
    ASSERT_TRUE(ui::Interaction::tap(detail->updateButton()));
    answerUpdate(false);
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Result not known"));
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
    settle();
    if (c.otherDevice) storeTotalsElsewhere(999, 1);
    ASSERT_TRUE(ui::Interaction::tap(detail->updateButton()));
    answerUpdate(false);
    EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 2u) << "the record, asked before sending";
    if (c.otherDevice) {
      alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Changed meanwhile"));
      EXPECT_EQ(alert->message(), KVLocalizedFormat("redemption_bill_changed_meanwhile_message", {"$9.99", "$0.01"}));
      EXPECT_EQ(sandbox().requests("PUT", editPath).size(), 1u) << "nothing sent over the other device's totals";
      EXPECT_EQ(storedTotal("totalTip"), 1);
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
      settle();
      EXPECT_EQ(bill->tipAmountCurrencyLabel->amount(), c.tip) << "the typed tip stays";
      ASSERT_TRUE(ui::Interaction::tap(detail->updateButton()));
      answerUpdate(false);
    }
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
    EXPECT_EQ(sandbox().requests("PUT", editPath).size(), c.putsToSave);
    ASSERT_TRUE(detail->voucherDO());
    EXPECT_EQ(detail->voucherDO()->totalTip, c.tip);
    EXPECT_EQ(storedTotal("totalTip"), c.tip);
    closeList();
  }
}

// "Update totals" whose answer cannot tell, with the required update up from just after the
// press: the record's look-up waits at the door for as long as the block holds, however far past
// the check's deadline, and the merchant is told nothing meanwhile. Once the block is lifted the
// look-up goes, once, and the record decides: the typed tip there, the update made; the tip from
// before, "Not saved", the typed tip kept, and the next press sends it.
TEST_P(VoucherScreensTest, TotalsUnderABlockAreToldAsTheRecordHoldsThemAfterTheLift) {
  // Each case's tip differs from the one stored before it.
  const char* typed[] = {"710", "820", "930"};
  ASSERT_GE(std::size(typed), std::size(feature_testing::kHeldLookUpCases));
  const std::string editPath = kRedeemedVoucherEditPath;
  const auto puts = [&] { return sandbox().requests("PUT", editPath).size(); };
  const auto lookUps = [] {
    std::size_t count = 0;
    for (const auto& request : sandbox().requests("GET", "v2/merchant_vouchers")) {
      count += request.queryValue("redemption_code") == std::string(kRedeemedVoucherCode);
    }
    return count;
  };
  for (std::size_t i = 0; i < std::size(feature_testing::kHeldLookUpCases); ++i) {
    const auto& c = feature_testing::kHeldLookUpCases[i];
    SCOPED_TRACE(c.name);
    const std::int64_t tip = std::stoll(typed[i]);
    // What a case left open is not the next one's: each starts from a voucher with nothing open.
    KVUnsettledActions::shared().forgetAll();
    auto detail = openRedeemedVoucher();
    ASSERT_TRUE(detail);
    auto bill = billCellOf(detail);
    ASSERT_TRUE(bill);
    ASSERT_TRUE(ui::Interaction::tap(bill->totalTipView));
    settle();
    ASSERT_TRUE(ui::Interaction::type(typed[i]));
    settle();
    ASSERT_EQ(bill->tipAmountCurrencyLabel->amount(), tip);
    sandbox().clearRequests();
    sandbox().script("PUT", editPath, c.fault);
    ASSERT_TRUE(ui::Interaction::tap(detail->updateButton()));

    // The block comes while the edit is out: its answer is read under it, and the look-up waits.
    ASSERT_EQ(KVRequestDoor::heldCount(), 0u) << "the edit left before the block";
    const auto block = raiseBlock(KVApplicationBlock::Kind::requiredUpdate);
    ASSERT_TRUE(block);
    ASSERT_TRUE(waitFor([&] { return puts() == 1 && KVRequestDoor::heldCount() == 1; }))
        << "edits at the stand-in: " << puts() << "; waiting at the door: " << KVRequestDoor::heldCount();
    std::optional<double> toldAt;
    for (double held = 1; held <= c.heldSeconds; ++held) {
      settle(1);
      const bool nothingTold = ui::Interaction::visibleAlert() == block->controller() &&
                               Alert::numberOfWaitingAlerts() == 0 && KXProgressHUD::isVisible() &&
                               navigation_->topViewController() == detail;
      if (!nothingTold && !toldAt) toldAt = held;
    }
    EXPECT_FALSE(toldAt) << "told " << toldAt.value_or(0) << " s into the block, while its look-up still waited";
    EXPECT_EQ(lookUps(), 0u) << "looked up under the block";
    EXPECT_EQ(KVRequestDoor::heldCount(), 1u) << "the look-up waits at the door";
    ASSERT_TRUE(KVApplicationBlock::lift(KVApplicationBlock::Kind::requiredUpdate));
    foundation::RunLoop::main().drain();
    answer([&] { return lookUps() == 1 && !KXProgressHUD::isVisible(); });
    EXPECT_EQ(puts(), 1u);
    EXPECT_EQ(lookUps(), 1u) << "looked up once, after the lift";

    if (!c.done) {
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Not saved"))
          << alert->alertTitle().value_or("") << " / " << alert->message().value_or("");
      EXPECT_EQ(alert->message(), L("redemption_bill_not_saved_message"));
      EXPECT_NE(storedTotal("totalTip"), tip) << "saved at the back end";
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
      settle();
      EXPECT_EQ(bill->tipAmountCurrencyLabel->amount(), tip) << "the typed tip stays";
      ASSERT_TRUE(detail->updateButton()->isEnabled());
      ASSERT_TRUE(ui::Interaction::tap(detail->updateButton()));
      answer([&] { return puts() == 2u && !KXProgressHUD::isVisible(); });
      settle();
      EXPECT_EQ(puts(), 2u) << "sent by the next press";
      EXPECT_NE(sandbox().requests("PUT", editPath)[1].body.find("\"totalTip\":" + std::to_string(tip)),
                std::string::npos);
    }
    auto alert = ui::Interaction::visibleAlert();
    EXPECT_FALSE(alert) << alert->alertTitle().value_or("") << " / " << alert->message().value_or("");
    ASSERT_TRUE(detail->voucherDO());
    EXPECT_EQ(detail->voucherDO()->totalTip, tip) << "the update made";
    EXPECT_FALSE(detail->updateButton()->isEnabled());
    EXPECT_EQ(storedTotal("totalTip"), tip);
    for (int left = 0; left < 3 && ui::Interaction::visibleAlert(); ++left) {
      ui::Interaction::chooseAlertAction(std::size_t{0});
      settle();
    }
    sandbox().clearFaults();
    closeList();
  }
}

// Typed amounts over stored ones: the first digit replaces what the field shows, every later
// one appends, also where the running amount passes through the stored one. What the screen
// shows is what the back end receives.
TEST_P(VoucherScreensTest, TypedAmountsOverStoredOnesAreTheAmountsSent) {
  struct Case {
    const char* name;
    bool tip;              // the field typed in; the other keeps its stored amount
    std::int64_t stored;   // of that field
    const char* typed;
    std::int64_t expected;
    const char* shown;
  };
  // Each case starts from what the case before sent.
  const Case cases[] = {
      {"tip over an equal start: 2-5-0-0 on $2.50", true, 250, "2500", 2500, "$25.00"},
      {"tip smaller than the stored one", true, 2500, "25", 25, "$0.25"},
      {"tip passing the stored amount on the way", true, 25, "2500", 2500, "$25.00"},
      {"bill larger than the stored one", false, 4275, "42750", 42750, "$427.50"},
      {"bill equal to what is typed", false, 42750, "42750", 42750, "$427.50"},
      {"tip typed to zero", true, 2500, "0", 0, "$0.00"},
      {"tip over a stored zero", true, 0, "0250", 250, "$2.50"},
  };
  const std::string uuid = "5a1f0c3e-0023-4b6e-8c1a-000001000123";
  const std::string editPath = "v2/merchant_vouchers/vouchers/" + uuid + "/redemption";
  sandbox().data().update([&](foundation::Json& data) {
    for (auto& voucher : data["vouchers"]) {
      if (voucher.value("uuid", "") == uuid) voucher["redemption"]["totalTip"] = 250;
    }
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sandbox().clearRequests();
    auto detail = openRedeemedVoucher();
    ASSERT_TRUE(detail);
    // The voucher as the back end has it now (the store may still hold the amounts of the case before).
    answer([&] {
      auto cell = detail->voucherDO() ? billCellOf(detail) : nullptr;
      return cell && (c.tip ? cell->tipAmountCurrencyLabel : cell->billAmountCurrencyLabel)->amount() == c.stored;
    });
    auto bill = billCellOf(detail);
    ASSERT_TRUE(bill);
    auto field = c.tip ? bill->tipAmountCurrencyLabel : bill->billAmountCurrencyLabel;
    ASSERT_EQ(field->amount(), c.stored);
    detail->tableView()->scrollToRow(ui::IndexPath::forRow(2, 0), ui::TableViewScrollPosition::Middle, false);
    ui::Interaction::layout();
    ASSERT_TRUE(ui::Interaction::tap(c.tip ? bill->totalTipView : bill->totalBillView))
        << "keyboard " << ui::Application::shared().keyboard().isVisible();
    settle();
    for (const char* key = c.typed; *key; ++key) {
      ASSERT_TRUE(ui::Interaction::type(std::string(1, *key)));
      settle(0.1);
    }
    EXPECT_EQ(field->amount(), c.expected);
    EXPECT_EQ(field->text(), c.shown);
    // The bill moves on to the tip; Return on the tip sends both.
    if (!c.tip) {
      ASSERT_TRUE(ui::Interaction::pressReturn());
      EXPECT_TRUE(bill->tipAmountCurrencyLabel->isFirstResponder());
    }
    ASSERT_TRUE(ui::Interaction::pressReturn());
    answer([&] { return sandbox().requests("PUT", editPath).size() == 1 && !KXProgressHUD::isVisible(); });
    const auto body = foundation::Json::parse(sandbox().requests("PUT", editPath)[0].body, nullptr, false);
    const std::string sent = body.dump();
    EXPECT_NE(sent.find(std::string("\"") + (c.tip ? "totalTip" : "totalBill") + "\":" + std::to_string(c.expected)),
              std::string::npos)
        << sent;
    EXPECT_EQ(sandbox().requests("PUT", editPath).size(), 1u);
    closeList();
  }
}

// Tab in the bill goes to the tip, as Return does; the keyboard is the number pad there.
TEST_P(VoucherScreensTest, TabMovesFromTheBillToTheTip) {
  auto detail = openRedeemedVoucher();
  ASSERT_TRUE(detail);
  auto bill = billCellOf(detail);
  ASSERT_TRUE(bill);
  ASSERT_TRUE(ui::Interaction::tap(bill->totalBillView));
  ASSERT_TRUE(ui::Interaction::type("4250"));
  ASSERT_TRUE(ui::Application::shared().keyboard().pressTab());
  EXPECT_TRUE(bill->tipAmountCurrencyLabel->isFirstResponder());
  EXPECT_TRUE(bill->tipAmountCurrencyLabel->editing());
  EXPECT_FALSE(bill->billAmountCurrencyLabel->editing());
  EXPECT_EQ(ui::Application::shared().keyboard().type(), ui::KeyboardType::NumberPad);
  ASSERT_TRUE(ui::Interaction::type("650"));
  EXPECT_EQ(bill->billAmountCurrencyLabel->amount(), 4250);
  EXPECT_EQ(bill->tipAmountCurrencyLabel->amount(), 650);
  EXPECT_TRUE(sandbox().requests("PUT", kRedeemedVoucherEditPath).empty())
      << "Tab sends nothing";
}

// An amount typed on a redemption and not sent is typed text, as in any field: Escape stays on
// the detail and the idiom key keeps the idiom saying why, and the amount is drawn in the text's
// colour, not in the light one of the amount it replaced.
TEST_P(VoucherScreensTest, AnAmountTypedAndNotSentIsKeptFromEscapeAndTheIdiomKey) {
  struct Case {
    const char* name;
    bool tip;
    const char* typed;
    const char* shown;
  };
  for (const Case& c : {Case{"bill", false, "4500", "$45.00"}, Case{"tip", true, "725", "$7.25"}}) {
    SCOPED_TRACE(c.name);
    auto detail = openRedeemedVoucher();
    ASSERT_TRUE(detail);
    auto bill = billCellOf(detail);
    ASSERT_TRUE(bill);
    auto field = c.tip ? bill->tipAmountCurrencyLabel : bill->billAmountCurrencyLabel;
    ASSERT_TRUE(ui::Interaction::tap(c.tip ? bill->totalTipView : bill->totalBillView));
    settle();
    EXPECT_EQ(field->textColor(), UIColorMerchant::MTLightGrayColor()) << "the stored amount, replaced by a digit";
    ASSERT_TRUE(ui::Interaction::typeKeys(c.typed));
    settle();
    ASSERT_EQ(field->text(), c.shown);
    EXPECT_TRUE(field->editing());
    EXPECT_EQ(field->textColor(), UIColorMerchant::MTDarkGrayColor()) << "typed, not a placeholder";
    snapshot(std::string("detail-typed-") + c.name);

    EXPECT_TRUE(ui::Interaction::pressEscape());
    settle();
    EXPECT_EQ(navigation_->topViewController(), detail) << "Escape stays with the amount";
    auto& app = ui::Application::shared();
    std::string refused;
    EXPECT_FALSE(app.switchIdiom(&refused));
    EXPECT_EQ(app.idiom(), GetParam());
    EXPECT_NE(refused.find("typed text"), std::string::npos) << refused;
    EXPECT_EQ(field->text(), c.shown) << "the amount is still there";
    EXPECT_TRUE(sandbox().requests("PUT", kRedeemedVoucherEditPath)
                    .empty());
    closeList();
  }
}

// An amount counts as typed until it is stored: once "Update totals" is answered, the cells hold
// the stored amounts (Escape leaves, the idiom key may switch); an update that failed keeps the
// amount typed.
TEST_P(VoucherScreensTest, AnAmountStoredByTheUpdateIsNoLongerTyped) {
  struct Case {
    const char* name;
    std::optional<sandbox::Fault> fault;
    const char* typed;
    const char* shown;
    bool stored;
  };
  // Each case types an amount other than the one stored before it.
  const Case cases[] = {
      {"stored", std::nullopt, "1250", "$12.50", true},
      {"not stored (503)", sandbox::Fault::withStatus(503), "1575", "$15.75", false},
  };
  const std::string editPath = kRedeemedVoucherEditPath;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto detail = openRedeemedVoucher();
    ASSERT_TRUE(detail);
    auto bill = billCellOf(detail);
    ASSERT_TRUE(bill);
    ASSERT_TRUE(ui::Interaction::tap(bill->totalBillView));
    settle();
    ASSERT_TRUE(ui::Interaction::typeKeys(c.typed));
    settle();
    ASSERT_EQ(bill->billAmountCurrencyLabel->text(), c.shown);
    ASSERT_TRUE(ui::Window::holdsTypedText(*window_));
    sandbox().clearRequests();
    if (c.fault) sandbox().script("PUT", editPath, *c.fault);
    ASSERT_TRUE(ui::Interaction::tap(detail->updateButton()));
    answer([&] { return !sandbox().requests("PUT", editPath).empty() && !KXProgressHUD::isVisible(); });
    settle();
    ASSERT_EQ(sandbox().requests("PUT", editPath).size(), 1u);
    EXPECT_NE(sandbox().requests("PUT", editPath)[0].body.find(std::string("\"totalBill\":") + c.typed),
              std::string::npos);
    if (auto alert = ui::Interaction::visibleAlert()) {
      EXPECT_FALSE(c.stored) << "an alert after a stored update";
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
      settle();
    }
    bill = billCellOf(detail);
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->billAmountCurrencyLabel->text(), c.shown);
    EXPECT_EQ(bill->billAmountCurrencyLabel->textColor(), UIColorMerchant::MTDarkGrayColor());
    EXPECT_EQ(ui::Window::holdsTypedText(*window_), !c.stored) << "what the idiom key and Escape look at";
    EXPECT_EQ(bill->billAmountCurrencyLabel->holdsUnsentText(), !c.stored);
    EXPECT_TRUE(ui::Interaction::pressEscape());
    settle();
    if (c.stored) {
      EXPECT_EQ(navigation_->topViewController(), list_) << "Escape leaves the stored amounts";
    } else {
      EXPECT_EQ(navigation_->topViewController(), detail) << "Escape stays with the amount not stored";
    }
    EXPECT_EQ(sandbox().requests("PUT", editPath).size(), 1u);
    closeList();
  }
}

TEST_P(VoucherScreensTest, DetailOfAPurchasedVoucherHasNoBillAndOpensItsFinePrint) {
  openList();
  auto detail = openFirstVoucher();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->tableView()->numberOfRows(0), 2);
  EXPECT_TRUE(detail->updateButton()->isHidden());
  auto status = std::dynamic_pointer_cast<VoucherDetailStatusTableViewCell>(
      detail->tableView()->cellForRow(ui::IndexPath::forRow(1, 0)));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->finePrintTextLabel->text().empty());
  const double closed = detail->tableView()->rectForRow(ui::IndexPath::forRow(1, 0)).height();
  ASSERT_TRUE(ui::Interaction::tap(status->expandButton));
  settle();
  EXPECT_TRUE(detail->voucherDO()->finePrintExpanded);
  EXPECT_GT(detail->tableView()->rectForRow(ui::IndexPath::forRow(1, 0)).height(), closed);
  snapshot("detail-fine-print");
  // Back without a change: no request.
  const auto before = pages();
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(detail->navigationItem()->leftBarButtonItem()));
  settle();
  foundation::RunLoop::main().drain();
  EXPECT_EQ(pages(), before);
}

TEST_P(VoucherScreensTest, VouchersThatEndedUnusedNameTheirStatusInTheRowAndTheDetail) {
  const struct {
    const char* code;
    const char* name;
    const char* status;
    bool dated;
  } cases[] = {
      {"#84124902", "A. Kowalski", "voucher_search_expired", true},
      {"#BDB-3001-EXPD", "A. Souza", "voucher_search_expired", true},
      {"#BDB-6001-SUSP", "", "voucher_search_suspended", false},
  };
  openList();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Down the list, a page at a time, to the voucher's row.
    int index = 0;
    std::shared_ptr<VoucherListTableViewCell> cell;
    for (; index < presenter_->numberOfObjectsInSection(0, std::nullopt); ++index) {
      cell = row(index);
      answer([&] { return listIdle(); });
      if (cell && cell->codeLabel->text() == c.code) break;
      cell.reset();
    }
    ASSERT_TRUE(cell) << "the voucher is in the list";
    if (*c.name) {
      EXPECT_EQ(cell->nameLabel->text(), c.name);
    }
    ASSERT_TRUE(cell->statusDateLabel->attributedText());
    const std::string rowText = cell->statusDateLabel->attributedText()->string();
    EXPECT_EQ(rowText.rfind(L(c.status), 0), 0u) << rowText;
    EXPECT_EQ(rowText.size() > L(c.status).size(), c.dated) << rowText;
    snapshot(std::string("ended-row-") + std::to_string(index));

    list_->tableView()->tapRow(ui::IndexPath::forRow(index, 0));
    settle();
    auto detail = std::dynamic_pointer_cast<VoucherDetailViewController>(navigation_->topViewController());
    ASSERT_TRUE(detail);
    answer([&] { return detail->voucherDO() != nullptr; });
    auto status = std::dynamic_pointer_cast<VoucherDetailStatusTableViewCell>(
        detail->tableView()->cellForRow(ui::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(status);
    ASSERT_TRUE(status->statusLabel->attributedText());
    const std::string detailText = status->statusLabel->attributedText()->string();
    EXPECT_EQ(detailText.rfind(L(c.status), 0), 0u) << detailText;
    EXPECT_EQ(detailText.size() > L(c.status).size(), c.dated) << detailText;
    // Nothing was kept: no note of a paid value that can still be used.
    EXPECT_TRUE(status->redeemTextLabel->text().empty());
    snapshot(std::string("ended-detail-") + std::to_string(index));
    ASSERT_TRUE(ui::Interaction::tapBarButtonItem(detail->navigationItem()->leftBarButtonItem()));
    settle();
    answer([&] { return listIdle(); });
  }
}

TEST_P(VoucherScreensTest, PullToRefreshShowsOnlyItsOwnSpinnerAndSameCodeSendsNothing) {
  openList();
  ASSERT_TRUE(list_->loadingView());
  EXPECT_TRUE(list_->loadingView()->isHidden()) << "the first page's loading view is gone";
  const auto before = firstPages();
  list_->refreshControl()->pull();
  EXPECT_TRUE(list_->refreshControl()->isRefreshing());
  EXPECT_TRUE(list_->loadingView()->isHidden()) << "a pull shows only the refresh control's spinner";
  answer([&] { return firstPages() == before + 1 && listIdle(); });
  EXPECT_FALSE(list_->refreshControl()->isRefreshing());
  EXPECT_TRUE(list_->summaryView()->isHidden());

  search("84120");
  answer([&] { return listIdle(); });
  const auto afterSearch = pages();
  // Opening the search again shows the code in effect; returning it unchanged sends nothing.
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(list_->searchButton()));
  settle();
  EXPECT_EQ(list_->searchNavBar()->searchTextField()->text(), "84120");
  ASSERT_TRUE(ui::Interaction::pressReturn());
  settle();
  foundation::RunLoop::main().drain();
  EXPECT_EQ(pages(), afterSearch);
  EXPECT_FALSE(ui::Interaction::visibleAlert());
  // An empty field on return is refused as too short.
  ASSERT_TRUE(ui::Interaction::tapBarButtonItem(list_->searchButton()));
  settle();
  list_->searchNavBar()->searchTextField()->setText("");
  ASSERT_TRUE(ui::Interaction::pressReturn());
  settle();
  ASSERT_TRUE(ui::Interaction::visibleAlert());
  EXPECT_EQ(ui::Interaction::visibleAlert()->title(), L("voucher_voucher_error_short"));
  EXPECT_EQ(pages(), afterSearch);
}

TEST_P(VoucherScreensTest, ASearchWhoseResultsFitOnePageEndsPagingWithAnEmptyPageAndItsSpinner) {
  openList();
  const auto before = pages();
  search("73510");
  answer([&] { return pages() > before && listIdle(); });
  ASSERT_EQ(presenter_->numberOfObjectsInSection(0, std::nullopt), 2);
  ASSERT_TRUE(row(1));
  // The last row shows: the next page is asked for, and only its empty answer ends the list; the
  // spinner under the rows stops with it.
  answer([&] { return pages() == before + 2 && listIdle(); });
  settle();
  EXPECT_EQ(pages(), before + 2);
  EXPECT_EQ(presenter_->numberOfObjectsInSection(0, std::nullopt), 2);
  EXPECT_FALSE(list_->loadMoreIndicator()->isAnimating());
  EXPECT_TRUE(list_->loadMoreIndicator()->isHidden());
  EXPECT_TRUE(list_->loadingView()->isHidden());
  EXPECT_FALSE(presenter_->eventNeedsMoreData(false, std::nullopt));
  EXPECT_EQ(pages(), before + 2);
  snapshot("search-one-page");
}

INSTANTIATE_TEST_SUITE_P(Idioms, VoucherScreensTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomLabel);

}  // namespace
