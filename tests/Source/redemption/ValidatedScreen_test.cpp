#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Source/backend/model/KVConfiguration.h"
#include "Source/backend/model/KVMerchant.h"
#include "Source/backend/model/KVUser.h"
#include "Source/redemption/Redeem/MTRedeemCodeViewController.h"
#include "Source/redemption/Redeem/MTRedeemNameViewController.h"
#include "Source/redemption/Redeem/MTRedeemScanViewController.h"
#include "Source/redemption/Validated/MTValidatedCell.h"
#include "Source/redemption/Validated/MTValidatedPresenter.h"
#include "Source/redemption/Validated/MTValidatedViewController.h"
#include "Source/shell/KVBasicStore.h"
#include "Source/shell/KVCurrencyAmount.h"
#include "Source/shell/KVError.h"
#include "Source/shell/KVLocalizationManager.h"
#include "Source/shell/NSDateAddon.h"
#include "Source/uikit/MTPrimaryButton.h"
#include "Source/uikit/UIColorMerchant.h"
#include "platform/foundation/Json.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Text.h"
#include "scanner/capture/KXImageSequenceDevice.h"
#include "tests/Source/redemption/RedeemScreensTestSupport.h"
#include "tests/scanner/ScannerTestSupport.h"
#include "tests/support/UnsureOutcome.h"

namespace {

using foundation::Json;

constexpr const char* kScreenRedeemableUuid = "5a1f0c3e-0001-4b6e-8c1a-000001000101";  // BDB-1001-REDM
constexpr const char* kScreenSearch = "v2/merchants/10001/vouchers/search";

std::string screenRedemptionPath(const std::string& uuid) { return "v2/merchant_vouchers/vouchers/" + uuid + "/redemption"; }
Json bodyOf(const sandbox::RecordedRequest& request) { return Json::parse(request.body, nullptr, false); }

std::string usd(std::int64_t cents) { return KVCurrencyAmount::formattedCurrency("USD", static_cast<double>(cents), false); }

// The validated screen's presenter, writing its events down.
class RecordingValidatedPresenter : public MTAbstractPresenter, public MTValidatedPresenterProtocol {
 public:
  void eventUpdateView() override { ++updates; }
  void eventRedeemVoucher(const std::string& voucherId, std::int64_t totalAmount, std::int64_t tipAmount) override {
    redemptions.push_back(voucherId + " " + std::to_string(totalAmount) + " " + std::to_string(tipAmount));
  }
  std::shared_ptr<MTValidatedDelegateProtocol> delegate() const override { return nullptr; }
  void setDelegate(std::shared_ptr<MTValidatedDelegateProtocol>) override {}
  int updates = 0;
  std::vector<std::string> redemptions;
};

MTValidatedDO voucher(const std::string& id, long status, std::optional<std::string> finePrint = std::nullopt,
                      std::optional<foundation::Date> expires = foundation::Date::fromTimeIntervalSince1970(1893456000),
                      std::optional<foundation::Date> used = std::nullopt) {
  return MTValidatedPresenter::mt_formatValidatedDisplay(MTValidatedDO::validatedVoucherWithId(
      id, "Sourdough workshop for two, with coffee and a loaf to take home", std::move(finePrint), "BDB-" + id,
      status, "USD", 5000, expires, used));
}

// The validated screen on its own, in a navigation controller presented over the root.
class ValidatedScreenTest : public RedeemScreensTest {
 protected:
  void SetUp() override {
    RedeemScreensTest::SetUp();
    presenter = std::make_shared<RecordingValidatedPresenter>();
    screen = std::make_shared<MTValidatedViewController>();
    presenter->configureDependenciesForView(screen);
    root_->present(ui::NavigationController::withRoot(screen), false);
    settle();
  }
  void TearDown() override {
    screen.reset();
    presenter.reset();
    RedeemScreensTest::TearDown();
  }
  void show(const std::vector<MTValidatedDO>& vouchers) {
    screen->showValidatedVouchers(vouchers);
    settle();
  }
  std::shared_ptr<MTValidatedCell> cell(int item) {
    ui::Interaction::layout();
    return screen->cellAt(item);
  }
  void scrollTo(int item) {
    screen->collectionView()->scrollToItem(ui::IndexPath::forItem(item, 0), ui::CollectionViewScrollPosition::Top,
                                           false);
    settle();
  }

  std::shared_ptr<RecordingValidatedPresenter> presenter;
  std::shared_ptr<MTValidatedViewController> screen;
};

TEST_P(ValidatedScreenTest, EachStatusHasItsLook) {
  EXPECT_GE(presenter->updates, 1);  // asked for the vouchers when about to appear
  struct Case {
    long status;
    const char* dateIntroKey;
    ui::Color colour;
    bool redeemable;
  };
  const Case cases[] = {
      {MTValidatedDO::kStatusUsed, "voucher_voucher_status_used", UIColorMerchant::MTRedColor(), false},
      {MTValidatedDO::kStatusExpired, "voucher_voucher_voucher_expired_short", UIColorMerchant::MTRedColor(), false},
      {MTValidatedDO::kStatusExpiredKeepsValue, "voucher_voucher_voucher_expired_short",
       UIColorMerchant::MTPetrolBlueColor(), true},
      {MTValidatedDO::kStatusValid, "voucher_voucher_expires", UIColorMerchant::MTKolvaneGreenColor(), true},
      {MTValidatedDO::kStatusPaymentProblem, "voucher_voucher_expires", UIColorMerchant::MTRedColor(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const auto shownVoucher = voucher("s" + std::to_string(c.status), c.status);
    ASSERT_TRUE(shownVoucher.formattedAmount());
    show({shownVoucher});
    auto shown = cell(0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->dateIntroLabel()->text(), KVLocalizedUppercase(KVLocalizedString(c.dateIntroKey)));
    EXPECT_EQ(shown->statusLabel()->textColor(), c.colour);
    EXPECT_EQ(shown->statusDotView()->backgroundColor(), c.colour);
    EXPECT_EQ(shown->actionButton()->isEnabled(), c.redeemable);
    EXPECT_EQ(shown->billViews()->isHidden(), !c.redeemable);
    EXPECT_EQ(shown->codeLabel()->text(), "BDB-s" + std::to_string(c.status));
    EXPECT_EQ(shown->statusLabel()->text(), MTValidatedPresenter::mt_formatStatus(c.status));
    EXPECT_NE(shown->creditLabel()->text().find(*shownVoucher.formattedAmount()), std::string::npos);
    snapshot("validated-status-" + std::to_string(c.status));
  }
  // Neither usage nor expiration date: "--".
  show({voucher("nodate", MTValidatedDO::kStatusValid, std::nullopt, std::nullopt)});
  EXPECT_EQ(cell(0)->dateLabel()->text(), "--");
}

TEST_P(ValidatedScreenTest, BillAndTipEnterFromTheRightAndStopAtTheirLimit) {
  show({voucher("v1", MTValidatedDO::kStatusValid)});
  auto shown = cell(0);
  ASSERT_TRUE(shown);
  auto bill = shown->totalBillTextField();
  ASSERT_TRUE(ui::Interaction::tap(bill));
  settle();
  ASSERT_TRUE(bill->isFirstResponder());
  EXPECT_EQ(shown->totalBillLineView()->backgroundColor(), UIColorMerchant::MTKolvaneGreenColor());

  struct Step {
    const char* keys;  // "<" deletes one character
    std::int64_t amount;
  };
  const Step steps[] = {{"1", 1}, {"2", 12}, {"3", 123}, {"4", 1234}, {"x", 1234}, {"<", 123}, {"4", 1234}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.keys);
    if (std::string(step.keys) == "<") {
      ASSERT_TRUE(ui::Interaction::deleteBackward());
    } else {
      ui::Interaction::type(step.keys);
    }
    EXPECT_EQ(shown->totalBillAmount(), step.amount);
    EXPECT_EQ(bill->text(), usd(step.amount));
  }
  snapshot("validated-bill");

  // Return moves to the tip; a key that would make the text 11 long is refused.
  ASSERT_TRUE(ui::Interaction::pressReturn());
  settle();
  ASSERT_TRUE(shown->tipTextField()->isFirstResponder());
  std::int64_t last = 0;
  for (int i = 0; i < 12; ++i) {
    ui::Interaction::type("9");
    if (shown->tipBillAmount() == last) break;
    last = shown->tipBillAmount();
  }
  EXPECT_GT(last, 0);
  EXPECT_LT(ui::text::utf16Length(shown->tipTextField()->text()), MTValidatedCell::kMaxFormattedLength);
  EXPECT_GE(ui::text::utf16Length(usd(last * 10 + 9)), MTValidatedCell::kMaxFormattedLength);
  EXPECT_EQ(shown->tipTextField()->text(), usd(last));
  EXPECT_EQ(shown->totalBillAmount(), 1234);

  // Deleting everything at once empties the amount; deleting in an empty amount shows 0.
  auto& delegate = static_cast<ui::TextFieldDelegate&>(*shown);
  const auto length = ui::text::utf16Length(shown->tipTextField()->text());
  EXPECT_FALSE(delegate.shouldChangeCharactersInRange(*shown->tipTextField(), {0, length}, ""));
  EXPECT_EQ(shown->tipBillAmount(), 0);
  EXPECT_FALSE(delegate.shouldChangeCharactersInRange(*shown->tipTextField(), {0, 0}, ""));
  EXPECT_EQ(shown->tipTextField()->text(), usd(0));
  // A pasted run of digits enters digit by digit.
  EXPECT_FALSE(delegate.shouldChangeCharactersInRange(*shown->tipTextField(), {0, 0}, "250"));
  EXPECT_EQ(shown->tipBillAmount(), 250);

  // The keyboard goes (a tap away from the fields), then the button sends both amounts, with the
  // event that says there were bill data.
  ui::Interaction::tap(shown->creditLabel());
  settle();
  EXPECT_FALSE(shown->tipTextField()->isFirstResponder());
  ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
  EXPECT_EQ(presenter->redemptions, std::vector<std::string>{"v1 1234 250"});
  EXPECT_EQ(events("REDEEM_CLICK"),
            (std::vector<TrackedEvent>{{"REDEMPTION", "REDEEM_CLICK", std::string("WITH_BILL_DATA"), 0}}));
}

TEST_P(ValidatedScreenTest, TypedAmountsStayWithTheirVoucherWhenCellsAreReused) {
  show({voucher("a", MTValidatedDO::kStatusValid), voucher("b", MTValidatedDO::kStatusValid)});
  auto first = cell(0);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->totalBillTextField()->becomeFirstResponder());
  ui::Interaction::type("1500");
  first->totalBillTextField()->resignFirstResponder();
  settle();
  EXPECT_EQ(first->totalBillAmount(), 1500);
  // The same list in the other order: the cell at the top now shows "b", which starts at 0.
  show({voucher("b", MTValidatedDO::kStatusValid), voucher("a", MTValidatedDO::kStatusValid)});
  auto top = cell(0);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->voucherIdentifier(), "b");
  EXPECT_EQ(top->totalBillAmount(), 0);
  EXPECT_EQ(top->totalBillTextField()->text(), "");
  ASSERT_TRUE(ui::Interaction::tap(top->actionButton()));
  scrollTo(1);
  auto second = cell(1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->voucherIdentifier(), "a");
  EXPECT_EQ(second->totalBillAmount(), 1500);
  EXPECT_EQ(second->totalBillTextField()->text(), usd(1500));
  ASSERT_TRUE(ui::Interaction::tap(second->actionButton()));
  EXPECT_EQ(presenter->redemptions, (std::vector<std::string>{"b 0 0", "a 1500 0"}));
  EXPECT_EQ(events("REDEEM_CLICK").front().label, "NO_BILL_DATA");
}

TEST_P(ValidatedScreenTest, OnlyOneCellIsExpandedAndOnlyTheLabelExpandsIt) {
  const std::string finePrint = "<p>Valid <b>Tuesday</b> to Saturday.</p><p>One voucher per table.</p>";
  show({voucher("a", MTValidatedDO::kStatusValid, finePrint), voucher("b", MTValidatedDO::kStatusValid, finePrint),
        voucher("c", MTValidatedDO::kStatusValid)});
  auto first = cell(0);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->viewMoreLabel()->isHidden());
  EXPECT_TRUE(first->viewLessLabel()->isHidden());
  EXPECT_EQ(first->finePrintLabel()->text(), "");
  const double collapsed = first->frame().height();

  // A tap on the cell away from the label does nothing.
  ui::Interaction::tap(first->creditLabel());
  settle();
  EXPECT_FALSE(screen->expandedItem());

  ASSERT_TRUE(ui::Interaction::tap(first->viewMoreLabel()));
  settle();
  ASSERT_TRUE(screen->expandedItem());
  EXPECT_EQ(screen->expandedItem()->item(), 0);
  first = cell(0);
  EXPECT_TRUE(first->viewMoreLabel()->isHidden());
  EXPECT_FALSE(first->viewLessLabel()->isHidden());
  EXPECT_NE(first->finePrintLabel()->displayedText().string().find("Tuesday"), std::string::npos);
  EXPECT_GT(first->frame().height(), collapsed);
  snapshot("validated-expanded");

  // Expanding the second collapses the first.
  scrollTo(1);
  auto second = cell(1);
  ASSERT_TRUE(second);
  ASSERT_TRUE(ui::Interaction::tap(second->viewMoreLabel()));
  settle();
  ASSERT_TRUE(screen->expandedItem());
  EXPECT_EQ(screen->expandedItem()->item(), 1);
  scrollTo(0);
  first = cell(0);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->viewMoreLabel()->isHidden());
  EXPECT_EQ(first->finePrintLabel()->text(), "");

  // The collapse label closes it again.
  scrollTo(1);
  second = cell(1);
  ASSERT_TRUE(ui::Interaction::tap(second->viewLessLabel()));
  settle();
  EXPECT_FALSE(screen->expandedItem());

  // A rotation folds an expanded cell first.
  ASSERT_TRUE(ui::Interaction::tap(second->viewMoreLabel()));
  settle();
  ASSERT_TRUE(screen->expandedItem());
  screen->willRotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft, 0.3);
  settle();
  EXPECT_FALSE(screen->expandedItem());
  EXPECT_FALSE(cell(1)->expanded());

  // A voucher without fine print shows none of the four views.
  scrollTo(2);
  auto third = cell(2);
  ASSERT_TRUE(third);
  for (const auto& label : {third->finePrintTitleLabel(), third->finePrintLabel(), third->viewMoreLabel(),
                            third->viewLessLabel()}) {
    EXPECT_TRUE(label->isHidden());
  }
}

TEST_P(ValidatedScreenTest, TheKeyboardMakesRoomUnderTheList) {
  show({voucher("a", MTValidatedDO::kStatusValid)});
  auto first = cell(0);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->totalBillTextField()->becomeFirstResponder());
  settle();
  const auto keyboard = ui::Application::shared().keyboard().frame();
  EXPECT_DOUBLE_EQ(screen->collectionView()->contentInset().bottom,
                   std::min(keyboard.width(), keyboard.height()) + MTValidatedViewController::kKeyboardExtraInset);
  first->totalBillTextField()->resignFirstResponder();
  settle();
  EXPECT_DOUBLE_EQ(screen->collectionView()->contentInset().bottom, 0);
}

INSTANTIATE_TEST_SUITE_P(Idioms, ValidatedScreenTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomLabel);

// --- redemptions through the whole module, against the sandbox

class RedeemThroughTheScreensTest : public RedeemScreensTest {
 protected:
  // The name search opened, "lopez" typed and searched with Return: one customer found (with one
  // voucher), or null.
  std::shared_ptr<MTRedeemNameViewController> lopezFoundByKeys() {
    auto name = openName();
    if (!name) return nullptr;
    sandbox().script("GET", kScreenSearch, sandbox::Fault::withStatus(200, R"({"vouchers":[
      {"redemptionCode":"BDB-1001-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"m***@example.com","sameNameKey":"k1"}}]})"));
    EXPECT_TRUE(ui::Interaction::typeKeys("lopez"));
    EXPECT_TRUE(ui::Interaction::pressKey(ui::Key::Return));
    answer([&] { return name->results().has_value(); });
    EXPECT_TRUE(name->results() && name->results()->size() == 1u) << "one customer found";
    return name->results() && name->results()->size() == 1u ? name : nullptr;
  }
  std::shared_ptr<MTValidatedViewController> validatedOnTop() {
    return std::dynamic_pointer_cast<MTValidatedViewController>(topScreen());
  }
  // The redeem screens opened, the code typed and sent: the validated screen with its answer.
  std::shared_ptr<MTValidatedViewController> validatedFor(const std::string& code) {
    openRedeem();
    if (!child<MTRedeemCodeViewController>()) return nullptr;
    ui::Interaction::type(code);
    ui::Interaction::pressReturn();
    answer([&] { return validatedOnTop() && !validatedOnTop()->results().empty(); });
    return validatedOnTop();
  }
  // The scan screen opened with the one-time "redeem on scan" notice still to come, on a camera
  // whose pictures wait behind a gate so that the first of them surely comes under the notice.
  std::shared_ptr<scannertest::GatedCamera> openScanBehindAGate(std::shared_ptr<KXCaptureDevice> pictures) {
    auto lens = std::make_shared<scannertest::GatedCamera>(std::move(pictures));
    KXCaptureDevice::setDeviceProvider([lens] { return std::vector<std::shared_ptr<KXCaptureDevice>>{lens}; });
    services::CameraAuthorization::shared().setStatus(services::CameraAuthorizationStatus::Authorized);
    KVBasicStore::setNilNumber(1, kLastRedemptionMode);
    KVBasicStore::setNilNumber(1, kLastRedemptionScanMode);
    KVBasicStore::setNilObject(std::nullopt, kAutoredeemWarning);
    openRedeem();
    settle();
    return lens;
  }
  // The gate opened; true once `frames` pictures have come through, with what they started handled.
  bool picturesLetThrough(scannertest::GatedCamera& lens, const KXImageSequenceDevice& pictures, int frames) {
    lens.letPicturesThrough();
    const bool came = waitFor([&] {
      foundation::RunLoop::main().drain();
      return pictures.framesDelivered() >= frames;
    });
    foundation::RunLoop::main().drain();
    settle();
    return came;
  }
  static Json storedRedemption(const std::string& uuid) {
    Json redemption;
    sandbox().data().read([&](const Json& data) {
      for (const auto& voucher : data["vouchers"]) {
        if (voucher["uuid"] == uuid) redemption = voucher.value("redemption", Json::object());
      }
    });
    return redemption;
  }
  // Another counter redeems the voucher, without a bill.
  static void redeemedElsewhere(const std::string& uuid) {
    sandbox().data().updateVoucher(uuid, [](Json&, Json& voucher) {
      voucher["redemption"] = Json{{"status", "redeemed"}, {"redeemedAt", "now-1h"}, {"sourceType", "merchant-web"}};
    });
  }
  // Another device of the merchant stores the voucher's bill and tip.
  static void storeTotalsElsewhere(const std::string& uuid, std::int64_t bill, std::int64_t tip) {
    sandbox().data().updateVoucher(uuid, [&](Json&, Json& voucher) {
      voucher["redemption"]["totalBill"] = bill;
      voucher["redemption"]["totalTip"] = tip;
    });
  }
  // Runs until the added bill is told; with `otherDevice` (a voucher's uuid), another device
  // stores 9.99 and 0.01 while the look-up after the last edit is on its way.
  void answerAddedBill(const std::string& path, const std::string& otherDevice = {}) {
    bool acted = otherDevice.empty();
    answer([&] {
      if (!acted) {
        std::optional<std::size_t> lookUps;
        for (const auto& request : sandbox().requests()) {
          if (request.method == "PUT" && request.path == path) lookUps = 0;
          if (lookUps && request.method == "GET" && request.path == "v2/merchant_vouchers") ++*lookUps;
        }
        if (lookUps.value_or(0) > 0) {
          storeTotalsElsewhere(otherDevice, 999, 1);
          acted = true;
        }
      }
      return topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr;
    });
    EXPECT_TRUE(acted) << "the other device acted during the look-up";
  }
  std::shared_ptr<MTValidatedCell> typeAmounts(const std::shared_ptr<MTValidatedViewController>& validated, int item,
                                               const std::string& bill, const std::string& tip) {
    validated->collectionView()->scrollToItem(ui::IndexPath::forItem(item, 0), ui::CollectionViewScrollPosition::Top,
                                              false);
    settle();
    auto shown = validated->cellAt(item);
    EXPECT_TRUE(shown);
    if (!shown) return nullptr;
    EXPECT_TRUE(ui::Interaction::tap(shown->totalBillTextField()));
    ui::Interaction::type(bill);
    ui::Interaction::pressReturn();
    ui::Interaction::type(tip);
    // Done typing: a tap away from the fields takes the keyboard away.
    ui::Interaction::tap(shown->creditLabel());
    settle();
    return shown;
  }
};

TEST_P(RedeemThroughTheScreensTest, ATypedCodeIsRedeemedWithBillAndTip) {
  logInOwner();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  openRedeem();
  auto code = child<MTRedeemCodeViewController>();
  ASSERT_TRUE(code);
  ui::Interaction::type("BDB-1001-REDM");
  ui::Interaction::pressReturn();
  answer([&] { return validatedOnTop() && !validatedOnTop()->results().empty(); });
  auto validated = validatedOnTop();
  snapshot("validated-from-code");
  auto shown = typeAmounts(validated, 0, "4250", "600");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->totalBillAmount(), 4250);
  EXPECT_EQ(shown->tipBillAmount(), 600);
  snapshot("validated-amounts");
  ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
  answer([&] { return topScreen() == container_; });
  const auto posts = sandbox().requests("POST", screenRedemptionPath(kScreenRedeemableUuid));
  ASSERT_EQ(posts.size(), 1u);
  const Json body = bodyOf(posts[0]);
  EXPECT_EQ(body["totalBill"], 4250);
  EXPECT_EQ(body["totalTip"], 600);
  EXPECT_EQ(body["currencyCode"], "USD");
  EXPECT_FALSE(code->topMessageView()->isHidden());
  EXPECT_FALSE(KXProgressHUD::isVisible());
}

// Escape closes the redemption as its close button does, but never drops a bill and tip typed
// and not sent yet: they stay on screen.
TEST_P(RedeemThroughTheScreensTest, EscapeKeepsTypedAmountsOnScreen) {
  logInOwner();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  openRedeem();
  ASSERT_TRUE(root_->presentedViewController());
  ASSERT_TRUE(ui::Interaction::pressEscape()) << "nothing typed";
  settle(2);
  EXPECT_FALSE(root_->presentedViewController()) << "closed";

  openRedeem();
  auto code = child<MTRedeemCodeViewController>();
  ASSERT_TRUE(code);
  ui::Interaction::type("BDB-1001-REDM");
  ui::Interaction::pressReturn();
  answer([&] { return validatedOnTop() && !validatedOnTop()->results().empty(); });
  auto validated = validatedOnTop();
  auto shown = typeAmounts(validated, 0, "4250", "600");
  ASSERT_TRUE(shown);
  for (int press = 0; press < 2; ++press) {
    ui::Interaction::pressEscape();
    settle(2);
    ASSERT_TRUE(root_->presentedViewController()) << "the redemption stays";
    EXPECT_EQ(validatedOnTop(), validated);
    EXPECT_EQ(shown->totalBillAmount(), 4250);
    EXPECT_EQ(shown->tipBillAmount(), 600);
  }
  // Its own button still redeems them.
  ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
  answer([&] { return topScreen() == container_; });
  const auto posts = sandbox().requests("POST", screenRedemptionPath(kScreenRedeemableUuid));
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(bodyOf(posts[0])["totalBill"], 4250);
}

// Escape on the result goes back one screen, to the code screen under it (the redemption stays
// open), with the keyboard alone; there a typed code keeps the screen, and once it is deleted
// Escape closes the redemption.
TEST_P(RedeemThroughTheScreensTest, EscapeOnTheResultGoesBackToTheTypedCode) {
  using ui::Interaction;
  using ui::Key;
  logInOwner();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  openRedeem();
  auto code = child<MTRedeemCodeViewController>();
  ASSERT_TRUE(code);
  ASSERT_TRUE(Interaction::typeKeys("BDB-1001-REDM"));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  answer([&] { return validatedOnTop() && !validatedOnTop()->results().empty(); });
  ASSERT_TRUE(validatedOnTop());
  settle(1);
  ASSERT_TRUE(Interaction::pressKey(Key::Escape));
  settle(2);
  ASSERT_TRUE(root_->presentedViewController()) << "the redemption stays open";
  EXPECT_EQ(topScreen(), container_) << "back on the code screen";
  EXPECT_EQ(child<MTRedeemCodeViewController>(), code);
  // A code typed there keeps the screen on Escape.
  if (Interaction::focusedView() != code->codeTextField()) {
    ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  }
  ASSERT_EQ(Interaction::focusedView(), code->codeTextField());
  ASSERT_TRUE(Interaction::typeKeys("BDB-1002"));
  ASSERT_TRUE(Interaction::pressKey(Key::Escape));
  settle(2);
  EXPECT_EQ(topScreen(), container_) << "a typed code keeps the screen";
  ASSERT_TRUE(root_->presentedViewController());
  EXPECT_EQ(code->codeTextField()->text(), "BDB-1002");
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(Interaction::pressKey(Key::Backspace));
  ASSERT_EQ(code->codeTextField()->text(), "");
  ASSERT_TRUE(Interaction::pressKey(Key::Escape));
  settle(2);
  EXPECT_FALSE(root_->presentedViewController()) << "nothing typed: closed";
}

// The same from the name search: the customer's vouchers go back on Escape to the names found.
TEST_P(RedeemThroughTheScreensTest, EscapeOnACustomersVouchersGoesBackToTheNamesFound) {
  using ui::Interaction;
  using ui::Key;
  auto name = lopezFoundByKeys();
  ASSERT_TRUE(name);
  ASSERT_TRUE(Interaction::pressKey(Key::Down));
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  answer([&] { return validatedOnTop() && validatedOnTop()->results().size() == 1; });
  ASSERT_TRUE(validatedOnTop());
  settle(1);
  ASSERT_TRUE(Interaction::pressKey(Key::Escape));
  settle(2);
  ASSERT_TRUE(root_->presentedViewController()) << "the redemption stays open";
  EXPECT_EQ(topScreen(), container_);
  EXPECT_EQ(child<MTRedeemNameViewController>(), name);
  ASSERT_TRUE(name->results().has_value()) << "the names found stay";
  EXPECT_EQ(name->results()->size(), 1u);
}

// The one-time "redeem on scan" notice covers the camera: a code read under it sends nothing;
// once it is dismissed the next read is looked up, once, and its voucher shown.
TEST_P(RedeemThroughTheScreensTest, ACodeReadUnderTheRedeemOnScanNoticeSendsNothing) {
  logInOwner();
  MTRedeemScanViewController::registerScene();
  scannertest::TempFolder frames("redeem-notice");
  scannertest::writePNG(frames / "1.png", {{ZXing::BarcodeFormat::QRCode, "BDB-1001-REDM", 640, 360, 6}});
  KXImageSequenceDevice::Options looping;
  looping.loop = true;
  looping.frameInterval = 0.02;
  auto pictures = KXImageSequenceDevice::withFolder(frames.path().string(), looping);
  auto lens = openScanBehindAGate(pictures);
  ASSERT_TRUE(child<MTRedeemScanViewController>());
  auto notice = ui::Interaction::visibleAlert();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->title(), KVLocalizedString("redemption_auto_redeem_message_header_us"));
  const std::size_t before = sandbox().requests().size();
  ASSERT_TRUE(picturesLetThrough(*lens, *pictures, 4));
  EXPECT_EQ(sandbox().requests().size(), before) << "no request under the notice";
  EXPECT_EQ(ui::Interaction::visibleAlert(), notice);

  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
  answer([&] { return validatedOnTop() && !validatedOnTop()->results().empty(); });
  settle(2);
  EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 1u) << "the next read, once";
  EXPECT_EQ(validatedOnTop()->results().front().mainCode(), "BDB-1001-REDM");
  KXCaptureDevice::resetDeviceProvider();
}

// The camera of --camera-images with one picture: it keeps delivering the picture as a camera
// pointed at it does, so the picture that came under the one-time notice comes again once the
// notice is dismissed, and is read then.
TEST_P(RedeemThroughTheScreensTest, TheFolderCameraKeepsDeliveringItsOnePicture) {
  logInOwner();
  MTRedeemScanViewController::registerScene();
  scannertest::TempFolder frames("folder-camera");
  scannertest::writePNG(frames / "voucher.png", {{ZXing::BarcodeFormat::QRCode, "BDB-1001-REDM", 640, 360, 6}});
  ASSERT_TRUE(KXImageSequenceDevice::useFolderAsCameras(frames.path().string()).ok());
  const auto cameras = KXCaptureDevice::videoDevices();
  ASSERT_FALSE(cameras.empty());
  auto pictures = std::dynamic_pointer_cast<KXImageSequenceDevice>(cameras.front());
  ASSERT_TRUE(pictures);
  ASSERT_EQ(pictures->position(), KXCaptureDevicePosition::Back);
  // Its pictures let through once the screen is set up, so that the first frame surely comes
  // under the notice.
  auto lens = openScanBehindAGate(pictures);
  ASSERT_TRUE(child<MTRedeemScanViewController>());
  auto notice = ui::Interaction::visibleAlert();
  ASSERT_TRUE(notice);
  ASSERT_TRUE(picturesLetThrough(*lens, *pictures, 3)) << "frames delivered: " << pictures->framesDelivered();
  EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 0u) << "nothing read under the notice";

  ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
  answer([&] { return validatedOnTop() && !validatedOnTop()->results().empty(); });
  settle(2);
  ASSERT_TRUE(validatedOnTop()) << "the picture is read after the notice";
  EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 1u) << "once";
  EXPECT_EQ(validatedOnTop()->results().front().mainCode(), "BDB-1001-REDM");
  KXCaptureDevice::resetDeviceProvider();
}

TEST_P(RedeemThroughTheScreensTest, OneOfSeveralVouchersOfACustomerIsRedeemedWithItsOwnAmounts) {
  auto name = openName();
  ASSERT_TRUE(name);
  sandbox().script("GET", kScreenSearch, sandbox::Fault::withStatus(200, R"({"vouchers":[
      {"redemptionCode":"BDB-1001-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"m***@example.com","sameNameKey":"k1"}},
      {"redemptionCode":"BDB-1002-REDM","consumer":{"firstName":"Maria","lastName":"Lopez","maskedEmail":"m***@example.com","sameNameKey":"k1"}}]})"));
  ui::Interaction::type("lopez");
  ui::Interaction::pressReturn();
  answer([&] { return name->results().has_value(); });
  ASSERT_EQ(name->results()->size(), 1u);
  ASSERT_TRUE(ui::Interaction::tap(name->collectionView()->cellForItem(ui::IndexPath::forItem(0, 0))));
  answer([&] { return validatedOnTop() && validatedOnTop()->results().size() == 2; });
  auto validated = validatedOnTop();
  // The amounts go to the second voucher only.
  auto second = typeAmounts(validated, 1, "1999", "");
  ASSERT_TRUE(second);
  auto secondVoucher = KVVoucher::managedObjectWithLocalIdentifier(validated->results()[1].identifier());
  ASSERT_TRUE(secondVoucher && secondVoucher->identifier());
  ASSERT_TRUE(ui::Interaction::tap(second->actionButton()));
  answer([&] { return topScreen() == container_; });
  std::vector<std::string> redeemed;
  for (const auto& request : sandbox().requests()) {
    if (request.method == "POST" && request.path.find("/redemption") != std::string::npos) {
      redeemed.push_back(request.path);
      EXPECT_EQ(bodyOf(request)["totalBill"], 1999);
      EXPECT_EQ(bodyOf(request).value("totalTip", 0), 0);
    }
  }
  EXPECT_EQ(redeemed, std::vector<std::string>{screenRedemptionPath(*secondVoucher->identifier())});
  EXPECT_EQ(labels("REDEEM_CLICK"), std::vector<std::string>{"WITH_BILL_DATA"});
  EXPECT_FALSE(name->topMessageView()->isHidden());
  snapshot("name-after-redemption");
}

// A redemption by name with the desktop keyboard alone: the name typed and searched with Return,
// Down and Return choose the customer, Tab goes to the bill and on to the tip, and Return on the
// tip presses "Mark as redeemed".
TEST_P(RedeemThroughTheScreensTest, ByNameWithBillAndTipOnTheKeyboardAlone) {
  using ui::Interaction;
  using ui::Key;
  auto name = lopezFoundByKeys();
  ASSERT_TRUE(name);
  ASSERT_TRUE(Interaction::pressKey(Key::Down)) << "into the customers found";
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  answer([&] { return validatedOnTop() && validatedOnTop()->results().size() == 1; });
  auto validated = validatedOnTop();
  ASSERT_TRUE(validated);
  auto card = validated->cellAt(0);
  ASSERT_TRUE(card);
  // Tab goes through every control, the bill among them.
  for (int i = 0; i < 20 && !card->totalBillTextField()->isFirstResponder(); ++i) {
    ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  }
  ASSERT_TRUE(card->totalBillTextField()->isFirstResponder());
  ASSERT_TRUE(Interaction::typeKeys("4250"));
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  ASSERT_TRUE(card->tipTextField()->isFirstResponder());
  ASSERT_TRUE(Interaction::typeKeys("600"));
  // Past the tip Tab leaves the two fields: "Mark as redeemed" is next.
  ASSERT_TRUE(Interaction::pressKey(Key::Tab));
  EXPECT_EQ(Interaction::focusedView(), card->actionButton());
  ASSERT_TRUE(Interaction::pressKey(Key::Tab, ui::KeyModifier::Shift));
  ASSERT_TRUE(card->tipTextField()->isFirstResponder());
  EXPECT_EQ(card->tipBillAmount(), 600);
  ASSERT_TRUE(Interaction::pressKey(Key::Return));
  answer([&] { return topScreen() == container_; });
  const auto posts = sandbox().requests("POST", screenRedemptionPath(kScreenRedeemableUuid));
  ASSERT_EQ(posts.size(), 1u);
  const Json body = bodyOf(posts[0]);
  EXPECT_EQ(body["totalBill"], 4250);
  EXPECT_EQ(body["totalTip"], 600);
}

TEST_P(RedeemThroughTheScreensTest, AnAlreadyRedeemedVoucherOffersToAddTheBillToThatRedemption) {
  logInOwner();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  auto validated = validatedFor("BDB-1001-REDM");
  auto shown = typeAmounts(validated, 0, "3000", "450");
  ASSERT_TRUE(shown);
  // Someone else redeems it in the meantime: the back end answers 409.
  sandbox().data().update([](Json& data) {
    for (auto& voucher : data["vouchers"]) {
      if (voucher["uuid"] == kScreenRedeemableUuid) {
        voucher["redemption"] = Json{{"status", "redeemed"}, {"redeemedAt", "now-1h"},
                                     {"sourceType", "merchant-web"}};
      }
    }
  });
  ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
  answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_EQ(events("SHOW_409_WARNING").size(), 1u);
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  snapshot("validated-409");
  ASSERT_GE(alert->actions().size(), 2u);
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{1}));
  answer([&] { return topScreen() == container_; });
  const auto edits = sandbox().requests("PUT", screenRedemptionPath(kScreenRedeemableUuid));
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(bodyOf(edits[0])["totalBill"], 3000);
  EXPECT_EQ(bodyOf(edits[0])["totalTip"], 450);
}

// The bill and tip added to a redemption made elsewhere ("continue" on the 409), answered by a
// gateway or lost: the voucher's record settles it. The totals from before (503 before the back
// end) are told as not saved, in the same words as every screen that edits the totals, with the
// typed amounts on screen and "retry" sending them once more; totals another device stored while
// the look-up was on its way are told as changed meanwhile, with what the record holds, the typed
// amounts kept and "retry" sending them over it, knowingly; the totals sent (503 after the edit,
// an answer lost after it) are the update made; a record that cannot be had either is told as not
// known, the amounts kept.
TEST_P(RedeemThroughTheScreensTest, AnAddedBillWhoseAnswerCannotTellIsSettledByTheRecord) {
  enum class Told { kSaved, kNotSaved, kChanged, kNotKnown };
  struct Case {
    const char* code;
    const char* uuid;
    sandbox::Fault fault;
    bool lookUpFails;
    bool otherDevice;  // stores 9.99 and 0.01 while the look-up is on its way
    Told told;
  };
  const Case cases[] = {
      {"BDB-1001-REDM", kScreenRedeemableUuid, sandbox::Fault::withStatus(503), false, false, Told::kNotSaved},
      {"BDB-1002-REDM", "5a1f0c3e-0002-4b6e-8c1a-000001000102", sandbox::Fault::statusAfterHandling(503), false, false,
       Told::kSaved},
      {"BDB-1003-REDM", "5a1f0c3e-0003-4b6e-8c1a-000001000103", sandbox::Fault::dropAfterHandling(), false, false,
       Told::kSaved},
      {"BDB-1005-REDM", "5a1f0c3e-0005-4b6e-8c1a-000001000105", sandbox::Fault::statusAfterHandling(504), false, true,
       Told::kChanged},
      {"BDB-1004-REDM", "5a1f0c3e-0004-4b6e-8c1a-000001000104", sandbox::Fault::withStatus(503), true, false,
       Told::kNotKnown},
  };
  logInOwner();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto validated = validatedFor(c.code);
    ASSERT_TRUE(validated);
    auto shown = typeAmounts(validated, 0, "3000", "450");
    ASSERT_TRUE(shown);
    // Redeemed elsewhere in the meantime: the redemption is refused (409) and "continue" adds the bill.
    redeemedElsewhere(c.uuid);
    const std::string path = screenRedemptionPath(c.uuid);
    sandbox().clearRequests();
    ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
    answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
    sandbox().script("PUT", path, c.fault);
    if (c.lookUpFails) sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
    // The look-up waits a little at the back end: time for the other device to act meanwhile.
    if (c.otherDevice) sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::delay(0.5));
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_continue")));
    answerAddedBill(path, c.otherDevice ? c.uuid : std::string());
    EXPECT_EQ(sandbox().requests("PUT", path).size(), 1u);
    EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 1u) << "the record, asked once";
    if (c.told == Told::kSaved) {
      EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr) << ui::Interaction::visibleAlert()->alertTitle().value_or("");
      EXPECT_EQ(topScreen(), container_) << "the bill added: back at the code";
      EXPECT_EQ(storedRedemption(c.uuid).value("totalBill", Json()), 3000);
      root_->dismiss(false);
      settle();
      continue;
    }
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_NE(storedRedemption(c.uuid).value("totalBill", Json()), 3000);
    ASSERT_EQ(validatedOnTop(), validated) << "the voucher stays";
    shown = validated->cellAt(0);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->totalBillAmount(), 3000) << "the typed bill stays";
    EXPECT_EQ(shown->tipBillAmount(), 450);
    if (c.told == Told::kNotKnown) {
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Result not known"));
      EXPECT_EQ(alert->message(), KVError::defaultMessageForCode(KVError::kOutcomeUnknown));
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
      settle();
      EXPECT_EQ(validatedOnTop(), validated) << "dismissed: the voucher stays";
      EXPECT_EQ(sandbox().requests("PUT", path).size(), 1u);
      root_->dismiss(false);
      settle();
      continue;
    }
    if (c.told == Told::kChanged) {
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Changed meanwhile"));
      EXPECT_EQ(alert->message(), KVLocalizedFormat("redemption_bill_changed_meanwhile_message", {usd(999), usd(1)}));
      EXPECT_EQ(storedRedemption(c.uuid).value("totalBill", Json()), 999);
      snapshot("validated-bill-changed-meanwhile");
    } else {
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Not saved"));
      EXPECT_EQ(alert->message(), KVLocalizedString("redemption_bill_not_saved_message"));
      snapshot("validated-bill-not-saved");
    }
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("error_request_fail_retry_action")));
    answer([&] { return topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr; });
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
    EXPECT_EQ(topScreen(), container_) << "the bill added: back at the code";
    const auto edits = sandbox().requests("PUT", path);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(bodyOf(edits[1])["totalBill"], 3000);
    EXPECT_EQ(bodyOf(edits[1])["totalTip"], 450);
    EXPECT_EQ(storedRedemption(c.uuid).value("totalBill", Json()), 3000);
    EXPECT_EQ(storedRedemption(c.uuid).value("totalTip", Json()), 450);
    root_->dismiss(false);
    settle();
  }
}

// An added bill whose outcome stays not known is checked against the record before the next
// press sends anything: totals another device stored since are told as changed meanwhile, not
// sent over (the press after that sends them, knowingly); the totals sent are the update made,
// not sent again.
TEST_P(RedeemThroughTheScreensTest, ThePressAfterAnAddedBillNotKnownChecksTheRecordFirst) {
  struct Case {
    const char* code;
    const char* uuid;
    bool otherDevice;  // stores 9.99 and 0.01 after the merchant was told "not known"
    std::size_t putsToSave;
  };
  const Case cases[] = {
      {"BDB-1003-REDM", "5a1f0c3e-0003-4b6e-8c1a-000001000103", true, 2},
      {"BDB-1005-REDM", "5a1f0c3e-0005-4b6e-8c1a-000001000105", false, 1},
  };
  logInOwner();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto validated = validatedFor(c.code);
    ASSERT_TRUE(validated);
    auto shown = typeAmounts(validated, 0, "1234", "200");
    ASSERT_TRUE(shown);
    redeemedElsewhere(c.uuid);
    const std::string path = screenRedemptionPath(c.uuid);
    sandbox().clearRequests();
    // "Mark as redeemed", refused (409): "continue" adds the bill, stored and answered 504, and
    // the record cannot be had.
    const auto addBill = [&] {
      ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
      answer([&] { return ui::Interaction::visibleAlert() != nullptr; });
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_continue")));
      answerAddedBill(path);
    };
    sandbox().script("PUT", path, sandbox::Fault::statusAfterHandling(504));
    sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
    addBill();
    if (HasFatalFailure()) return;
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Result not known"));
    ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
    settle();
    if (c.otherDevice) storeTotalsElsewhere(c.uuid, 999, 1);
    shown = validated->cellAt(0);
    ASSERT_TRUE(shown);
    addBill();
    if (HasFatalFailure()) return;
    EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 2u) << "the record, asked before sending";
    if (c.otherDevice) {
      alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Changed meanwhile"));
      EXPECT_EQ(alert->message(), KVLocalizedFormat("redemption_bill_changed_meanwhile_message", {usd(999), usd(1)}));
      EXPECT_EQ(sandbox().requests("PUT", path).size(), 1u) << "nothing sent over the other device's totals";
      EXPECT_EQ(storedRedemption(c.uuid).value("totalBill", Json()), 999);
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_dismiss")));
      settle();
      ASSERT_EQ(validatedOnTop(), validated);
      shown = validated->cellAt(0);
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown->totalBillAmount(), 1234) << "the typed bill stays";
      addBill();
      if (HasFatalFailure()) return;
    }
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
    EXPECT_EQ(topScreen(), container_) << "the bill added: back at the code";
    EXPECT_EQ(sandbox().requests("PUT", path).size(), c.putsToSave);
    EXPECT_EQ(storedRedemption(c.uuid).value("totalBill", Json()), 1234);
    EXPECT_EQ(storedRedemption(c.uuid).value("totalTip", Json()), 200);
    root_->dismiss(false);
    settle();
  }
}

// "Mark as redeemed" answered by a gateway after the back end redeemed the voucher: never told
// as a failure. The voucher's state says redeemed (the redemption made, sent once); when even that
// cannot be had, the merchant reads that the result is not known, keeps the typed amounts, and the
// press after it looks the record up before sending anything: the redemption made, never sent
// again; a press whose look-up cannot be had either is again not known, never "redeemed before".
TEST_P(RedeemThroughTheScreensTest, AGatewaysAnswerAfterTheRedemptionIsNeverAFailure) {
  struct Case {
    const char* code;
    const char* uuid;
    std::size_t failedLookUps;  // the voucher's state cannot be had this many times
  };
  const Case cases[] = {{"BDB-1001-REDM", kScreenRedeemableUuid, 0},
                        {"BDB-1002-REDM", "5a1f0c3e-0002-4b6e-8c1a-000001000102", 1},
                        {"BDB-1003-REDM", "5a1f0c3e-0003-4b6e-8c1a-000001000103", 2}};
  logInOwner();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto validated = validatedFor(c.code);
    ASSERT_TRUE(validated);
    auto shown = typeAmounts(validated, 0, "4250", "600");
    ASSERT_TRUE(shown);
    const std::string path = screenRedemptionPath(c.uuid);
    sandbox().clearRequests();
    sandbox().script("POST", path, sandbox::Fault::statusAfterHandling(504));
    if (c.failedLookUps > 0) sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
    ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
    answer([&] { return topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr; });
    for (std::size_t failed = 0; failed < c.failedLookUps; ++failed) {
      SCOPED_TRACE(failed);
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Result not known"));
      EXPECT_EQ(alert->message(), KVError::defaultMessageForCode(KVError::kOutcomeUnknown));
      if (failed == 0) snapshot("validated-not-known");
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
      settle();
      ASSERT_EQ(validatedOnTop(), validated);
      shown = validated->cellAt(0);
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown->totalBillAmount(), 4250) << "the typed bill stays";
      EXPECT_EQ(shown->tipBillAmount(), 600);
      EXPECT_EQ(sandbox().requests("POST", path).size(), 1u);
      if (failed + 1 < c.failedLookUps) {
        sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
      }
      ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
      answer([&] { return topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr; });
    }
    EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr)
        << ui::Interaction::visibleAlert()->alertTitle().value_or("") << " / "
        << ui::Interaction::visibleAlert()->message().value_or("");
    EXPECT_EQ(topScreen(), container_) << "redeemed: back at the code";
    EXPECT_TRUE(events("SHOW_409_WARNING").empty());
    // The presses after one not known look the record up first: one redemption ever sent.
    const auto posts = sandbox().requests("POST", path);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(bodyOf(posts[0])["totalBill"], 4250);
    EXPECT_EQ(bodyOf(posts[0])["totalTip"], 600);
    EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 1 + c.failedLookUps);
    root_->dismiss(false);
    settle();
  }
}

// "Mark as redeemed" left not known, the redeem screens closed and the same code sent again from
// newly opened ones, whose check of the code reads the record before it is up to date (the voucher
// still redeemable): the press looks the record up before anything is sent, and the record holding
// this device's redemption is the redemption made, back at the code, with one redemption ever sent.
TEST_P(RedeemThroughTheScreensTest, AfterNewScreensThePressLooksTheRecordUpFirst) {
  logInOwner();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  const std::string path = screenRedemptionPath("5a1f0c3e-0002-4b6e-8c1a-000001000102");
  auto validated = validatedFor("BDB-1002-REDM");
  ASSERT_TRUE(validated);
  auto shown = validated->cellAt(0);
  ASSERT_TRUE(shown);
  sandbox().clearRequests();
  sandbox().script("POST", path, sandbox::Fault::statusAfterHandling(504));
  sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(503));
  ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
  answer([&] { return topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr; });
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), std::optional<std::string>("Result not known"));
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
  settle();
  root_->dismiss(false);
  settle();

  const TableVoucher table{false, "BDB-1002-REDM", "5a1f0c3e-0002-4b6e-8c1a-000001000102"};
  sandbox().script("GET", "v2/merchant_vouchers", sandbox::Fault::withStatus(200, table.staleLookUp()));
  validated = validatedFor("BDB-1002-REDM");
  ASSERT_TRUE(validated);
  shown = validated->cellAt(0);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
  answer([&] { return topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
  EXPECT_EQ(topScreen(), container_) << "redeemed: back at the code";
  EXPECT_EQ(sandbox().requests("POST", path).size(), 1u) << "looked up first, never sent again";
  EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 3u)
      << "the failed look-up, the check of the code, the look-up first";
  root_->dismiss(false);
  settle();
}

// An EMEA voucher verified as valid is redeemed with the codes that found it: the security code
// alone, with the customer code a duplicate asked for, and with the deal as well when that was
// asked for too (two vouchers share the code and the customer code). One redemption each, and
// back at the code with the success shown.
TEST_P(RedeemThroughTheScreensTest, EachLindenhofCodeRedeemsWithTheCodesThatVerifiedIt) {
  struct Case {
    const char* code;
    const char* customerCode;  // asked for, "" when not
    const char* dealId;        // asked for, "" when not
  };
  const Case cases[] = {{"LH3M8X2R", "", ""}, {"LHDUP001", "2222", ""}, {"LHDUP002", "3333", "70415"}};
  constexpr const char* kRedeemMulti = "v2/DE/merchants/20001/redemptions_multi";
  logInLindenhof();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    sandbox().clearRequests();
    openRedeem();
    auto code = child<MTRedeemCodeViewController>();
    ASSERT_TRUE(code);
    ui::Interaction::type(c.code);
    ui::Interaction::pressReturn();
    for (const char* typed : {c.customerCode, c.dealId}) {
      if (std::string(typed).empty()) continue;
      answer([&] {
        auto alert = ui::Interaction::visibleAlert();
        return alert && alert->textFields().size() == 1u;
      });
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      ASSERT_EQ(alert->textFields().size(), 1u);
      alert->textFields().front()->setText(typed);
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(KVLocalizedString("general_general_ok")));
    }
    answer([&] { return validatedOnTop() && !validatedOnTop()->results().empty(); });
    auto validated = validatedOnTop();
    ASSERT_TRUE(validated);
    auto shown = validated->cellAt(0);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
    answer([&] { return topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr; });
    auto alert = ui::Interaction::visibleAlert();
    ASSERT_FALSE(alert) << alert->message().value_or("");
    EXPECT_EQ(topScreen(), container_) << "redeemed: back at the code";
    EXPECT_FALSE(code->topMessageView()->isHidden()) << "the success shows";
    if (std::string(c.dealId) != "") snapshot("redeemed-by-deal");
    const auto posts = sandbox().requests("POST", kRedeemMulti);
    ASSERT_EQ(posts.size(), 1u);
    const Json entry = bodyOf(posts[0])[0];
    EXPECT_EQ(entry.value("securityCode", ""), c.code);
    EXPECT_EQ(entry.value("customerCode", ""), c.customerCode) << entry.dump();
    EXPECT_EQ(entry.value("dealId", ""), c.dealId) << entry.dump();
    root_->dismiss(false);
    settle();
  }
}

// A gateway's 504 to a redemption that never reached the back end: the voucher's state says it
// was not redeemed, and the merchant reads just that (the same words as the older screens'),
// keeps the typed amounts and redeems with the next press.
TEST_P(RedeemThroughTheScreensTest, AGatewaysStatusBeforeTheBackEndIsToldAsNotRedeemed) {
  logInOwner();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  auto validated = validatedFor("BDB-1001-REDM");
  ASSERT_TRUE(validated);
  auto shown = typeAmounts(validated, 0, "4250", "600");
  ASSERT_TRUE(shown);
  const std::string path = screenRedemptionPath(kScreenRedeemableUuid);
  sandbox().clearRequests();
  sandbox().script("POST", path, sandbox::Fault::withStatus(504));
  ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
  answer([&] { return topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr; });
  auto alert = ui::Interaction::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->alertTitle(), KVLocalizedString("redemption_not_redeemed_title"));
  EXPECT_EQ(alert->message(), KVLocalizedString("redemption_not_redeemed_message"));
  snapshot("validated-not-redeemed");
  EXPECT_EQ(sandbox().requests("GET", "v2/merchant_vouchers").size(), 1u);
  ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
  settle();
  ASSERT_EQ(validatedOnTop(), validated) << "the voucher stays for the next press";
  shown = validated->cellAt(0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->totalBillAmount(), 4250) << "the typed bill stays";
  EXPECT_EQ(shown->tipBillAmount(), 600);
  ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
  answer([&] { return topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr; });
  EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
  EXPECT_EQ(topScreen(), container_) << "redeemed: back at the code";
  const auto posts = sandbox().requests("POST", path);
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(bodyOf(posts[1])["totalBill"], 4250);
}

// A voucher whose payment is still pending reads as a payment problem, not as refunded.
TEST_P(RedeemThroughTheScreensTest, APendingPaymentReadsAsAPaymentProblem) {
  logInOwner();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  auto validated = validatedFor("BDB-5001-PEND");
  ASSERT_TRUE(validated);
  auto shown = validated->cellAt(0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->statusLabel()->text(), "Payment problem");
  EXPECT_FALSE(shown->actionButton()->isEnabled());
  snapshot("validated-payment-problem");
}

TEST_P(RedeemThroughTheScreensTest, EachDemoVoucherShowsItsStatusOrItsError) {
  struct Case {
    const char* code;
    std::optional<long> status;  // none: an inline error on the code screen, with this text
    const char* messageKey = nullptr;
  };
  const Case cases[] = {
      {"BDB-1001-REDM", MTValidatedDO::kStatusValid},
      {"BDB-2001-USED", MTValidatedDO::kStatusUsed},
      {"BDB-3001-EXPD", MTValidatedDO::kStatusExpired},
      {"BDB-3002-KEEP", MTValidatedDO::kStatusExpiredKeepsValue},
      {"BDB-5001-PEND", MTValidatedDO::kStatusPaymentProblem},
      {"BDB-4001-RFND", std::nullopt, "general_error_general_error_voucher_refunded"},
      {"BDB-5002-CNCL", std::nullopt, "general_error_general_error_voucher_cancelled"},
      {"BDB-6001-SUSP", std::nullopt, "general_error_general_error_voucher_suspended"},
      {"NOSUCH-42", std::nullopt, "general_error_general_error_code_does_not_exist"},
  };
  logInOwner();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  openRedeem();
  auto code = child<MTRedeemCodeViewController>();
  ASSERT_TRUE(code);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(code->codeTextField()->becomeFirstResponder());
    code->codeTextField()->setText("");
    ui::Interaction::type(c.code);
    ui::Interaction::pressReturn();
    answer([&] { return validatedOnTop() || !code->errorLabel()->isHidden(); });
    auto validated = validatedOnTop();
    if (!c.status) {
      EXPECT_FALSE(validated);
      EXPECT_EQ(code->errorLabel()->text(), KVLocalizedString(c.messageKey));
      continue;
    }
    ASSERT_TRUE(validated);
    answer([&] { return !validated->results().empty(); });
    ASSERT_EQ(validated->results().size(), 1u);
    EXPECT_EQ(validated->results()[0].status(), *c.status);
    auto shown = validated->cellAt(0);
    ASSERT_TRUE(shown);
    const bool redeemable = *c.status == MTValidatedDO::kStatusValid || *c.status == MTValidatedDO::kStatusExpiredKeepsValue;
    EXPECT_EQ(shown->actionButton()->isEnabled(), redeemable);
    EXPECT_EQ(shown->billViews()->isHidden(), !redeemable);
    presenter_->didCancelRedemption();
    settle();
    ASSERT_EQ(topScreen(), container_);
  }
}

// "Mark as redeemed" whose answer cannot tell, settled by the record as it holds the redemption:
// another counter's (redeemed while this press's 504 never reached the back end) reads as a voucher
// redeemed before, as the back end's refusal of a used voucher reads, never as this press's; a
// record not up to date yet reads "Not redeemed", and the next press looks the record up first and
// finds the merchant's own redemption, one at the back end; the merchant's own redemption answered 504
// is theirs. A record that cannot say whose (a location text other devices store too; EMEA, whose
// record holds a date alone) is told as it holds the redemption, then read as redeemed.
// The merchant's own redemption is never told as another's when the back end's answers disagree
// on the time (the read that found the voucher not redeemed, or the look-up, or both, dated ahead
// of the clock that stamps the record, or in 2100) or this machine's wall clock steps between the
// press and the look-up. A record that names no device is another counter's only when dated
// before the press by more than the back end's clocks may disagree. This device's redemption a
// day before is never this press's, also when the look-up's Date is wrong in the past.
TEST_P(RedeemThroughTheScreensTest, APressWhoseAnswerCannotTellIsToldAsTheRecordHoldsIt) {
  for (const auto& c : redemptionTableAcrossClocks()) {
    SCOPED_TRACE(c.name);
    runBackEndClockFromDevice(c.backEndClock);
    if (c.voucher.emea) {
      logInLindenhof();
    } else {
      logInOwner();
    }
    KVBasicStore::setNilNumber(2, kLastRedemptionMode);
    redeemableAgain(c.voucher);
    scriptRead(c);
    auto validated = validatedFor(c.voucher.code);
    ASSERT_TRUE(validated);
    untilThePress(c);
    auto shown = validated->cellAt(0);
    ASSERT_TRUE(shown);
    sandbox().clearRequests();
    scriptFirstPress(c);
    const std::size_t warnings = events("SHOW_409_WARNING").size();
    ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
    afterThePress(c);
    const auto otherAt = whileLookUpPending(c);
    answer([&] { return topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr; });
    if (c.press == TablePress::kStaleThenOwn) {
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), KVLocalizedString("redemption_not_redeemed_title"));
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
      settle();
      ASSERT_EQ(validatedOnTop(), validated) << "the voucher stays for the next press";
      shown = validated->cellAt(0);
      ASSERT_TRUE(shown);
      ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
      answer([&] { return topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr; });
    }
    const auto posts = sandbox().requests("POST", c.voucher.redemptionPath());
    // The press after a stale "Not redeemed" looks the record up first: one redemption sent.
    ASSERT_EQ(posts.size(), 1u);
    const auto held = redemptionHeld(c.voucher);
    EXPECT_TRUE(held.held) << "one redemption at the back end";
    EXPECT_EQ(held.location, c.press == TablePress::kAnotherCounter
                                 ? std::string(c.voucher.emea ? "other counter" : "merchant-ios-OTHER-COUNTER")
                                 : locationSent(c.voucher, posts[0]));
    auto alert = ui::Interaction::visibleAlert();
    const std::string snapshotName = std::string("validated-table-") + (c.voucher.emea ? "emea-" : "us-") +
                                     std::to_string(static_cast<int>(c.press));
    switch (c.told) {
      case TableTold::kRedeemed:
        EXPECT_EQ(alert, nullptr) << alert->alertTitle().value_or("") << " / " << alert->message().value_or("");
        EXPECT_EQ(topScreen(), container_) << "redeemed: back at the code";
        {
          auto code = child<MTRedeemCodeViewController>();
          ASSERT_TRUE(code);
          EXPECT_FALSE(code->topMessageLabel()->superview()->isHidden()) << "the success line";
        }
        EXPECT_EQ(events("SHOW_409_WARNING").size(), warnings);
        break;
      case TableTold::kAlreadyRedeemed: {
        ASSERT_TRUE(alert);
        ASSERT_TRUE(otherAt);
        snapshot(snapshotName);
        const std::string told = alert->message().value_or("") + alert->alertTitle().value_or("");
        if (c.voucher.emea) {
          EXPECT_NE(told.find(KVLocalizedFormat("redemption_redeemed_elsewhere_date_message",
                                                {NSDateAddon::localeDateTimeString(*otherAt)})),
                    std::string::npos)
              << told;
        } else {
          // As the refusal of a used voucher tells it, with its "continue" to add the bill.
          EXPECT_EQ(events("SHOW_409_WARNING").size(), warnings + 1);
          EXPECT_NE(told.find(KVLocalizedFormat("voucher_voucher_already_redeemed_with_action",
                                                {NSDateAddon::localeDateString(*otherAt),
                                                 KVLocalizedString("redemption_by_merchant_app")})),
                    std::string::npos)
              << told;
        }
        EXPECT_NE(topScreen(), container_) << "never this press's redemption";
        ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
        settle();
        break;
      }
      case TableTold::kUnclear: {
        ASSERT_TRUE(alert);
        ASSERT_TRUE(held.at);
        snapshot(snapshotName);
        EXPECT_EQ(alert->alertTitle(), KVLocalizedString("redemption_record_unclear_title"));
        EXPECT_EQ(alert->message(), unclearMessage(c, *held.at));
        EXPECT_NE(topScreen(), container_) << "not told as a plain success";
        ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
        settle();
        EXPECT_EQ(ui::Interaction::visibleAlert(), nullptr);
        EXPECT_EQ(topScreen(), container_) << "read, then redeemed: back at the code";
        {
          auto code = child<MTRedeemCodeViewController>();
          ASSERT_TRUE(code);
          EXPECT_TRUE(code->topMessageLabel()->superview()->isHidden()) << "never told as this press's redemption";
        }
        break;
      }
    }
    EXPECT_EQ(sandbox().requests("POST", c.voucher.redemptionPath()).size(), posts.size()) << "nothing sent again";
    KVBasicStore::setNilString(std::optional<std::string>(), kRedemptionLocation);
    sandbox().clearFaults();
    root_->dismiss(false);
    settle();
  }
}

// "Mark as redeemed" whose answer cannot tell, with the required update up from just after the
// press: the record's look-up waits at the door for as long as the block holds, however far past
// the check's deadline, and the merchant is told nothing meanwhile. Once the block is lifted the
// look-up goes, once, and the record decides: the redemption there is the merchant's own, back at
// the code with the success line; not there, "Not redeemed", the typed bill and tip kept, and the
// next press sends them.
TEST_P(RedeemThroughTheScreensTest, MarkAsRedeemedUnderABlockIsToldAsTheRecordHoldsItAfterTheLift) {
  const TableVoucher vouchers[] = {{false, "BDB-1001-REDM", "5a1f0c3e-0001-4b6e-8c1a-000001000101"},
                                   {false, "BDB-1002-REDM", "5a1f0c3e-0002-4b6e-8c1a-000001000102"},
                                   {false, "BDB-1003-REDM", "5a1f0c3e-0003-4b6e-8c1a-000001000103"}};
  ASSERT_GE(std::size(vouchers), std::size(feature_testing::kHeldLookUpCases));
  logInOwner();
  KVBasicStore::setNilNumber(2, kLastRedemptionMode);
  for (std::size_t i = 0; i < std::size(feature_testing::kHeldLookUpCases); ++i) {
    const auto& c = feature_testing::kHeldLookUpCases[i];
    const TableVoucher& voucher = vouchers[i];
    SCOPED_TRACE(c.name);
    const std::string path = voucher.redemptionPath();
    const auto posts = [&] { return sandbox().requests("POST", path).size(); };
    const auto lookUps = [&] { return recordLookUps(voucher.code); };
    auto validated = validatedFor(voucher.code);
    ASSERT_TRUE(validated);
    auto shown = typeAmounts(validated, 0, "4250", "600");
    ASSERT_TRUE(shown);
    sandbox().clearRequests();
    sandbox().script("POST", path, c.fault);
    ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
    holdABlockOverTheLookUp(c.heldSeconds, [&] { return posts() == 1; }, lookUps,
                            [&] { return validatedOnTop() == validated; });
    if (HasFatalFailure()) return;
    liftTheBlock();
    if (HasFatalFailure()) return;
    answer([&] {
      return lookUps() == 1 && !KXProgressHUD::isVisible() &&
             (topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr);
    });
    EXPECT_EQ(posts(), 1u);
    EXPECT_EQ(lookUps(), 1u) << "looked up once, after the lift";
    auto code = child<MTRedeemCodeViewController>();
    ASSERT_TRUE(code);
    if (!c.done) {
      auto alert = ui::Interaction::visibleAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), KVLocalizedString("redemption_not_redeemed_title"))
          << alert->alertTitle().value_or("") << " / " << alert->message().value_or("");
      EXPECT_FALSE(redemptionHeld(voucher).held) << "redeemed at the back end";
      ASSERT_TRUE(ui::Interaction::chooseAlertAction(std::size_t{0}));
      settle();
      ASSERT_EQ(validatedOnTop(), validated) << "the voucher stays for the next press";
      shown = validated->cellAt(0);
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown->totalBillAmount(), 4250) << "the typed bill stays";
      EXPECT_EQ(shown->tipBillAmount(), 600);
      ASSERT_TRUE(ui::Interaction::tap(shown->actionButton()));
      answer([&] { return topScreen() == container_ || ui::Interaction::visibleAlert() != nullptr; });
      EXPECT_EQ(posts(), 2u) << "sent by the next press";
    }
    auto alert = ui::Interaction::visibleAlert();
    EXPECT_FALSE(alert) << alert->alertTitle().value_or("") << " / " << alert->message().value_or("");
    EXPECT_TRUE(topScreen() == container_) << "redeemed: back at the code";
    EXPECT_FALSE(code->topMessageView()->isHidden()) << "the success line";
    EXPECT_TRUE(redemptionHeld(voucher).held) << "one redemption at the back end";
    const auto sent = sandbox().requests("POST", path);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(bodyOf(sent.back())["totalBill"], 4250);
    EXPECT_EQ(bodyOf(sent.back())["totalTip"], 600);
    for (int left = 0; left < 3 && ui::Interaction::visibleAlert(); ++left) {
      ui::Interaction::chooseAlertAction(std::size_t{0});
      settle();
    }
    sandbox().clearFaults();
    root_->dismiss(false);
    settle();
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, RedeemThroughTheScreensTest,
                         ::testing::Values(ui::UserInterfaceIdiom::Phone, ui::UserInterfaceIdiom::Pad), idiomLabel);

}  // namespace
